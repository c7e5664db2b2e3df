// The booklet tools' working files: name form, owner-only access, removal,
// a failure told as a result, and the save over the source.
#include "support/helpers.h"
#include "ui/booklet/working_file.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace {

TEST(WorkingFile, NamedByPrefixAndUuidPrivateAndRemovedWhenItGoes)
{
    QTemporaryDir dir;
    QString path;
    {
        const WorkingFileMade made = WorkingFile::in_folder(dir.path(), QStringLiteral("_selection_temp_"));
        ASSERT_TRUE(made) << made.error.toStdString();
        path = made.file->path();
        EXPECT_TRUE(QRegularExpression(QStringLiteral("^_selection_temp_[0-9a-f]{32}\\.pdf$"))
                        .match(QFileInfo(path).fileName())
                        .hasMatch())
            << path.toStdString();
        EXPECT_EQ(QFileInfo(path).absolutePath(), QDir(dir.path()).absolutePath());
        struct stat st {};
        ASSERT_EQ(::stat(QFile::encodeName(path).constData(), &st), 0);
        EXPECT_EQ(st.st_mode & 0777, 0600u);
    }
    EXPECT_FALSE(QFileInfo::exists(path));
    EXPECT_TRUE(testutil::list_dir(dir.path()).isEmpty());
}

TEST(WorkingFile, AFolderThatCannotTakeItGivesTheReasonNoFile)
{
    QTemporaryDir dir;
    const QString missing = dir.filePath("gone");
    const WorkingFileMade in_missing = WorkingFile::in_folder(missing, QStringLiteral("_preview_temp_booklet_"));
    EXPECT_FALSE(in_missing);
    EXPECT_TRUE(in_missing.error.startsWith("Không tạo được tệp tạm")) << in_missing.error.toStdString();
    EXPECT_TRUE(in_missing.error.contains("gone")) << in_missing.error.toStdString();

    const WorkingFileMade beside_missing = WorkingFile::beside(missing + "/a.pdf");
    EXPECT_FALSE(beside_missing);
    EXPECT_FALSE(beside_missing.error.isEmpty());
    EXPECT_TRUE(testutil::list_dir(dir.path()) == QStringList{});
}

TEST(WorkingFile, ReplaceSourceKeepsPermissionsAndRefusesALink)
{
    QTemporaryDir dir;
    const QString source = dir.filePath("so.pdf");
    testutil::write_file(source, std::string("old"));
    ASSERT_EQ(::chmod(QFile::encodeName(source).constData(), 0640), 0);

    WorkingFileMade build = WorkingFile::beside(source);
    ASSERT_TRUE(build) << build.error.toStdString();
    EXPECT_EQ(QFileInfo(build.file->path()).absolutePath(), QDir(dir.path()).absolutePath());
    testutil::write_file(build.file->path(), std::string("new"));
    const fsafe::Result replaced = replace_source(build.file->path(), source);
    ASSERT_TRUE(replaced) << replaced.error.toStdString();
    build.file.reset();
    EXPECT_EQ(testutil::read_file(source), QByteArray("new"));
    struct stat st {};
    ASSERT_EQ(::stat(QFile::encodeName(source).constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0640u);
    EXPECT_EQ(testutil::list_dir(dir.path()), QStringList{"so.pdf"});

    const QString link = dir.filePath("link.pdf");
    ASSERT_TRUE(QFile::link(source, link));
    WorkingFileMade other = WorkingFile::beside(link);
    ASSERT_TRUE(other);
    testutil::write_file(other.file->path(), std::string("newer"));
    const fsafe::Result refused = replace_source(other.file->path(), link);
    EXPECT_FALSE(refused);
    EXPECT_EQ(refused.error, "the source is a link; it is left as it is");
    EXPECT_TRUE(QFileInfo(link).isSymLink());
    EXPECT_EQ(testutil::read_file(source), QByteArray("new"));
}

}  // namespace
