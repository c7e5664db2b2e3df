// Names as the file system spells them: bytes that are not UTF-8 kept from
// listing to use, and shown as U+FFFD.

#include "base/folder_listing.h"
#include "base/native_names.h"
#include "support/helpers.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>
#include <fcntl.h>
#include <unistd.h>

namespace {

TEST(NativeNames, EveryNameGivesBackItsBytes)
{
    const struct {
        const char *name;
        QByteArray bytes;
        const char16_t *shown;   // nullptr: as decoded
        bool raw;
    } cases[] = {
        {"ascii", "01 scan.pdf", nullptr, false},
        {"Vietnamese", "05 Quyết định.pdf", nullptr, false},
        {"emoji", "\xF0\x9F\x93\x84 ho so.pdf", nullptr, false},
        {"Latin-1", "03 caf\xe9.pdf", u"03 caf\uFFFD.pdf", true},
        {"a lone 0xFF", "12345678901\xff_Nguyen Van B", u"12345678901\uFFFD_Nguyen Van B", true},
        {"cut short", "anh \xe1\xbb", u"anh \uFFFD\uFFFD", true},
        {"overlong", "\xc0\x80x", u"\uFFFD\uFFFDx", true},
        {"a surrogate", "\xed\xa0\x80", u"\uFFFD\uFFFD\uFFFD", true},
        // UTF-8 of a character that stands for a byte keeps its three bytes.
        {"U+EF80 itself", "\xee\xbe\x80", u"\uFFFD\uFFFD\uFFFD", true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const QString text = native::decode(c.bytes);
        EXPECT_EQ(native::encode(text), c.bytes);
        EXPECT_EQ(native::has_raw_bytes(text), c.raw);
        EXPECT_EQ(native::shown(text), c.shown ? QString::fromUtf16(c.shown) : QString::fromUtf8(c.bytes));
    }
}

// A listed name opens its file again, and so does every path made from it.
TEST(NativeNames, ListedNamesLeadBackToTheirFiles)
{
    QTemporaryDir dir;
    const testutil::RemoveTreeOnExit remove(dir.path());
    const QByteArray root = QFile::encodeName(dir.path());
    ASSERT_EQ(::mkdir(root + "/12345678901\xff_B", 0755), 0);
    ::close(::open(root + "/12345678901\xff_B/03 caf\xe9.pdf", O_CREAT | O_WRONLY, 0644));

    const FolderListing top = list_folder(dir.path());
    ASSERT_EQ(top.folders.size(), 1);
    const QString member = dir.path() + u'/' + top.folders.front();
    EXPECT_EQ(native::kind_of(member), native::Kind::Folder);
    const FolderListing files = list_folder(member);
    ASSERT_EQ(files.files.size(), 1);
    const QString pdf = member + u'/' + files.files.front();
    EXPECT_EQ(native::kind_of(pdf), native::Kind::File);
    EXPECT_EQ(native::encode(pdf), root + "/12345678901\xff_B/03 caf\xe9.pdf");
    EXPECT_EQ(native::file_size(pdf), 0);
    EXPECT_EQ(native::canonical_path(pdf), native::decode(QByteArray(::realpath(root.constData(), nullptr)) +
                                                          "/12345678901\xff_B/03 caf\xe9.pdf"));
}

// A folder that cannot be listed says why: a missing one, a file.
TEST(NativeNames, AFolderThatCannotBeListedGivesItsReason)
{
    QTemporaryDir dir;
    testutil::write_file(dir.filePath("a.pdf"), QByteArray("x"));
    const struct {
        QString path;
        ErrorCode code;
    } cases[] = {{dir.filePath("gone"), ErrorCode::FileSystem}, {dir.filePath("a.pdf"), ErrorCode::NotAFile}};
    for (const auto &c : cases) {
        const FolderListing listing = list_folder(c.path);
        EXPECT_FALSE(listing.ok) << c.path.toStdString();
        EXPECT_EQ(listing.code, c.code) << c.path.toStdString();
        EXPECT_FALSE(listing.error.isEmpty()) << c.path.toStdString();
        EXPECT_TRUE(listing.files.isEmpty() && listing.folders.isEmpty());
    }
    const FolderListing listed = list_folder(dir.path());
    EXPECT_TRUE(listed.ok);
    EXPECT_EQ(listed.code, ErrorCode::None);
    EXPECT_EQ(listed.files, QStringList{"a.pdf"});
}

}  // namespace
