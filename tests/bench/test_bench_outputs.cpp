// velmoran-bench's own files: the generated samples are written as the program
// writes its outputs, and its inputs are read as the program reads them.

#include "support/helpers.h"
#include "support/pdf_builder.h"
#include "support/scan_fixtures.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <nlohmann/json.hpp>

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

namespace {

nlohmann::json run_bench(const QStringList &args, const QString &home, int expected_exit)
{
    const testutil::RunResult r = testutil::run(testutil::bench_bin(), args, home);
    EXPECT_EQ(r.exit_code, expected_exit) << args.join(' ').toStdString() << r.out.toStdString()
                                          << r.err.toStdString();
    return nlohmann::json::parse(r.out.toStdString(), nullptr, false);
}

// The generators as their tests call them; OUT is the first argument.
const QStringList kGenerators[] = {
    {"genscan", "OUT", "--pages", "1", "--dpi", "50"},
    {"booklet-sample", "OUT", "2", "--dpi", "20"},
};

QStringList with_output(QStringList args, const QString &out)
{
    args[1] = out;
    return args;
}

TEST(BenchOutputs, SamplesNeverWriteThroughLinksFoldersOrFifos)
{
    QTemporaryDir dir;
    const QString kept = dir.filePath("kept.txt");
    testutil::write_file(kept, QByteArray("the user's file"));
    ASSERT_EQ(::symlink(QFile::encodeName(kept).constData(), QFile::encodeName(dir.filePath("link.pdf")).constData()), 0);
    ASSERT_EQ(::symlink(QFile::encodeName(dir.filePath("nowhere.pdf")).constData(),
                        QFile::encodeName(dir.filePath("dangling.pdf")).constData()),
              0);
    ASSERT_EQ(::mkfifo(QFile::encodeName(dir.filePath("pipe.pdf")).constData(), 0600), 0);
    ASSERT_TRUE(QDir(dir.path()).mkdir("folder.pdf"));
    const QStringList before = testutil::list_dir(dir.path());

    for (const QStringList &generator : kGenerators) {
        for (const char *name : {"link.pdf", "dangling.pdf", "pipe.pdf", "folder.pdf"}) {
            const nlohmann::json j = run_bench(with_output(generator, dir.filePath(name)), dir.path(), 1);
            EXPECT_NE(j.value("error", std::string()).find("cannot write"), std::string::npos) << name;
        }
        EXPECT_EQ(testutil::read_file(kept), QByteArray("the user's file"));
        EXPECT_EQ(testutil::list_dir(dir.path()), before) << generator[0].toStdString();

        // A free name gets the whole sample.
        const QString fresh = dir.filePath(generator[0] + ".pdf");
        run_bench(with_output(generator, fresh), dir.path(), 0);
        EXPECT_TRUE(testutil::read_file(fresh).startsWith("%PDF-"));
        EXPECT_TRUE(testutil::read_file(fresh).trimmed().endsWith("%%EOF"));
        QFile::remove(fresh);
    }
}

// Sizes no sample needs are refused before anything is drawn (a picture of
// terabytes would end the run with an abort).
TEST(BenchOutputs, SampleSettingsOutOfRangeAreRefused)
{
    QTemporaryDir dir;
    const QString out = dir.filePath("out.pdf");
    const QStringList refused[] = {
        {"genscan", out, "--pages", "1", "--dpi", "100000"},
        {"genscan", out, "--pages", "1", "--dpi", "50", "--quality", "500"},
        {"genscan", out, "--pages", "0"},
        {"booklet-sample", out, "1", "--dpi", "100000"},
        {"booklet-sample", out, "0"},
    };
    for (const QStringList &args : refused)
        EXPECT_TRUE(run_bench(args, dir.path(), 1).contains("error")) << args.join(' ').toStdString();
    EXPECT_TRUE(testutil::list_dir(dir.path()).isEmpty());
}

TEST(BenchOutputs, InputsThatAreNoFileOrFolderFailWithAMessage)
{
    QTemporaryDir dir;
    const QString pipe = dir.filePath("rules.json");
    ASSERT_EQ(::mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
    const QString plain = dir.filePath("plain.pdf");
    testutil::write_file(plain, make_text_pdf({"PAGE 1"}));
    const QString locked = dir.filePath("locked.pdf");
    testutil::write_file(locked, encrypted_pdf());
    const struct {
        QStringList args;
        std::string error;
    } cases[] = {
        {{"catalogue", pipe}, "cannot read " + pipe.toStdString() + ": "},
        {{"catalogue", dir.path()}, "cannot read " + dir.path().toStdString() + ": "},
        {{"catalogue", dir.filePath("missing.json")}, "cannot read " + dir.filePath("missing.json").toStdString()},
        {{"scan", dir.filePath("missing")}, "not a folder: " + dir.filePath("missing").toStdString()},
        {{"scan", pipe}, "not a folder: " + pipe.toStdString()},
        {{"ssim", plain, locked}, "password-protected: " + locked.toStdString()},
        {{"ssim", locked, plain}, "password-protected: " + locked.toStdString()},
    };
    for (const auto &c : cases) {
        const nlohmann::json j = run_bench(c.args, dir.path(), 1);
        EXPECT_EQ(j.value("error", std::string()).substr(0, c.error.size()), c.error) << j.dump();
    }
    EXPECT_EQ(testutil::list_dir(dir.path()), (QStringList{"locked.pdf", "plain.pdf", "rules.json"}));
}

}  // namespace
