// The size-reduction scans: listing a folder or a branch tree, one PDF's
// report, and measuring several at a time while reporting in list order.

#include "pdf/sizing/size_scan.h"
#include "base/native_names.h"
#include "support/compressor_fixtures.h"
#include "support/helpers.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <atomic>

using compressor_fixture::Kind;

namespace {

// Gathers each entry's rel_path and sorts it, so the checks compare which files were listed and
// ignore the order the listing produced them in.
QStringList rel_paths(const CompressionFileList &list)
{
    QStringList out;
    for (const CompressionFileInfo &i : list)
        out << i.rel_path;
    out.sort();
    return out;
}

// Builds a tree with upper- and lower-case PDF extensions, files that are not PDFs, a directory
// named like a PDF and a link to a PDF, then checks where each listing mode places every one.
TEST(CompressionScan, ListsBranchesAndFolders)
{
    QTemporaryDir dir;
    const QString root = dir.path();
    compressor_fixture::write(root + "/A/01.pdf", Kind::Compliant);
    compressor_fixture::write(root + "/A/SCAN.PDF", Kind::Compliant);
    compressor_fixture::write(root + "/B/sub/02.pdf", Kind::Compliant);
    compressor_fixture::write(root + "/top.pdf", Kind::Compliant);
    testutil::write_file(root + "/A/anh.jpg", std::string("jpg"));
    testutil::write_file(root + "/B/note.txt", std::string("txt"));
    QDir().mkpath(root + "/folder.pdf");
    // ASSERT stops the test here if the link cannot be made, since the expected lists below count
    // it.
    ASSERT_TRUE(QFile::link(root + "/top.pdf", root + "/B/link.pdf"));

    // The second argument is the cancel check; an empty one means the listing is never cancelled.
    const auto branch = list_branch_files(root, {});
    // The result is empty only when the listing was cancelled, as the checks at the end of the
    // test show.
    ASSERT_TRUE(branch);
    EXPECT_EQ(rel_paths(branch->pdfs), (QStringList{"A/01.pdf", "A/SCAN.PDF", "B/sub/02.pdf", "top.pdf"}));
    // A link is taken along as another file, never measured through.
    EXPECT_EQ(rel_paths(branch->others), (QStringList{"A/anh.jpg", "B/link.pdf", "B/note.txt"}));
    // file_path is root joined with rel_path, filename is its last component, and orig_size is the
    // byte size on disk.
    const CompressionFileInfo &first = branch->pdfs.front();
    EXPECT_EQ(first.file_path, root + "/" + first.rel_path);
    EXPECT_EQ(first.filename, QFileInfo(first.file_path).fileName());
    EXPECT_EQ(first.orig_size, QFileInfo(first.file_path).size());
    // Top-down: the root's own file comes before those of its subfolders.
    EXPECT_EQ(branch->pdfs.front().rel_path, "top.pdf");

    // The bool chooses depth: false lists only the folder's own PDFs, true also descends into A
    // and B/sub.
    EXPECT_EQ(rel_paths(*list_pdf_files(root, false, {})), QStringList{"top.pdf"});
    EXPECT_EQ(rel_paths(*list_pdf_files(root, true, {})),
              (QStringList{"A/01.pdf", "A/SCAN.PDF", "B/sub/02.pdf", "top.pdf"}));
    // A missing folder still gives a list, just an empty one, which is why dereferencing the
    // result here is sound.
    EXPECT_TRUE(list_pdf_files(root + "/missing", false, {})->empty());
    EXPECT_TRUE(list_branch_files(root + "/folder.pdf", {})->pdfs.empty());

    // A cancel check that is already true makes every listing mode return an empty result instead
    // of a partial list.
    EXPECT_FALSE(list_branch_files(root, [] { return true; }));
    EXPECT_FALSE(list_pdf_files(root, true, [] { return true; }));
    EXPECT_FALSE(list_pdf_files(root, false, [] { return true; }));
}

// Files come in the order a person sorts numbered files, not the file system's.
TEST(CompressionScan, ListsInNaturalOrder)
{
    QTemporaryDir dir;
    const QString root = dir.path();
    // Byte order would put "10.pdf" before "2.pdf"; natural order compares the numbers, so 2 < 3 <
    // 10 and "2.pdf" comes first despite having no leading zero.
    const QStringList names = {"06.pdf", "03.pdf", "SCAN.pdf", "10.pdf", "04.pdf", "2.pdf", "05.pdf"};
    for (const QString &name : names) {
        testutil::write_file(root + "/" + name, std::string("%PDF-1.4"));
        // B is written before A, so the expected A-before-B order shows that folders are sorted
        // too, not taken in creation order.
        testutil::write_file(root + "/B/" + name, std::string("%PDF-1.4"));
        testutil::write_file(root + "/A/" + name, std::string("%PDF-1.4"));
    }
    const QStringList sorted = {"2.pdf", "03.pdf", "04.pdf", "05.pdf", "06.pdf", "10.pdf", "SCAN.pdf"};
    const auto folder = list_pdf_files(root, false, {});
    const auto listing = list_branch_files(root, {});
    ASSERT_TRUE(folder && listing);
    QStringList flat;
    for (const CompressionFileInfo &i : *folder)
        flat << i.rel_path;
    EXPECT_EQ(flat, sorted);

    QStringList branch;
    for (const CompressionFileInfo &i : listing->pdfs)
        branch << i.rel_path;
    // The root's own files come first, then each subfolder's files in the same natural order with
    // the folder prefixed, from "2.pdf" through "A/2.pdf" to "B/SCAN.pdf".
    QStringList expected = sorted;
    for (const QString &folder : {"A/", "B/"})
        for (const QString &name : sorted)
            expected << folder + name;
    EXPECT_EQ(branch, expected);
}

// Folders and PDFs named with bytes that are not UTF-8 are listed and measured
// by those bytes, in every listing mode; a branch copy keeps them.
TEST(CompressionScan, NamesThatAreNotUtf8AreListedAndMeasured)
{
    QTemporaryDir dir;
    const testutil::RemoveTreeOnExit remove(dir.path());
    const QString member = dir.path() + u'/' + native::decode(QByteArray("12345678901\xff_B"));
    const QString pdf = member + u'/' + native::decode(QByteArray("03 caf\xe9.pdf"));
    testutil::write_native_file(pdf, compressor_fixture::bytes(Kind::PageOver).toStdString());
    testutil::write_native_file(member + u'/' + native::decode(QByteArray("anh \xff.jpg")), "jpg");

    const auto branch = list_branch_files(dir.path(), {});
    ASSERT_TRUE(branch);
    ASSERT_EQ(branch->pdfs.size(), 1u);
    ASSERT_EQ(branch->others.size(), 1u);
    const auto deep = list_pdf_files(dir.path(), true, {});
    const auto one_level = list_pdf_files(member, false, {});
    // The same checks run on three listings: the branch, the recursive listing from the parent,
    // and the one-level listing of the member folder itself.
    for (const CompressionFileList *list : {&branch->pdfs, &*deep, &*one_level}) {
        ASSERT_EQ(list->size(), 1u);
        const CompressionFileInfo &info = list->front();
        EXPECT_EQ(native::encode(info.file_path), native::encode(pdf));
        EXPECT_EQ(info.orig_size, compressor_fixture::bytes(Kind::PageOver).size());
        // For display, native::shown turns the byte that is not UTF-8 into U+FFFD, while file_path
        // keeps the original bytes.
        EXPECT_EQ(native::shown(info.filename), QString::fromUtf16(u"03 caf\uFFFD.pdf"));
    }
    EXPECT_EQ(native::encode(branch->pdfs.front().rel_path), QByteArray("12345678901\xff_B/03 caf\xe9.pdf"));

    // The report is built through the same name, and the PageOver fixture yields pages 1 and 2 as
    // over the limit.
    const PdfScanReport report = scan_pdf_file(pdf);
    EXPECT_TRUE(report.page_details.valid) << report.page_details.summary_str.toStdString();
    EXPECT_EQ(report.page_details.over_pages, (std::vector<int>{1, 2}));
}

// Each case is reported through fields of the result: a damaged file, a missing file, a signed
// file and a file over the page limit.
TEST(CompressionScan, ReportsOfOnePdf)
{
    QTemporaryDir dir;
    const PdfScanReport damaged = scan_pdf_file(compressor_fixture::write(dir.filePath("bad.pdf"), Kind::Damaged));
    EXPECT_FALSE(damaged.page_details.valid);
    EXPECT_TRUE(damaged.page_details.summary_str.startsWith("Lỗi đọc trang: "));
    EXPECT_FALSE(damaged.is_signed);

    const PdfScanReport missing = scan_pdf_file(dir.filePath("none.pdf"));
    EXPECT_EQ(missing.page_details.summary_str, "Tệp không tồn tại");

    const PdfScanReport signed_file = scan_pdf_file(compressor_fixture::write(dir.filePath("s.pdf"), Kind::Signed));
    EXPECT_TRUE(signed_file.page_details.valid);
    EXPECT_TRUE(signed_file.is_signed);
    EXPECT_EQ(signed_file.page_details.over_pages, (std::vector<int>{1, 2}));

    const QString over = compressor_fixture::write(dir.filePath("o.pdf"), Kind::PageOver);
    const PdfScanReport report = scan_pdf_file(over);
    EXPECT_FALSE(report.is_signed);
    // The page part of the scan must agree with get_pdf_page_details called directly on the same
    // file.
    const PageDetails expected = get_pdf_page_details(over);
    EXPECT_EQ(report.page_details.page_sizes, expected.page_sizes);
    EXPECT_EQ(report.page_details.summary_str, expected.summary_str);
}

TEST(CompressionScan, MeasuresInListOrderAndStopsOnCancel)
{
    QTemporaryDir dir;
    CompressionFileList files;
    // The "after" strings write valid and is_signed as 1 or 0, so index 1 (Damaged) gives "after 1
    // 0 0" and index 3 (Signed) gives "after 3 1 1".
    const Kind kinds[] = {Kind::Compliant, Kind::Damaged, Kind::PageOver, Kind::Signed, Kind::Compliant};
    for (int i = 0; i < 5; ++i)
        files.push_back(file_record(compressor_fixture::write(dir.filePath(QString("f%1.pdf").arg(i)), kinds[i]),
                                    QString("f%1.pdf").arg(i)));

    QStringList calls;
    // Without a cancel check the call returns true, and the callbacks alternate strictly by index,
    // each before followed by its own after.
    EXPECT_TRUE(measure_in_order(
        files, {}, [&](int i) { calls << QString("before %1").arg(i); },
        [&](int i, const PdfScanReport &r) {
            calls << QString("after %1 %2 %3").arg(i).arg(r.page_details.valid).arg(r.is_signed);
        }));
    EXPECT_EQ(calls, (QStringList{"before 0", "after 0 1 0", "before 1", "after 1 0 0", "before 2", "after 2 1 0",
                                  "before 3", "after 3 1 1", "before 4", "after 4 1 0"}));

    // Cancelled while the second is measured: that one is still reported, nothing after it.
    calls.clear();
    // The before callback of index 1 sets the flag, and the cancel check reads it; the call then
    // returns false.
    std::atomic<bool> cancel{false};
    EXPECT_FALSE(measure_in_order(
        files, [&] { return cancel.load(); },
        [&](int i) {
            calls << QString("before %1").arg(i);
            if (i == 1)
                cancel = true;
        },
        [&](int i, const PdfScanReport &) { calls << QString("after %1").arg(i); }));
    EXPECT_EQ(calls, (QStringList{"before 0", "after 0", "before 1", "after 1"}));

    // An empty list returns true without calling either callback; the FAIL() inside them would
    // fail the test if one were called.
    EXPECT_TRUE(measure_in_order({}, {}, [](int) { FAIL(); }, [](int, const PdfScanReport &) { FAIL(); }));
}

}  // namespace
