// Runs of the real programs killed while they write: what they leave is only
// temporaries of ours, which no listing shows and which the next run writing
// in that folder removes.

#include "audit/member_audit.h"
#include "base/folder_listing.h"
#include "base/temp_names.h"
#include "engine/renamer_logic.h"
#include "engine/ruleset_manager.h"
#include "support/booklet_fixtures.h"
#include "support/helpers.h"
#include "support/scan_fixtures.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>

#include <nlohmann/json.hpp>

#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

using testutil::list_dir;
using testutil::write_file;

extern char **environ;

namespace {

std::string s(const QString &q) { return q.toStdString(); }

// Every write past limit bytes in a file kills the process (SIGXFSZ), as a
// kill in the middle of writing would: runs velmoran-bench so and returns the
// signal that ended it, or minus its exit code.
int bench_killed_while_writing(const QStringList &args, const QString &home, rlim_t limit)
{
    std::vector<QByteArray> words{QFile::encodeName(testutil::bench_bin())};
    for (const QString &a : args)
        words.push_back(QFile::encodeName(a));
    std::vector<char *> argv;
    for (QByteArray &w : words)
        argv.push_back(w.data());
    argv.push_back(nullptr);
    std::vector<QByteArray> env_words{"HOME=" + QFile::encodeName(home)};
    for (char **e = environ; *e; ++e)
        if (std::strncmp(*e, "HOME=", 5) != 0)
            env_words.emplace_back(*e);
    std::vector<char *> envp;
    for (QByteArray &w : env_words)
        envp.push_back(w.data());
    envp.push_back(nullptr);
    const int quiet = ::open("/dev/null", O_WRONLY | O_CLOEXEC);

    const pid_t child = ::fork();
    if (child == 0) {
        const struct rlimit small = {limit, limit};
        ::setrlimit(RLIMIT_FSIZE, &small);
        ::dup2(quiet, 1);
        ::dup2(quiet, 2);
        ::execve(argv[0], argv.data(), envp.data());
        ::_exit(127);
    }
    ::close(quiet);
    int status = 0;
    ::waitpid(child, &status, 0);
    return WIFSIGNALED(status) ? WTERMSIG(status) : -WEXITSTATUS(status);
}

nlohmann::json bench(const QStringList &args, const QString &home)
{
    const testutil::RunResult r = testutil::run(testutil::bench_bin(), args, home);
    EXPECT_EQ(r.exit_code, 0) << s(args.join(' ')) << r.out.toStdString() << r.err.toStdString();
    return nlohmann::json::parse(r.out.toStdString(), nullptr, false);
}

QStringList temporaries_in(const QString &folder)
{
    QStringList found;
    for (const QString &name : list_dir(folder))
        if (tempnames::is_ours(name))
            found << name;
    return found;
}

// One run of a writer: its command, the folder it writes in, and a check of
// that folder's listing while the leftovers lie there.
struct KilledRun {
    const char *what;
    std::function<QStringList(const QString &root)> setup;   // makes the inputs; returns the command
    QString written_folder;                                    // relative to root
    rlim_t limit;
};

class KilledRuns : public ::testing::Test {
protected:
    QString root() const { return dir_.filePath("r"); }
    QString in(const QString &name) const { return dir_.filePath("in/" + name); }
    QTemporaryDir dir_;
};

TEST_F(KilledRuns, LeaveOnlyHiddenTemporariesThatTheNextRunRemoves)
{
    const KilledRun runs[] = {
        {"compress",
         [&](const QString &r) {
             // One noisy scan over 1 MiB: the compression writes its candidates.
             write_file(in("big.pdf"), fixture_pdf({jpeg_page(scan_jpeg(1600, 2260, true, 95, 30), 1600, 2260)}));
             return QStringList{"compress", in("big.pdf"), r + "/out/big_DaNen.pdf", "--level", "2"};
         },
         "out", 64 * 1024},
        {"booklet",
         [&](const QString &r) {
             write_file(in("so.pdf"), testutil::make_jpeg_scans_pdf(2, 900, 600));
             return QStringList{"booklet", in("so.pdf"), r + "/out/so_DaXuLy.pdf"};
         },
         "out", 64 * 1024},
        {"img2pdf",
         [&](const QString &r) {
             write_file(in("a.jpg"), scan_jpeg(900, 1200, true, 90, 12));
             write_file(in("b.jpg"), scan_jpeg(900, 1200, true, 90, 12, 2));
             return QStringList{"img2pdf", r + "/out/anh.pdf", in("a.jpg"), in("b.jpg")};
         },
         "out", 64 * 1024},
        {"pdf2img",
         [&](const QString &r) {
             write_file(in("scan.pdf"), fixture_pdf({jpeg_page(scan_jpeg(300, 420, true, 85, 10), 300, 420)}));
             QDir().mkpath(r + "/out");
             return QStringList{"pdf2img", in("scan.pdf"), r + "/out", "--dpi", "150", "--format", "png"};
         },
         "out", 64 * 1024},
        {"audit --fix",
         [&](const QString &r) {
             write_file(r + "/012345678901_Le Van K/01 ly lich.pdf",
                        fixture_pdf({jpeg_page(scan_jpeg(1600, 2260, true, 95, 30), 1600, 2260)}));
             return QStringList{"audit", r + "/012345678901_Le Van K", "--model", "DANGVIEN", "--fix"};
         },
         "012345678901_Le Van K", 64 * 1024},
    };
    RenamerEngine renamer(RulesetManager::get_builtin_rules());
    MemberAuditEngine auditor(renamer);
    for (const KilledRun &run : runs) {
        SCOPED_TRACE(run.what);
        QDir(root()).removeRecursively();
        QDir(dir_.filePath("in")).removeRecursively();
        const QStringList command = run.setup(root());
        const QString folder = root() + "/" + run.written_folder;
        QDir().mkpath(folder);

        ASSERT_EQ(bench_killed_while_writing(command, dir_.path(), run.limit), SIGXFSZ);
        const QStringList left = temporaries_in(folder);
        EXPECT_FALSE(left.isEmpty());
        QStringList documents = list_dir(folder);
        for (const QString &t : left)
            documents.removeAll(t);
        for (const QString &name : documents)   // nothing else of the run's is left
            EXPECT_FALSE(name.contains("tmp") || name.contains("partial")) << s(name);

        // No listing shows them: the folder listing, the rename preview, the
        // size tool's scan and the audit's file count.
        QStringList listed = list_folder(folder).files;
        listed.sort();
        EXPECT_EQ(listed, documents);
        EXPECT_EQ(renamer.scan_directory(folder, {"*"}, false, false).size(), static_cast<size_t>(documents.size()));
        const nlohmann::json sized = bench({"sizescan", folder}, dir_.path());
        EXPECT_EQ(sized.value("pdfs", -1), documents.filter(QRegularExpression("\\.pdf$")).size());
        EXPECT_EQ(sized.value("valid", -1), sized.value("pdfs", -2));
        EXPECT_EQ(auditor.audit_single_member_folder(folder, {}).total_files, documents.size());

        // The next run writing there removes them.
        bench(command, dir_.path());
        EXPECT_EQ(temporaries_in(folder), QStringList{}) << s(list_dir(folder).join(", "));
    }
}

}  // namespace
