// The booklet tools' working files: the one temporary form, owner-only access, removal,
// a failure told as a result, and the save over the source.
#include "base/temp_names.h"
#include "support/helpers.h"
#include "ui/booklet/working_file.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

namespace {

// A working file has the one temporary form: the first one made after a crash
// removes what the dead run left in that folder, and nothing of a live run.
TEST(WorkingFile, HasTheOneTemporaryFormIsPrivateAndRemovedWhenItGoes)
{
    QTemporaryDir dir;
    // The crashed name carries the id of a process that has ended, so making a working file may
    // remove it. The running name carries the parent's id, which stays alive through the test, so
    // that file must survive.
    const QString crashed = testutil::temp_name_of(testutil::ended_pid());
    const QString running = testutil::temp_name_of(::getppid());
    testutil::write_file(dir.filePath(crashed), std::string("left by a crash"));
    testutil::write_file(dir.filePath(running), std::string("another run's"));
    QString path;
    {
        // The working file is made inside its own block so that it is destroyed at the closing
        // brace, which lets the checks after the block see whether destruction removes it.
        const WorkingFileMade made = WorkingFile::in_folder(dir.path());
        ASSERT_TRUE(made) << made.error.toStdString();
        path = made.file->path();
        const QString name = QFileInfo(path).fileName();
        EXPECT_TRUE(tempnames::is_ours(name)) << name.toStdString();
        EXPECT_EQ(tempnames::owner_of(name), tempnames::Owner::Writing);
        EXPECT_TRUE(name.endsWith(".pdf")) << name.toStdString();
        EXPECT_EQ(QFileInfo(path).absolutePath(), QDir(dir.path()).absolutePath());
        EXPECT_FALSE(QFileInfo::exists(dir.filePath(crashed)));
        EXPECT_EQ(testutil::list_dir(dir.path()).size(), 2);   // this one and the live run's
        struct stat st {};
        ASSERT_EQ(::stat(QFile::encodeName(path).constData(), &st), 0);
        // Only the permission bits are compared: 0600 gives read and write to the owner alone.
        EXPECT_EQ(st.st_mode & 0777, 0600u);
    }
    EXPECT_FALSE(QFileInfo::exists(path));
    // Once the working file is gone, only the live run's file is left in the folder.
    EXPECT_EQ(testutil::list_dir(dir.path()), QStringList{running});
}

TEST(WorkingFile, AFolderThatCannotTakeItGivesTheReasonNoFile)
{
    QTemporaryDir dir;
    // The folder "gone" is never created, so both ways of making a working file must fail there.
    const QString missing = dir.filePath("gone");
    const WorkingFileMade in_missing = WorkingFile::in_folder(missing);
    EXPECT_FALSE(in_missing);
    EXPECT_FALSE(in_missing.file);
    EXPECT_EQ(in_missing.code, ErrorCode::FileSystem);
    EXPECT_TRUE(in_missing.error.startsWith("Không tạo được tệp tạm")) << in_missing.error.toStdString();
    // The reason has to name the folder it could not write in.
    EXPECT_TRUE(in_missing.error.contains("gone")) << in_missing.error.toStdString();

    const WorkingFileMade beside_missing = WorkingFile::beside(missing + "/a.pdf");
    EXPECT_FALSE(beside_missing);
    EXPECT_EQ(beside_missing.code, ErrorCode::FileSystem);
    EXPECT_FALSE(beside_missing.error.isEmpty());
    // Neither failed attempt leaves anything behind, not even the missing folder.
    EXPECT_TRUE(testutil::list_dir(dir.path()) == QStringList{});
}

TEST(WorkingFile, ReplaceSourceKeepsPermissionsAndRefusesALink)
{
    QTemporaryDir dir;
    const QString source = dir.filePath("so.pdf");
    testutil::write_file(source, std::string("old"));
    // A mode of 0640 differs from the working file's 0600, so the later check shows that the
    // source's own mode survives the replace.
    ASSERT_EQ(::chmod(QFile::encodeName(source).constData(), 0640), 0);

    WorkingFileMade build = WorkingFile::beside(source);
    ASSERT_TRUE(build) << build.error.toStdString();
    EXPECT_EQ(QFileInfo(build.file->path()).absolutePath(), QDir(dir.path()).absolutePath());
    testutil::write_file(build.file->path(), std::string("new"));
    const fsafe::Result replaced = replace_source(build.file->path(), source);
    ASSERT_TRUE(replaced) << replaced.error.toStdString();
    // The working file is released only after the replace. The listing below then shows that
    // nothing but so.pdf is left.
    build.file.reset();
    EXPECT_EQ(testutil::read_file(source), QByteArray("new"));
    struct stat st {};
    ASSERT_EQ(::stat(QFile::encodeName(source).constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0640u);
    EXPECT_EQ(testutil::list_dir(dir.path()), QStringList{"so.pdf"});

    const QString link = dir.filePath("link.pdf");
    // The link points at the source that was already replaced. A replace through the link must
    // fail and leave both the link and its target as they are.
    ASSERT_TRUE(QFile::link(source, link));
    WorkingFileMade other = WorkingFile::beside(link);
    ASSERT_TRUE(other);
    testutil::write_file(other.file->path(), std::string("newer"));
    const fsafe::Result refused = replace_source(other.file->path(), link);
    EXPECT_FALSE(refused);
    EXPECT_EQ(refused.error, "the source is a link; it is left as it is");
    EXPECT_TRUE(QFileInfo(link).isSymLink());
    // The target still holds "new", so the refused replace did not write "newer" through the link.
    EXPECT_EQ(testutil::read_file(source), QByteArray("new"));
}

}  // namespace
