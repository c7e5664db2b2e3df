/*
 * Exercises fsafe::write_new_file, which writes the given bytes into a folder under the wanted
 * name and returns the path it actually used. A taken name gets the next free three-digit suffix
 * before the extension, and files already there keep their contents. On failure an EngineError is
 * expected, carrying the caller's description, the path it meant to write and a non-empty reason.
 */
#include "base/engine_error.h"
#include "base/new_file.h"
#include "support/helpers.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// Passed to every call as the description of the step; the failure case expects it back unchanged
// from what_failed().
const QString kWhat = QStringLiteral("Không ghi được ảnh");

TEST(WriteNewFile, TakenNamesGetTheNextFreeNumber)
{
    QTemporaryDir dir;
    const QString out = dir.path();
    testutil::write_file(QDir(out).filePath("a.jpg"), std::string("earlier"));
    testutil::write_file(QDir(out).filePath("a_001.jpg"), std::string("earlier too"));
    EXPECT_EQ(QFileInfo(fsafe::write_new_file(out, "b.jpg", "B", kWhat)).fileName(), "b.jpg");
    // Both a.jpg and a_001.jpg exist, so the count moves on to _002 rather than reusing either
    // name.
    EXPECT_EQ(QFileInfo(fsafe::write_new_file(out, "a.jpg", "A", kWhat)).fileName(), "a_002.jpg");
    EXPECT_EQ(testutil::read_file(QDir(out).filePath("a.jpg")), "earlier");
    EXPECT_EQ(testutil::read_file(QDir(out).filePath("a_002.jpg")), "A");
    EXPECT_EQ(testutil::list_dir(out), (QStringList{"a.jpg", "a_001.jpg", "a_002.jpg", "b.jpg"}));
}

// A link bearing the name counts as taken and is neither followed nor replaced;
// a folder that cannot take the file says so and leaves nothing behind.
TEST(WriteNewFile, NeverFollowsALinkAndFailsClearly)
{
    QTemporaryDir dir;
    const QString out = dir.path();
    const QString elsewhere = QDir(out).filePath("elsewhere.jpg");
    ASSERT_TRUE(QFile::link(elsewhere, QDir(out).filePath("x.jpg")));   // dangling
    EXPECT_EQ(QFileInfo(fsafe::write_new_file(out, "x.jpg", "bytes", kWhat)).fileName(), "x_001.jpg");
    EXPECT_FALSE(QFile::exists(elsewhere));
    EXPECT_TRUE(QFileInfo(QDir(out).filePath("x.jpg")).isSymLink());
    EXPECT_EQ(testutil::list_dir(out), (QStringList{"x.jpg", "x_001.jpg"}));

    const QString missing = QDir(out).filePath("missing");
    try {
        fsafe::write_new_file(missing, "y.jpg", "bytes", kWhat);
        ADD_FAILURE() << "no error";
    } catch (const EngineError &e) {
        EXPECT_EQ(e.what_failed(), kWhat);
        EXPECT_EQ(e.path(), QDir(missing).filePath("y.jpg"));
        EXPECT_FALSE(e.why().isEmpty());
    }
    EXPECT_EQ(testutil::list_dir(out), (QStringList{"x.jpg", "x_001.jpg"}));
}

}  // namespace
