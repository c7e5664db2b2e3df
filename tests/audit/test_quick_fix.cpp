// The quick fix: image conversion, standard names, the re-audit, selections,
// fix-all with cancel, and undo afterwards.

#include "base/native_names.h"
#include "support/damaged_fixtures.h"
#include "support/image_fixtures.h"
#include "support/quick_fix_fixture.h"

#include <functional>
#include <unistd.h>

using namespace quickfix;

namespace {

TEST_F(QuickFixTest, OneFolderIsFixedAndAuditedAgain)
{
    std::vector<AuditResult> results = audit_unit();
    AuditResult &a = results[1];
    const QString folder = member(CELL_1, MEMBER_A);
    ASSERT_EQ(a.folder_path, folder);
    ASSERT_EQ(a.fixable_count, 5);

    const QuickFixOutcome out = engine_.quick_fix_member_folder(a, options_);

    const QString new01 = standard_pdf_name("01");
    const QString new02 = standard_pdf_name("02");
    const QString std03 = standard_pdf_name("03");
    EXPECT_EQ(out.fixed_count, 5);
    ASSERT_EQ(out.log_lines.size(), 5) << s(out.log_lines.join('\n'));
    EXPECT_EQ(s(out.log_lines[0]), "📷 Đã chuyển ảnh 'anh.png' ➔ 'anh.jpg'");
    EXPECT_EQ(out.log_lines[1], QString("🏷️ THÀNH CÔNG: [%1] '01 scan.pdf' -> '%2'").arg(MEMBER_A, new01));
    EXPECT_EQ(out.log_lines[2], QString("🏷️ THÀNH CÔNG: [%1] '02 scan.pdf' -> '%2'").arg(MEMBER_A, new02));
    // The compression follows the file to its new name.
    EXPECT_TRUE(out.log_lines[3].startsWith(QString("⚡ Đã nén file '%1' (20.98 MB ➔ ").arg(new02)))
        << s(out.log_lines[3]);
    EXPECT_TRUE(out.log_lines[3].endsWith(" - Chuẩn CSDL 4.0)"));
    EXPECT_TRUE(out.log_lines[4].startsWith(QString("⚡ Đã nén file '%1' (").arg(std03))) << s(out.log_lines[4]);

    EXPECT_EQ(list_dir(folder), (QStringList{new01, new02, std03, "anh.jpg"}));
    EXPECT_EQ(image_codec::read_bgr(folder + "/anh.jpg").size(), cv::Size(48, 64));
    EXPECT_EQ(jpeg_components(folder + "/anh.jpg"), 3);
    expect_compliant_pdf(folder + "/" + new02);
    expect_compliant_pdf(folder + "/" + std03);
    EXPECT_TRUE(temporaries(root_).isEmpty()) << s(temporaries(root_).join(','));

    // The record now holds the re-audit, with the folder's own facts kept.
    EXPECT_TRUE(a.is_compliant) << s(a.missing_details.join('\n'));
    EXPECT_EQ(a.fixable_count, 0);
    EXPECT_TRUE(a.has_jpg_image);
    EXPECT_EQ(s(a.chibo_name), CELL_1);
    EXPECT_TRUE(a.is_valid_syntax);
    EXPECT_EQ(s(a.syntax_error), "Cú pháp hợp lệ");
    EXPECT_EQ(renamer_.last_history().size(), 2u);
}

TEST_F(QuickFixTest, SelectionPicksFilesByPath)
{
    std::vector<AuditResult> results = audit_unit();
    AuditResult &a = results[1];
    const QString folder = member(CELL_1, MEMBER_A);

    // An empty selection fixes nothing and still audits again.
    write_file(folder + "/anh.jpg", encoded_image(".jpg"));
    const QuickFixOutcome none = engine_.quick_fix_member_folder(a, options_, std::vector<FixableItem>{});
    EXPECT_EQ(none.fixed_count, 0);
    EXPECT_TRUE(none.log_lines.isEmpty());
    EXPECT_TRUE(a.has_jpg_image);
    EXPECT_EQ(a.fixable_count, 5);

    // Only the compression row of a PDF that also needs its name: both are done.
    const FixableItem compress = a.fixable_items[3];
    ASSERT_EQ(compress.type, FixableType::PDF_COMPRESS);
    ASSERT_EQ(s(compress.file_name), "02 scan.pdf");
    const QuickFixOutcome one = engine_.quick_fix_member_folder(a, options_, std::vector<FixableItem>{compress});
    EXPECT_EQ(one.fixed_count, 2);
    ASSERT_EQ(one.log_lines.size(), 2);
    const QString new02 = standard_pdf_name("02");
    EXPECT_TRUE(QFileInfo::exists(folder + "/" + new02));
    expect_compliant_pdf(folder + "/" + new02);
    EXPECT_TRUE(QFileInfo::exists(folder + "/01 scan.pdf"));
    EXPECT_TRUE(QFileInfo::exists(folder + "/anh.png"));
    EXPECT_EQ(a.fixable_count, 3);   // the image, the 01 name, the 03 pages
}

// Each picture is its own step: the first cannot be decoded and stays, the
// ones after it are converted (the last a BMP as ImageMagick writes it, its
// sRGB colour space passed over by the decoder), a JPEG name already taken
// stays as it is, and the PDFs are still fixed.
TEST_F(QuickFixTest, ImageConversionCases)
{
    const QString folder = dir_.filePath("012345678901_Le Van C");
    write_file(folder + "/a.png", std::string("not an image at all"));
    write_file(folder + "/b.bmp", encoded_image(".bmp"));
    write_file(folder + "/c.webp", encoded_image(".webp"));
    write_file(folder + "/c.jpg", std::string("the user's own file"));
    write_file(folder + "/d.bmp", imgfix::bmp(imgfix::quadrants(48, 64), {124, imgfix::kBmpSrgb, {}}));
    write_file(folder + "/01 scan.pdf", pdf_with_pages({20000}));
    write_file(folder + "/02.pdf", pdf_with_pages({20000, 1200000}));
    options_.checked_codes = {};
    AuditResult res = audit_folder(folder);
    ASSERT_EQ(res.fixable_count, 7);   // four images, two names, one compression

    const QuickFixOutcome out = engine_.quick_fix_member_folder(res, options_);
    ASSERT_GE(out.log_lines.size(), 4);
    EXPECT_EQ(out.log_lines.mid(0, 4),
              (QStringList{"❌ Lỗi chuyển ảnh sang .jpg: Không đọc được ảnh 'a.png'", "📷 Đã chuyển ảnh 'b.bmp' ➔ 'b.jpg'",
                           "⚠️ Chưa chuyển ảnh 'c.webp': thư mục đã có 'c.jpg', giữ nguyên cả hai tệp",
                           "📷 Đã chuyển ảnh 'd.bmp' ➔ 'd.jpg'"}));
    EXPECT_EQ(out.unfixed_lines, (QStringList{out.log_lines[0], out.log_lines[2]}));
    EXPECT_EQ(out.fixed_count, 5);   // two images, two renames, one compression
    EXPECT_EQ(list_dir(folder), (QStringList{standard_pdf_name("01"), standard_pdf_name("02"), "a.png", "b.jpg",
                                             "c.jpg", "c.webp", "d.jpg"}));
    EXPECT_EQ(read_file(folder + "/a.png"), QByteArray("not an image at all"));
    EXPECT_TRUE(decodes(folder + "/b.jpg"));
    EXPECT_EQ(image_codec::read_bgr(folder + "/d.jpg").size(), cv::Size(48, 64));
    EXPECT_EQ(read_file(folder + "/c.jpg"), QByteArray("the user's own file"));
    expect_compliant_pdf(folder + "/" + standard_pdf_name("02"));
    EXPECT_EQ(res.fixable_count, 2);   // a.png and c.webp, still listed
}

// Every selected item the fix leaves as it was says so, and why, on a line of
// its own in the detail list; the rest of the folder is still fixed.
TEST_F(QuickFixTest, EverySelectedItemLeftAsItWasSaysWhy)
{
    const QString std01 = standard_pdf_name("01");
    const QString std02 = standard_pdf_name("02");
    const auto nothing = [](const QString &) {};
    const struct {
        const char *name;
        std::function<void(const QString &folder)> before_audit, before_fix;
        QStringList unfixed;   // the rename's reason follows its line
        int fixed = 2;         // the name of 01, the compression of 02
    } cases[] = {
        {"image beside its JPEG", nothing,
         [](const QString &f) { write_file(f + "/anh.jpg", std::string("the user's own")); },
         {"⚠️ Chưa chuyển ảnh 'anh.png': thư mục đã có 'anh.jpg', giữ nguyên cả hai tệp"}},
        {"image gone", nothing, [](const QString &f) { QFile::remove(f + "/anh.png"); },
         {"⚠️ Chưa chuyển ảnh 'anh.png': tệp không còn trong thư mục"}},
        {"PDF gone", nothing, [&](const QString &f) { QFile::remove(f + "/" + std02); },
         {QString("⚠️ Chưa nén file '%1': tệp không còn trong thư mục").arg(std02)}},
        {"standard name taken", nothing,
         [&](const QString &f) { write_file(f + "/" + std01, std::string("someone else's")); },
         {QString("🏷️ Chưa đổi tên '01 scan.pdf' ➔ '%1' (LỖI").arg(std01)}},
        {"undecodable image first",
         [](const QString &f) {
             write_file(f + "/anh.png", std::string("not an image at all"));
             write_file(f + "/b.bmp", encoded_image(".bmp"));
         },
         nothing,
         {"❌ Lỗi chuyển ảnh sang .jpg: Không đọc được ảnh 'anh.png'"}, 3},   // b.bmp is converted
    };
    options_.checked_codes = {};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir unit;
        const QString folder = unit.filePath("012345678901_Le Van U");
        write_file(folder + "/anh.png", encoded_image(".png"));
        write_file(folder + "/01 scan.pdf", pdf_with_pages({20000}));
        write_file(folder + "/" + std02, pdf_with_pages({20000, 1200000}));
        c.before_audit(folder);
        AuditResult res = audit_folder(folder);
        c.before_fix(folder);

        const QuickFixOutcome out = engine_.quick_fix_member_folder(res, options_);
        EXPECT_EQ(out.fixed_count, c.fixed) << s(out.log_lines.join('\n'));
        ASSERT_EQ(out.unfixed_lines.size(), c.unfixed.size()) << s(out.unfixed_lines.join('\n'));
        for (int i = 0; i < c.unfixed.size(); ++i) {
            const QString &line = out.unfixed_lines[i];
            EXPECT_TRUE(line.startsWith(c.unfixed[i])) << s(line);
            if (!line.startsWith("🏷️")) {
                EXPECT_TRUE(out.log_lines.contains(line)) << "in the detail list too: " << s(line);
            }
        }
    }
}

// Over several folders, every line of what is left names its folder.
TEST_F(QuickFixTest, FixAllNamesTheFolderOfEveryItemLeft)
{
    options_.max_pdf_size_mb = 0;   // no compressions: names and images only
    std::vector<AuditResult> results = audit_unit();
    write_file(member(CELL_1, MEMBER_A) + "/anh.jpg", std::string("the user's own"));
    const QuickFixOutcome out = engine_.quick_fix_all_party_members(results, options_);
    EXPECT_EQ(out.unfixed_lines,
              QStringList{QString("[%1] ⚠️ Chưa chuyển ảnh 'anh.png': thư mục đã có 'anh.jpg', giữ nguyên cả hai tệp")
                              .arg(MEMBER_A)});
    EXPECT_TRUE(QFileInfo::exists(member(CELL_1, MEMBER_A) + "/anh.png"));
}

// Links are judged by themselves: a JPEG name held by a broken link is taken,
// and an image that is a link (here to another member's photo) is passed over
// with a line; the rest convert.
TEST_F(QuickFixTest, ImageLinksAreJudgedByThemselves)
{
    const QString folder = dir_.filePath("012345678901_Le Van G");
    const QString other = dir_.filePath("098765432109_Tran Thi H/anh.png");
    write_file(other, encoded_image(".png"));
    const QByteArray others_photo = read_file(other);
    write_file(folder + "/a.bmp", encoded_image(".bmp"));
    write_file(folder + "/b.bmp", encoded_image(".bmp"));
    ASSERT_EQ(::symlink("missing-target.jpg", QFile::encodeName(folder + "/a.jpg").constData()), 0);
    ASSERT_EQ(::symlink(QFile::encodeName(other).constData(), QFile::encodeName(folder + "/c.png").constData()), 0);
    options_.checked_codes = {};
    AuditResult res = audit_folder(folder);
    ASSERT_EQ(res.fixable_count, 3);

    const QuickFixOutcome out = engine_.quick_fix_member_folder(res, options_);
    EXPECT_EQ(out.fixed_count, 1);
    EXPECT_EQ(out.log_lines, (QStringList{"⚠️ Chưa chuyển ảnh 'a.bmp': thư mục đã có 'a.jpg', giữ nguyên cả hai tệp",
                                          "📷 Đã chuyển ảnh 'b.bmp' ➔ 'b.jpg'",
                                          "⚠️ Bỏ qua 'c.png': là liên kết tượng trưng, không chuyển ảnh"}));
    EXPECT_EQ(out.unfixed_lines, (QStringList{out.log_lines[0], out.log_lines[2]}));
    EXPECT_EQ(list_dir(folder), (QStringList{"a.bmp", "a.jpg", "b.jpg", "c.png"}));
    EXPECT_TRUE(QFileInfo(folder + "/a.jpg").isSymLink());
    EXPECT_TRUE(QFileInfo(folder + "/c.png").isSymLink());
    EXPECT_EQ(read_file(other), others_photo);
    EXPECT_EQ(list_dir(QFileInfo(other).absolutePath()), QStringList{"anh.png"});
    EXPECT_TRUE(decodes(folder + "/b.jpg"));
    EXPECT_TRUE(temporaries(folder).isEmpty()) << s(temporaries(folder).join(','));
}

// Whatever already holds the temporary's name (here a link to another member's
// file) is neither followed, written nor removed: the temporary takes a name
// of its own.
TEST_F(QuickFixTest, TakenTemporaryNameIsLeftAlone)
{
    const QString folder = dir_.filePath("012345678901_Le Van K");
    const QString other = dir_.filePath("other.pdf");
    write_file(other, std::string("another member's document"));
    write_file(folder + "/b.bmp", encoded_image(".bmp"));
    const QString taken = folder + QString("/__tmp_img_%1.tmp.jpg").arg(::getpid());
    ASSERT_EQ(::symlink(QFile::encodeName(other).constData(), QFile::encodeName(taken).constData()), 0);
    options_.checked_codes = {};
    AuditResult res = audit_folder(folder);

    const QuickFixOutcome out = engine_.quick_fix_member_folder(res, options_);
    EXPECT_EQ(out.log_lines, (QStringList{"📷 Đã chuyển ảnh 'b.bmp' ➔ 'b.jpg'"}));
    EXPECT_EQ(read_file(other), QByteArray("another member's document"));
    EXPECT_TRUE(QFileInfo(taken).isSymLink());
    EXPECT_EQ(list_dir(folder), (QStringList{QFileInfo(taken).fileName(), "b.jpg"}));
}

TEST_F(QuickFixTest, MultiPageImageKeepsItsSource)
{
    const QString folder = dir_.filePath("012345678901_Le Van D");
    QDir().mkpath(folder);
    write_multipage_tiff(folder + "/anh.tif", 3);
    write_file(folder + "/one.tiff", encoded_image(".tiff"));
    options_.checked_codes = {};
    AuditResult res = audit_folder(folder);
    const QuickFixOutcome out = engine_.quick_fix_member_folder(res, options_);
    EXPECT_EQ(out.fixed_count, 2);
    EXPECT_EQ(out.log_lines,
              (QStringList{"📷 Đã chuyển ảnh 'anh.tif' ➔ 'anh.jpg'",
                           "⚠️ Giữ lại ảnh gốc 'anh.tif': tệp có nhiều trang, chỉ trang đầu được chuyển sang .jpg",
                           "📷 Đã chuyển ảnh 'one.tiff' ➔ 'one.jpg'"}));
    EXPECT_EQ(list_dir(folder), (QStringList{"anh.jpg", "anh.tif", "one.jpg"}));
    EXPECT_TRUE(decodes(folder + "/anh.jpg"));
}

// A PNG cut after its header decodes with a warning only, as a white picture:
// it is not converted, the source stays, and the next audit lists it again.
TEST_F(QuickFixTest, APictureMissingItsPixelsIsNotReplaced)
{
    for (std::size_t bytes : {33, 40, 60}) {
        SCOPED_TRACE(bytes);
        const QString folder = dir_.filePath(QString("012345678901_Le Van %1").arg(bytes));
        const std::string png = damaged::cut_png(bytes);
        write_file(folder + "/anh.png", png);
        options_.checked_codes = {};
        AuditResult res = audit_folder(folder);
        ASSERT_EQ(res.fixable_count, 1);

        const QuickFixOutcome out = engine_.quick_fix_member_folder(res, options_);
        EXPECT_EQ(out.fixed_count, 0);
        ASSERT_EQ(out.log_lines.size(), 1);
        EXPECT_TRUE(out.log_lines[0].startsWith(
            "❌ Lỗi chuyển ảnh sang .jpg: Không đọc được ảnh 'anh.png': ảnh bị hỏng hoặc thiếu dữ liệu: "))
            << s(out.log_lines[0]);
        EXPECT_TRUE(out.log_lines[0].endsWith(" in png image; possibly truncated")) << s(out.log_lines[0]);
        EXPECT_EQ(list_dir(folder), QStringList{"anh.png"});
        EXPECT_EQ(read_file(folder + "/anh.png").toStdString(), png);
        EXPECT_EQ(res.fixable_count, 1);
        EXPECT_FALSE(res.has_jpg_image);
    }
}

TEST_F(QuickFixTest, InvalidFolderNameStaysNonCompliant)
{
    std::vector<AuditResult> results = audit_unit();
    AuditResult &bad = results[0];
    ASSERT_FALSE(bad.is_valid_syntax);
    const QString folder = member(CELL_1, MEMBER_BAD);
    for (const char *code : {"02", "03"})
        write_file(folder + "/" + standard_pdf_name(code), pdf_with_pages({20000}));
    write_file(folder + "/anh.png", encoded_image(".png"));
    bad = engine_.audit_all_party_members(root_, options_, UnitModel::DANGBO, {},
                                          {engine_.discover_member_folders_hierarchy(root_).member_folders[0]})[0];
    ASSERT_EQ(bad.fixable_count, 2);

    const QuickFixOutcome out = engine_.quick_fix_member_folder(bad, options_);
    EXPECT_EQ(out.fixed_count, 2);
    EXPECT_FALSE(bad.is_compliant);
    EXPECT_EQ(bad.missing_details,
              (QStringList{"⚠️ Lỗi cú pháp tên thư mục: Độ dài CCCD sai: có 5 chữ số (Bắt buộc đúng 12 chữ số)"}));
    EXPECT_EQ(bad.fixable_count, 0);
    EXPECT_EQ(s(bad.chibo_name), CELL_1);
}

TEST_F(QuickFixTest, FixAllThenUndoReversesOnlyTheLastFolderWithRenames)
{
    std::vector<AuditResult> results = audit_unit();
    std::vector<QString> progress;
    const QuickFixOutcome out = engine_.quick_fix_all_party_members(
        results, options_, RunControl([&](const RunStep &s) { progress.push_back(s.message); }));

    EXPECT_EQ(progress, (std::vector<QString>{
                            QString("⚡ Đang tự động xử lý 1-Click (1/4): ") + MEMBER_BAD,
                            QString("⚡ Đang tự động xử lý 1-Click (2/4): ") + MEMBER_A,
                            QString("⚡ Đang tự động xử lý 1-Click (4/4): ") + MEMBER_B,
                        }));
    EXPECT_EQ(out.fixed_count, 1 + 5 + 1);
    EXPECT_EQ(out.log_lines.size(), 1 + 5 + 1);
    EXPECT_EQ(out.log_lines.back(), "📷 Đã chuyển ảnh 'anh.bmp' ➔ 'anh.jpg'");
    for (const AuditResult &r : results)
        EXPECT_EQ(r.fixable_count, 0) << s(r.folder_name);
    EXPECT_TRUE(results[1].is_compliant);
    EXPECT_TRUE(temporaries(root_).isEmpty());

    // The last folder with renames is A (B had an image only).
    const RenameOutcome undo = renamer_.undo_last_rename();
    EXPECT_EQ(undo.success, 2);
    const QString a = member(CELL_1, MEMBER_A);
    EXPECT_EQ(list_dir(a), (QStringList{"01 scan.pdf", "02 scan.pdf", standard_pdf_name("03"), "anh.jpg"}));
    EXPECT_EQ(list_dir(member(CELL_1, MEMBER_BAD)), (QStringList{standard_pdf_name("01")}));
    expect_compliant_pdf(a + "/02 scan.pdf");   // undo renames, never un-compresses
}

TEST_F(QuickFixTest, FixAllStopsBetweenFolders)
{
    std::vector<AuditResult> results = audit_unit();
    const AuditResult a_before = results[1];
    int asked = 0;
    const QuickFixOutcome out =
        engine_.quick_fix_all_party_members(results, options_, RunControl({}, [&] { return ++asked > 1; }));
    EXPECT_EQ(asked, 2);
    EXPECT_EQ(out.fixed_count, 1);
    EXPECT_EQ(results[0].fixable_count, 0);
    EXPECT_EQ(results[1].fixable_count, a_before.fixable_count);
    EXPECT_EQ(results[1].missing_details, a_before.missing_details);
    EXPECT_TRUE(QFileInfo::exists(member(CELL_1, MEMBER_A) + "/02 scan.pdf"));

    // A selection from another folder fixes nothing here.
    std::vector<AuditResult> rest(results.begin() + 1, results.end());
    const QuickFixOutcome other = engine_.quick_fix_all_party_members(
        rest, options_, {}, std::vector<FixableItem>{a_before.fixable_items[0]});
    EXPECT_EQ(other.fixed_count, 1);
    EXPECT_EQ(other.log_lines, (QStringList{"📷 Đã chuyển ảnh 'anh.png' ➔ 'anh.jpg'"}));
}

}  // namespace

// In a member folder named with bytes that are not UTF-8, the image is
// converted, the PDF renamed and the heavy PDF compressed, every file by its
// own bytes; the log shows the names with U+FFFD.
TEST_F(QuickFixTest, NamesThatAreNotUtf8AreFixedByTheirBytes)
{
    const testutil::RemoveTreeOnExit remove(dir_.path());
    const QString folder = write_member_with_raw_names(dir_.filePath("Chi bo 1"));
    options_.checked_codes = {"01", "03"};
    AuditResult res = audit_folder(folder);
    ASSERT_EQ(res.fixable_count, 3) << s(res.missing_details.join('\n'));

    const QuickFixOutcome out = engine_.quick_fix_member_folder(res, options_);
    EXPECT_EQ(out.fixed_count, 3) << s(out.log_lines.join('\n'));
    ASSERT_EQ(out.log_lines.size(), 3);
    EXPECT_EQ(out.log_lines[0], QString::fromUtf16(u"📷 Đã chuyển ảnh 'anh \uFFFD.png' ➔ 'anh \uFFFD.jpg'"));
    EXPECT_EQ(out.log_lines[1], QString::fromUtf16(u"🏷️ THÀNH CÔNG: [12345678901\uFFFD_Nguyen Van B] '01.pdf' -> '") +
                                    standard_pdf_name("01") + "'");
    EXPECT_TRUE(out.log_lines[2].startsWith(QString::fromUtf16(u"⚡ Đã nén file '03 caf\uFFFD.pdf' ("))) << s(out.log_lines[2]);

    EXPECT_EQ(testutil::native_names_in(folder),
              (QList<QByteArray>{QFile::encodeName(standard_pdf_name("01")), "03 caf\xe9.pdf", "anh \xff.jpg"}));
    const QString pdf = folder + u'/' + native::decode(QByteArray("03 caf\xe9.pdf"));
    const PageDetails d = get_pdf_page_details(pdf);
    EXPECT_TRUE(d.valid);
    EXPECT_FALSE(d.has_over_page) << s(d.summary_str);
    EXPECT_EQ(image_codec::read_bgr(folder + u'/' + native::decode(QByteArray("anh \xff.jpg"))).size(), cv::Size(48, 64));
    // What is left: the folder's name, and the name nobody can read.
    EXPECT_EQ(res.fixable_count, 0);
    EXPECT_EQ(res.unreadable_pdf_names, QStringList{QString::fromUtf16(u"03 caf\uFFFD.pdf")});
}
