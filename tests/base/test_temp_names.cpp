// The one temporary-name form: what carries it, whose it is, and which of a
// folder's temporaries the next writer there removes.

#include "base/file_safety.h"
#include "base/folder_listing.h"
#include "base/temp_names.h"
#include "support/helpers.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>

#include <gtest/gtest.h>

#include <unistd.h>

using testutil::ended_pid;
using testutil::list_dir;
using testutil::temp_name_of;
using testutil::write_file;

TEST(TempNames, MadeNamesHaveTheFormAndDiffer)
{
    // Expected form: a leading dot, velmoran_tmp_, eight lower-case hex digits, this process id,
    // 32 lower-case hex digits, then the suffix asked for; a and b, made back to back, must still
    // differ.
    const QRegularExpression form(QStringLiteral("^\\.velmoran_tmp_[0-9a-f]{8}_%1_[0-9a-f]{32}\\.pdf$").arg(::getpid()));
    const QString a = tempnames::make(".pdf");
    const QString b = tempnames::make(".pdf");
    EXPECT_TRUE(form.match(a).hasMatch()) << a.toStdString();
    EXPECT_NE(a, b);
    EXPECT_TRUE(tempnames::is_ours(a));
    // The byte overload, which takes the name as a raw listing would give it, must give the same
    // answer.
    EXPECT_TRUE(tempnames::is_ours(QFile::encodeName(a).constData()));
    EXPECT_EQ(tempnames::pid_of(a), ::getpid());
}

TEST(TempNames, OnlyTheFormIsOurs)
{
    // The rows pin the edges: anything may follow the 32 digits, including no suffix or a double
    // one, but exact digit counts, lower case, a non-zero process field and the leading dot are
    // required, and an eleven-digit process field is refused.
    const struct {
        const char *name;
        bool ours;
    } cases[] = {
        {".velmoran_tmp_0a1b2c3d_42_0123456789abcdef0123456789abcdef.pdf", true},
        {".velmoran_tmp_0a1b2c3d_42_0123456789abcdef0123456789abcdef", true},
        {".velmoran_tmp_0a1b2c3d_42_0123456789abcdef0123456789abcdef.tar.gz", true},
        {".velmoran_tmp_0a1b2c3d_42_0123456789abcdef0123456789abcdefx.pdf", false},   // more digits
        {".velmoran_tmp_0a1b2c3d_42_0123456789abcdef0123456789abcde.pdf", false},     // fewer
        {".velmoran_tmp_0A1B2C3D_42_0123456789abcdef0123456789abcdef.pdf", false},    // upper case
        {".velmoran_tmp_0a1b2c3d_0_0123456789abcdef0123456789abcdef.pdf", false},     // no process 0
        {".velmoran_tmp_0a1b2c3d__0123456789abcdef0123456789abcdef.pdf", false},
        {".velmoran_tmp_0a1b2c3d_99999999999_0123456789abcdef0123456789abcdef.pdf", false},
        {"velmoran_tmp_0a1b2c3d_42_0123456789abcdef0123456789abcdef.pdf", false},
        // Names of the rename (recovered by the recovery tool, never removed) and
        // lookalikes of other programs.
        {"__velmoran_swp_0_42.pdf", false},
        {"__temp_rename_3_42.pdf", false},
        {"__tmp_comp_42_0.tmp.pdf", false},
        {".out.0123456789abcdef0123456789abcdef.partial.pdf", false},
        {"01.Ly_lich_nguoi_xin_vao_Dang.pdf", false},
    };
    // Each row goes through both the QString and the byte overload, so the two must agree.
    for (const auto &c : cases) {
        EXPECT_EQ(tempnames::is_ours(c.name), c.ours) << c.name;
        EXPECT_EQ(tempnames::is_ours(QString::fromUtf8(c.name)), c.ours) << c.name;
    }
}

// A writer's first temporary in a folder removes the temporaries there whose
// process is gone, and only those.
TEST(TempNames, NextWriterRemovesTheStaleOnesOnly)
{
    QTemporaryDir dir;
    // A temporary this process is still writing in the same folder; the sweep that the second
    // beside() call triggers must leave it alone.
    fsafe::TempFile writing = fsafe::TempFile::beside(dir.filePath("held.pdf"));   // this process, still writing
    const QString held = QFileInfo(writing.path()).fileName();
    const struct {
        QString name;
        tempnames::Owner owner;
        bool stays;
    } cases[] = {
        {temp_name_of(ended_pid()), tempnames::Owner::Gone, false},
        {temp_name_of(ended_pid(), QString()), tempnames::Owner::Gone, false},
        {temp_name_of(::getpid(), ".jpg"), tempnames::Owner::Gone, false},   // an earlier process with this id
        {held, tempnames::Owner::Writing, true},
        {temp_name_of(::getppid()), tempnames::Owner::Writing, true},
        {".velmoran_tmp_00000000_1_0123456789abcdef0123456789abcdef.pdf", tempnames::Owner::OtherHost, true},
        {"__tmp_comp_1_0.tmp.pdf", tempnames::Owner::NotOurs, true},
        {"01.pdf", tempnames::Owner::NotOurs, true},
    };
    QStringList kept;
    for (const auto &c : cases) {
        // beside() already created the held file, so only the other names are written.
        if (c.name != held)
            write_file(dir.filePath(c.name), QByteArray("x"));
        // owner_of judges the name alone: an ended process id, or this process's own id on a name
        // it does not hold, is Gone; a live process is Writing; a different eight-digit field is
        // OtherHost; names outside the form are NotOurs.
        EXPECT_EQ(tempnames::owner_of(c.name), c.owner) << c.name.toStdString();
        if (c.stays)
            kept << c.name;
    }
    const QString folder_named = temp_name_of(ended_pid(), ".d");   // a folder is never removed
    ASSERT_TRUE(QDir(dir.path()).mkdir(folder_named));
    // This dangling link, in the form and belonging to an ended process, is left out of kept, so
    // the sweep is expected to remove it as it would a file.
    ASSERT_TRUE(QFile::link(dir.filePath("nowhere"), dir.filePath(temp_name_of(ended_pid(), ".lnk"))));

    // The first TempFile made in this folder runs the sweep, and its own new temporary joins the
    // expected listing.
    fsafe::TempFile next = fsafe::TempFile::beside(dir.filePath("out.pdf"));
    kept << folder_named << QFileInfo(next.path()).fileName();
    kept.sort();
    EXPECT_EQ(list_dir(dir.path()), kept);
    // The sweep leaves the held writer's path unchanged.
    EXPECT_EQ(writing.path(), dir.filePath(held));
}

TEST(TempNames, ListingsLeaveThemOut)
{
    QTemporaryDir dir;
    // The parent process is alive, so this temporary is no sweep target, yet the default listing
    // still hides it.
    const QString ours = temp_name_of(::getppid());
    for (const QString &name : {QStringLiteral("01.pdf"), ours, QStringLiteral("__velmoran_swp_0_42.pdf")})
        write_file(dir.filePath(name), QByteArray("x"));
    ASSERT_TRUE(QDir(dir.path()).mkdir("sub"));

    // Without OurTemporaries::Listed the listing drops names in the temporary form; the
    // __velmoran_swp_ name is outside the form and stays visible.
    const FolderListing shown = list_folder(dir.path());
    QStringList files = shown.files;
    files.sort();
    EXPECT_EQ(files, (QStringList{"01.pdf", "__velmoran_swp_0_42.pdf"}));
    EXPECT_EQ(shown.folders, QStringList{"sub"});
    QStringList all = list_folder(dir.path(), OurTemporaries::Listed).files;
    all.sort();
    EXPECT_EQ(all, (QStringList{ours, "01.pdf", "__velmoran_swp_0_42.pdf"}));
}

// A kept name carries the machine and the process as a temporary's does and
// is judged the same way, but it is not a temporary: no sweep removes it.
TEST(TempNames, KeptNamesAreJudgedButNeverSwept)
{
    // A kept name starts with velmoran_bak_ and has no leading dot. It carries the same host,
    // process and 32-digit fields, then an underscore and the given name, so is_ours refuses it
    // while pid_of still reads it.
    const QString made = tempnames::make_kept(QStringLiteral("01.Ly_lich.pdf.bak"));
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^velmoran_bak_[0-9a-f]{8}_%1_[0-9a-f]{32}_01\\.Ly_lich\\.pdf\\.bak$")
                                       .arg(::getpid()))
                    .match(made)
                    .hasMatch())
        << made.toStdString();
    EXPECT_TRUE(tempnames::is_kept(made));
    EXPECT_FALSE(tempnames::is_ours(made));
    EXPECT_EQ(tempnames::pid_of(made), ::getpid());
    EXPECT_TRUE(tempnames::is_kept(tempnames::make_kept({})));
    EXPECT_FALSE(tempnames::is_kept(temp_name_of(::getppid())));
    // Text with no underscore and name after the 32 digits is not a kept name.
    EXPECT_FALSE(tempnames::is_kept(QStringLiteral("velmoran_bak_0a1b2c3d_42_0123456789abcdef0123456789abcdef.pdf")));

    // velmoran_bak_ is 13 characters, so the first 22 keep the prefix, the eight host digits and
    // their underscore; kept_by then varies only the process id.
    const QString host = made.left(QStringLiteral("velmoran_bak_").size() + 9);
    const auto kept_by = [&](qint64 pid) { return host + QString::number(pid) + QStringLiteral("_0123456789abcdef0123456789abcdef_a.bak"); };
    // hold marks made as this process's own, so owner_of says Writing for it, while the unheld
    // kept_by(getpid()) comes out Gone.
    tempnames::hold(made);
    const struct {
        QString name;
        tempnames::Owner owner;
    } cases[] = {
        {kept_by(ended_pid()), tempnames::Owner::Gone},
        {kept_by(::getpid()), tempnames::Owner::Gone},   // an earlier process with this id
        {made, tempnames::Owner::Writing},
        {kept_by(::getppid()), tempnames::Owner::Writing},
        {QStringLiteral("velmoran_bak_00000000_1_0123456789abcdef0123456789abcdef_a.bak"), tempnames::Owner::OtherHost},
    };
    QTemporaryDir dir;
    QStringList all;
    for (const auto &c : cases) {
        EXPECT_EQ(tempnames::owner_of(c.name), c.owner) << c.name.toStdString();
        write_file(dir.filePath(c.name), QByteArray("an original"));
        all << c.name;
    }
    tempnames::let_go(made);
    // Even after made is let go, remove_stale removes none of these kept names and returns 0,
    // whatever their owner.
    EXPECT_EQ(tempnames::remove_stale(dir.path()), 0);
    all.sort();
    EXPECT_EQ(list_dir(dir.path()), all);
}
