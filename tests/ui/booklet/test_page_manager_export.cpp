#include "mupdf/mupdf_pages.h"
#include "mupdf/mupdf_text.h"
#include "pdf/output_paths.h"
#include "support/pdf_builder.h"
#include "support/render_fixtures.h"
#include "support_gui/crop_frame_probe.h"
#include "support_gui/page_manager_fixture.h"
#include "ui/booklet/smooth_drag_list_widget.h"
#include "widgets/image_crop_dialog.h"
#include "widgets/interactive_crop_widget.h"

#include <gtest/gtest.h>

#include <cmath>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QBuffer>
#include <QImage>
#include <QPushButton>

using namespace guitest;

namespace {

std::string native(const QString &path) { return QFile::encodeName(path).toStdString(); }

// Text of every page of a PDF, trimmed.
QStringList page_texts(const QString &path)
{
    const mu::Document doc = mu::Document::open(native(path));
    QStringList out;
    for (int i = 0; i < doc.page_count(); ++i)
        out << QString::fromStdString(mu::page_text(doc, i)).trimmed();
    return out;
}

QSizeF page_size(const QString &path, int page)
{
    const mu::PageBox box = mu::Document::open(native(path)).page_bounds(page);
    return {box.width(), box.height()};
}

// A JPEG stored w x h whose EXIF orientation 6 shows it turned a quarter clockwise.
QString exif_turned_jpeg(const QString &path, int w, int h)
{
    QImage image(w, h, QImage::Format_RGB32);
    image.fill(Qt::white);
    QByteArray jpeg;
    {
        QBuffer buffer(&jpeg);
        buffer.open(QIODevice::WriteOnly);
        image.save(&buffer, "JPG");
    }
    const char exif[] = {'E', 'x', 'i', 'f', 0, 0, 'I', 'I', 0x2A, 0, 8, 0, 0, 0, 1, 0,
                         0x12, 0x01, 3, 0, 1, 0, 0, 0, 6, 0, 0, 0, 0, 0, 0, 0};
    const int length = static_cast<int>(sizeof exif) + 2;
    QByteArray segment("\xFF\xE1", 2);
    segment += char(length >> 8);
    segment += char(length & 0xFF);
    segment += QByteArray(exif, sizeof exif);
    jpeg.insert(2, segment);
    testutil::write_file(path, jpeg);
    return path;
}

QPushButton &button(QWidget &window, const QString &text)
{
    for (QPushButton *b : window.findChildren<QPushButton *>())
        if (b->text() == text)
            return *b;
    throw std::runtime_error("no button " + text.toStdString());
}

// A filled form: page 1 holds a text field with its value, a pair of radio
// buttons (the first on) and a check box ticked, all at the left; page 2 a
// note field. Every widget carries the appearance its value shows; page 1
// carries the rotation attribute rotate.
std::string filled_form_pdf(int rotate = 0)
{
    const auto ref = [](int num) { return std::to_string(num) + " 0 R"; };
    PdfBuilder pdf;
    const int helv = pdf.add("<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>");
    const std::string font_res = "/Resources << /Font << /Helv " + ref(helv) + " >> >>";
    const auto value_look = [&](const std::string &text) {
        return pdf.add_stream("/Type /XObject /Subtype /Form /BBox [0 0 180 30] " + font_res,
                              "/Tx BMC q 0.75 g 0 0 120 30 re f 0 g BT /Helv 14 Tf 4 9 Td (" + text +
                                  ") Tj ET Q EMC");
    };
    const int dot = pdf.add_stream("/Type /XObject /Subtype /Form /BBox [0 0 20 20]", "0 g 2 2 16 16 re f");
    const int empty = pdf.add_stream("/Type /XObject /Subtype /Form /BBox [0 0 20 20]", "0 G 1 1 18 18 re S");
    const int name = pdf.reserve(), sex = pdf.reserve(), male = pdf.reserve(), female = pdf.reserve(),
              tick = pdf.reserve(), note = pdf.reserve();
    const int p1 = pdf.add_page(300, 400, "0 g 20 20 50 50 re f", "",
                                "/Rotate " + std::to_string(rotate) + " /Annots [" + ref(name) + " " + ref(male) +
                                    " " + ref(female) + " " + ref(tick) + "]");
    const int p2 = pdf.add_page(300, 300, "0 g 230 20 50 50 re f", "", "/Annots [" + ref(note) + "]");
    pdf.set(name, "<< /Type /Annot /Subtype /Widget /FT /Tx /T (ho_ten) /V (Nguyen Van A) /DA (/Helv 14 Tf 0 g)"
                  " /Rect [20 240 200 270] /F 4 /P " + ref(p1) + " /AP << /N " + ref(value_look("Nguyen Van A")) +
                      " >> >>");
    pdf.set(sex, "<< /FT /Btn /Ff 49152 /T (gioi_tinh) /V /Nam /Kids [" + ref(male) + " " + ref(female) + "] >>");
    pdf.set(male, "<< /Type /Annot /Subtype /Widget /Parent " + ref(sex) + " /Rect [20 180 40 200] /F 4 /P " +
                      ref(p1) + " /AS /Nam /AP << /N << /Nam " + ref(dot) + " /Off " + ref(empty) + " >> >> >>");
    pdf.set(female, "<< /Type /Annot /Subtype /Widget /Parent " + ref(sex) + " /Rect [60 180 80 200] /F 4 /P " +
                        ref(p1) + " /AS /Off /AP << /N << /Nu " + ref(dot) + " /Off " + ref(empty) + " >> >> >>");
    pdf.set(tick, "<< /Type /Annot /Subtype /Widget /FT /Btn /T (dang_vien) /V /Yes /Rect [20 120 40 140] /F 4 /P " +
                      ref(p1) + " /AS /Yes /AP << /N << /Yes " + ref(dot) + " /Off " + ref(empty) + " >> >> >>");
    pdf.set(note, "<< /Type /Annot /Subtype /Widget /FT /Tx /T (ghi_chu) /V (Chi bo 3) /DA (/Helv 14 Tf 0 g)"
                  " /Rect [20 240 200 270] /F 4 /P " + ref(p2) + " /AP << /N " + ref(value_look("Chi bo 3")) +
                      " >> >>");
    return pdf.build("/AcroForm << /Fields [" + ref(name) + " " + ref(sex) + " " + ref(tick) + " " + ref(note) +
                     "] /DA (/Helv 0 Tf 0 g) /DR << /Font << /Helv " + ref(helv) + " >> >> >>");
}

testutil::GreyImage grey_of(const QImage &image)
{
    const QImage rgb = image.convertToFormat(QImage::Format_RGB32);
    testutil::GreyImage grey{rgb.width(), rgb.height(), {}};
    for (int y = 0; y < rgb.height(); ++y)
        for (int x = 0; x < rgb.width(); ++x) {
            const QRgb p = rgb.pixel(x, y);
            grey.px.push_back(static_cast<std::uint8_t>(std::lround(0.299 * qRed(p) + 0.587 * qGreen(p) + 0.114 * qBlue(p))));
        }
    return grey;
}

class PageManagerExport : public PageManagerTest {
protected:
    void SetUp() override { LAST_SAVE_DIR.reset(); }
    void TearDown() override { LAST_SAVE_DIR.reset(); }
    QString saved(const QString &name) { return dir.filePath(name); }
};

}  // namespace

TEST_F(PageManagerExport, SaveAllWritesNumberedFilesAndMarksThePages)
{
    auto d = open({make_pdf("a.pdf", {"one", "two", "three"})});
    child<QCheckBox>(*d, "chk_auto_open")->setChecked(true);
    select_rows(*d, {1});
    prompts.files.push_back({saved("4")});
    d->export_pdf();
    ASSERT_EQ(prompts.file_requests.size(), 1);
    EXPECT_EQ(prompts.file_requests[0].caption, "Lưu File PDF Thành Phẩm");
    EXPECT_EQ(prompts.file_requests[0].directory, "./a.pdf");
    EXPECT_EQ(page_texts(saved("4_001.pdf")), QStringList({"one", "two", "three"}));
    EXPECT_EQ(labels(*d)[0], "Trang 1\n[a.pdf p.1]\n[Lưu 1 lần]");
    EXPECT_TRUE(selected_rows(*d).empty());
    EXPECT_EQ(LAST_SAVE_DIR.value_or(QString()), dir.path());
    EXPECT_EQ(prompts.opened_paths, QStringList({saved("4_001.pdf")}));
    EXPECT_EQ(toasts(*d).last(), "🎉 Đã xuất file PDF với 3 trang (toàn bộ) thành công!");

    prompts.files.push_back({saved("4")});
    d->export_pdf();
    EXPECT_EQ(prompts.file_requests[1].directory, dir.filePath("a.pdf"));
    EXPECT_TRUE(QFileInfo::exists(saved("4_002.pdf")));
    EXPECT_EQ(record(*d, 2).export_count, 2);

    // Cancelling the save dialog writes nothing.
    d->export_pdf();
    EXPECT_FALSE(QFileInfo::exists(saved("4_003.pdf")));
}

// A mirrored page with filled form fields is saved as its thumbnail shows it:
// the values, dots and ticks mirrored with the page, drawn into it; the other
// page keeps its field, and the form lists only that one.
TEST_F(PageManagerExport, AMirroredFormPageIsSavedAsItsThumbnailShowsIt)
{
    struct Case {
        const char *name;
        int rotate;                         // of the source page
        std::vector<const char *> buttons;  // pressed on it, in order
        QString label_mark;
    };
    const std::vector<Case> cases = {
        {"left-right", 0, {"↔️ Lật Ngang"}, " [Lật Ngang]"},
        {"top-bottom, turned right", 0, {"↕️ Lật Đứng", "↷ Phải 90°"}, " (90°) [Lật Đứng]"},
        {"left-right of a page stored turned", 90, {"↔️ Lật Ngang"}, " [Lật Ngang]"},
        {"both, of a page stored upside down", 180, {"↔️ Lật Ngang", "↕️ Lật Đứng"}, " [Lật Cả 2]"},
    };
    int saves = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const QString source = dir.filePath(QStringLiteral("to_khai_%1.pdf").arg(saves));
        testutil::write_file(source, filled_form_pdf(c.rotate));
        const QByteArray before = testutil::read_file(source);
        auto d = open({source});
        ASSERT_EQ(list(*d)->count(), 2);
        select_rows(*d, {0});
        for (const char *text : c.buttons)
            button(*d, QString::fromUtf8(text)).click();
        ASSERT_TRUE(labels(*d)[0].contains(c.label_mark)) << labels(*d)[0].toStdString();
        const QImage thumbnail = shown_picture(record(*d, 0)).toImage();

        prompts.files.push_back({saved("lat")});
        button(*d, "🚀 LƯU TOÀN BỘ").click();
        const QString written = saved(QStringLiteral("lat_%1.pdf").arg(++saves, 3, 10, QChar('0')));
        ASSERT_TRUE(QFileInfo::exists(written)) << written.toStdString();
        const mu::Document doc = mu::Document::open(native(written));
        ASSERT_EQ(doc.page_count(), 2);
        const testutil::GreyImage page = testutil::render_grey(doc, 0, 72);
        ASSERT_EQ(page.width, thumbnail.width());
        ASSERT_EQ(page.height, thumbnail.height());
        EXPECT_LT(testutil::mean_abs_diff(page, grey_of(thumbnail)), 1.5);

        // Drawn into the page, the widgets are gone from it; the other page keeps its field.
        EXPECT_TRUE(mu::list_annotations(doc, 0).empty());
        const std::vector<mu::AnnotInfo> kept = mu::list_annotations(doc, 1);
        ASSERT_EQ(kept.size(), 1u);
        EXPECT_EQ(kept[0].field_name, "ghi_chu");
        EXPECT_EQ(kept[0].field_value, "Chi bo 3");
        const mu::FormSummary form = mu::form_summary(doc);
        ASSERT_EQ(form.fields.size(), 1u);
        EXPECT_EQ(form.fields[0].name, "ghi_chu");
        EXPECT_EQ(testutil::read_file(source), before);
    }
}

TEST_F(PageManagerExport, NothingToWriteIsSaid)
{
    auto d = open({});
    d->export_pdf();
    d->export_selected_pages();
    d->export_and_delete_selected();
    EXPECT_EQ(prompts.texts(), QStringList({"Danh sách đang trống, chưa có trang nào để xuất.",
                                            "Vui lòng chọn ít nhất 1 trang để lưu.",
                                            "Vui lòng chọn ít nhất 1 trang để xuất và xóa."}));
    EXPECT_TRUE(prompts.file_requests.isEmpty());
}

// One press of Return exports once, however long the key is held.
TEST_F(PageManagerExport, ReturnSavesTheSelectionOnce)
{
    auto d = open({make_pdf("a.pdf", {"one", "two", "three"})});
    d->show();
    d->activateWindow();
    list(*d)->setFocus();
    ASSERT_TRUE(wait_until([&] { return d->isActiveWindow(); }, 3000));
    select_rows(*d, {2, 0});
    prompts.files = {{saved("sel.pdf")}, {saved("again.pdf")}};
    press_key(list(*d), Qt::Key_Return);
    for (int repeat = 0; repeat < 2; ++repeat) {
        select_rows(*d, {1});   // even with pages to save, a held key writes nothing more
        press_key(list(*d), Qt::Key_Return, Qt::NoModifier, true);
    }
    EXPECT_TRUE(prompts.messages.isEmpty());
    EXPECT_EQ(prompts.file_requests.size(), 1);
    EXPECT_EQ(prompts.file_requests[0].caption, "Lưu File PDF Trang Đã Chọn");
    EXPECT_EQ(page_texts(saved("sel_001.pdf")), QStringList({"one", "three"}));
    EXPECT_EQ(toasts(*d).last(), "🎉 Đã lưu 2 trang đã chọn thành công!");
    EXPECT_FALSE(QFileInfo::exists(saved("again_001.pdf")));

    // Alt+Right moves the selection; Delete takes it out.
    select_rows(*d, {0});
    press_key(list(*d), Qt::Key_Right, Qt::AltModifier);
    EXPECT_EQ(items(*d), QStringList({"a.pdf:2", "a.pdf:1", "a.pdf:3"}));
    press_key(list(*d), Qt::Key_Delete);
    EXPECT_EQ(items(*d), QStringList({"a.pdf:2", "a.pdf:3"}));
}

// The page keys belong to the page manager's window: typed into one of its own
// dialogs while a popup is open there (a file name's completion list, a box's
// list), Return saves nothing and Delete deletes nothing.
TEST_F(PageManagerExport, KeysInItsOwnDialogsStayThere)
{
    auto d = open({make_pdf("a.pdf", {"one", "two", "three"})});
    d->show();
    d->activateWindow();
    ASSERT_TRUE(wait_until([&] { return d->isActiveWindow(); }, 3000));
    select_rows(*d, {1});
    bool popup_seen = false;
    when_modal<ImageCropDialog>([&](ImageCropDialog *crop) {
        auto *ratio = crop->findChild<QComboBox *>("cmb_ratio");
        ASSERT_NE(ratio, nullptr);
        ratio->showPopup();
        popup_seen = wait_until([] { return QApplication::activePopupWidget() != nullptr; }, 3000);
        if (QWidget *popup = QApplication::activePopupWidget()) {
            for (int key : {Qt::Key_Return, Qt::Key_Delete, Qt::Key_Left})
                press_key(popup, key, key == Qt::Key_Left ? Qt::AltModifier : Qt::NoModifier);
            ratio->hidePopup();
        }
        crop->reject();
    });
    d->crop_selected_page();
    EXPECT_TRUE(popup_seen);
    EXPECT_TRUE(prompts.file_requests.isEmpty());
    EXPECT_EQ(items(*d), QStringList({"a.pdf:1", "a.pdf:2", "a.pdf:3"}));
}

TEST_F(PageManagerExport, SaveAndDeleteCanBeUndone)
{
    auto d = open({make_pdf("a.pdf", {"one", "two", "three"})});
    select_rows(*d, {1});
    prompts.files.push_back({saved("part.pdf")});
    d->export_and_delete_selected();
    EXPECT_EQ(page_texts(saved("part_001.pdf")), QStringList({"two"}));
    EXPECT_EQ(items(*d), QStringList({"a.pdf:1", "a.pdf:3"}));
    EXPECT_EQ(toasts(*d).last(), "🎉 Đã xuất 1 trang đã chọn và tự động xóa khỏi danh sách thành công!");
    d->undo_delete();
    EXPECT_EQ(labels(*d)[1], "Trang 2\n[a.pdf p.2]");
    EXPECT_EQ(record(*d, 1).export_count, 0);
}

// Saving over the first source: the file is replaced whole, and the items
// that came from it then stand for its new pages.
TEST_F(PageManagerExport, SaveOverTheSourceRepointsItsItems)
{
    const QString a = make_pdf("a.pdf", {"one", "two", "three"});
    auto d = open({a, make_pdf("b.pdf", {"bee"})});
    child<QCheckBox>(*d, "chk_overwrite")->setChecked(true);
    select_rows(*d, {0});
    d->rotate_selected_pages(90);
    select_rows(*d, {1});
    d->delete_selected_pages();

    d->export_pdf();
    EXPECT_TRUE(prompts.file_requests.isEmpty());
    EXPECT_EQ(page_texts(a), QStringList({"one", "three", "bee"}));
    EXPECT_EQ(mu::page_rotation(mu::Document::open(native(a)), 0), 90);
    EXPECT_EQ(toasts(*d).last(), "🎉 Đã lưu đè file gốc với 3 trang thành công!");
    EXPECT_EQ(items(*d), QStringList({"a.pdf:1", "a.pdf:2", "b.pdf:1"}));
    EXPECT_EQ(record(*d, 0).rotation, 0);
    EXPECT_EQ(record(*d, 0).orig_pixmap.size(), QSize(300, 200));   // the turn is in the page now
    EXPECT_EQ(labels(*d)[0], "Trang 1\n[a.pdf p.1]\n[Lưu 1 lần]");
    EXPECT_TRUE(QFileInfo::exists(a));
    EXPECT_EQ(testutil::list_dir(dir.path()), QStringList({"a.pdf", "b.pdf"}));

    // The deleted page is gone from the file: undone, it comes back from its picture.
    d->undo_delete();
    EXPECT_TRUE(record(*d, 1).doc_path.isEmpty());
    EXPECT_EQ(labels(*d)[1], "Trang 2\n[a.pdf p.2]");
    d->export_pdf();
    const mu::Document again = mu::Document::open(native(a));
    ASSERT_EQ(again.page_count(), 4);
    EXPECT_EQ(mu::page_rotation(again, 0), 90);   // not turned twice
    EXPECT_EQ(page_size(a, 1), QSizeF(200, 300));
    EXPECT_EQ(QString::fromStdString(mu::page_text(again, 2)).trimmed(), "three");
}

TEST_F(PageManagerExport, AFailedSaveOverTheSourceLeavesItAsItWas)
{
    const QString a = make_pdf("a.pdf", {"one"});
    const QString b = make_pdf("b.pdf", {"bee", "bee2"});
    auto d = open({a, b});
    child<QCheckBox>(*d, "chk_overwrite")->setChecked(true);
    testutil::write_file(b, std::string("gone bad"));
    const QByteArray before = testutil::read_file(a);
    d->export_pdf();
    EXPECT_EQ(testutil::read_file(a), before);
    ASSERT_FALSE(toasts(*d).isEmpty());
    EXPECT_TRUE(toasts(*d).last().startsWith("❌ Lỗi xuất file PDF: ")) << toasts(*d).last().toStdString();
    EXPECT_EQ(record(*d, 0).export_count, 0);
    EXPECT_FALSE(LAST_SAVE_DIR.has_value());
    EXPECT_EQ(testutil::list_dir(dir.path()), QStringList({"a.pdf", "b.pdf"}));

    // With the first path an image, the box does not write over anything.
    auto images = open({make_image("p.png", 20, 10), a});
    child<QCheckBox>(*images, "chk_overwrite")->setChecked(true);
    images->export_pdf();
    ASSERT_EQ(prompts.file_requests.size(), 1);
    EXPECT_EQ(prompts.file_requests[0].directory, "./p.pdf");
}

// Save all writes over the first PDF only while the list still holds a page of
// it; otherwise it asks where to save, and the box's tool tip says which.
// The save dialogs propose the name of the file the list holds: after the list
// was replaced with another PDF, that one's name.
TEST_F(PageManagerExport, TheSaveDialogProposesTheListsOwnFile)
{
    const QString a = make_pdf("Ho_so_goc.pdf", {"a1", "a2"});
    const QString b = make_pdf("02.Ly_lich.pdf", {"b1", "b2", "b3"});
    auto d = open({a});
    struct Step {
        const char *name;
        std::function<void()> act;
        QString proposed;   // file name the save dialogs start on
    };
    const std::vector<Step> steps = {
        {"as opened", [] {}, "Ho_so_goc.pdf"},
        {"another PDF inserted", [&] { prompts.files.push_back({b}); button(*d, "➕ Chèn PDF").click(); }, "Ho_so_goc.pdf"},
        {"the list replaced", [&] { prompts.files.push_back({b}); button(*d, "📂 Nạp File PDF").click(); }, "02.Ly_lich.pdf"},
    };
    for (const Step &step : steps) {
        SCOPED_TRACE(step.name);
        step.act();
        for (const auto &[save, title] : {std::pair{&PdfPageManagerDialog::export_pdf, "Lưu File PDF Thành Phẩm"},
                                          std::pair{&PdfPageManagerDialog::export_selected_pages, "Lưu File PDF Trang Đã Chọn"}}) {
            select_rows(*d, {0});
            const int asked = static_cast<int>(prompts.file_requests.size());
            (d.get()->*save)();   // the save dialog is cancelled
            ASSERT_EQ(prompts.file_requests.size(), asked + 1);
            EXPECT_EQ(prompts.file_requests.back().caption, title);
            EXPECT_EQ(QFileInfo(prompts.file_requests.back().directory).fileName(), step.proposed);
        }
    }
}

TEST_F(PageManagerExport, SaveOverTheSourceOnlyWhileItIsInTheList)
{
    std::vector<std::string> eight;
    for (int i = 1; i <= 8; ++i)
        eight.push_back(QStringLiteral("a%1").arg(i).toStdString());
    const QString a = make_pdf("a.pdf", eight);
    const QString b = make_pdf("b.pdf", {"b1", "b2", "b3"});
    auto d = open({a, make_image("p.png", 20, 10)});
    child<QCheckBox>(*d, "chk_overwrite")->click();
    ASSERT_TRUE(child<QCheckBox>(*d, "chk_overwrite")->isChecked());
    EXPECT_TRUE(child<QCheckBox>(*d, "chk_overwrite")->toolTip().contains(QDir::toNativeSeparators(a))) << child<QCheckBox>(*d, "chk_overwrite")->toolTip().toStdString();

    prompts.files.push_back({b});
    button(*d, "📂 Nạp File PDF").click();
    ASSERT_EQ(items(*d), QStringList({"b.pdf:1", "b.pdf:2", "b.pdf:3"}));
    EXPECT_FALSE(child<QCheckBox>(*d, "chk_overwrite")->toolTip().contains(QDir::toNativeSeparators(a)));
    EXPECT_TRUE(child<QCheckBox>(*d, "chk_overwrite")->toolTip().contains("Danh sách không còn trang nào của a.pdf"))
        << child<QCheckBox>(*d, "chk_overwrite")->toolTip().toStdString();

    const QByteArray before = testutil::read_file(a);
    prompts.files.push_back({saved("new")});
    child<QPushButton>(*d, "btn_export_all")->click();
    EXPECT_EQ(testutil::read_file(a), before);
    ASSERT_EQ(prompts.file_requests.size(), 2);
    EXPECT_EQ(prompts.file_requests[1].caption, "Lưu File PDF Thành Phẩm");
    EXPECT_EQ(page_texts(saved("new_001.pdf")), QStringList({"b1", "b2", "b3"}));
    EXPECT_EQ(toasts(*d).last(), "🎉 Đã xuất file PDF với 3 trang (toàn bộ) thành công!");

    // A page of a.pdf back in the list makes it the file written over again.
    prompts.files.push_back({a});
    button(*d, "➕ Chèn PDF").click();
    EXPECT_TRUE(child<QCheckBox>(*d, "chk_overwrite")->toolTip().contains(QDir::toNativeSeparators(a)));
    child<QPushButton>(*d, "btn_export_all")->click();
    EXPECT_EQ(prompts.file_requests.size(), 3);   // the insert's file dialog only
    EXPECT_EQ(mu::Document::open(native(a)).page_count(), 11);
    EXPECT_EQ(toasts(*d).last(), "🎉 Đã lưu đè file gốc với 11 trang thành công!");
}

// Pictures follow EXIF orientation; WebP goes through the picture Qt read;
// a page whose file went is written from its thumbnail; crops and spreads
// keep the size their sources have as pages.
TEST_F(PageManagerExport, PicturesAndImagesKeepTheirLook)
{
    const QString photo = exif_turned_jpeg(dir.filePath("photo.jpg"), 40, 20);
    const QString webp = make_image("w.webp", 30, 20);
    const QString gone = make_pdf("gone.pdf", {"g"});
    const QString page = make_pdf("p.pdf", {"p"});
    auto d = open({photo, webp, gone, page, make_image("l.png", 300, 400), make_image("r.png", 150, 200)});
    ASSERT_EQ(items(*d).size(), 6);
    EXPECT_EQ(record(*d, 0).orig_pixmap.size(), QSize(20, 40));
    EXPECT_EQ(record(*d, 1).orig_pixmap.size(), QSize(30, 20));

    QFile::remove(gone);
    select_rows(*d, {2});
    d->rotate_selected_pages(90);
    select_rows(*d, {3});
    when_modal<ImageCropDialog>([](ImageCropDialog *crop) {
        for (QPushButton *b : crop->findChildren<QPushButton *>())
            if (b->text() == "✂️ XÁC NHẬN CẮT (CROP)")
                b->click();
    });
    d->crop_selected_page();
    select_rows(*d, {4, 5});
    d->merge_selected_pages();

    prompts.files.push_back({saved("all.pdf")});
    d->export_pdf();
    const QString out = saved("all_001.pdf");
    ASSERT_EQ(mu::Document::open(native(out)).page_count(), 5);
    const QSizeF shown_photo = page_size(out, 0);
    EXPECT_LT(shown_photo.width(), shown_photo.height());
    EXPECT_DOUBLE_EQ(shown_photo.height(), 2 * shown_photo.width());
    EXPECT_EQ(page_size(out, 1), QSizeF(30, 20));
    EXPECT_EQ(page_size(out, 2), QSizeF(300, 200));
    // The crop frame starts at 90% of the 200 x 300 page.
    EXPECT_NEAR(page_size(out, 3).width(), 180, 0.5);
    EXPECT_NEAR(page_size(out, 3).height(), 270, 0.5);
    // The 150 x 200 picture drawn as high as the 300 x 400 one, at its resolution.
    const double left_pt = mu::Document::open(native(dir.filePath("l.png"))).page_bounds(0).width();
    EXPECT_NEAR(page_size(out, 4).width(), 2 * left_pt, 0.01);
    EXPECT_NEAR(page_size(out, 4).height(), 4.0 / 3 * left_pt, 0.01);
}

// A crop is the cropped part at its size on the source page; a spread is the
// two pages side by side at their own sizes (in points of the written file).
TEST_F(PageManagerExport, CropsAndSpreadsKeepTheSourcesScale)
{
    // A4 pages with marks that tell places apart, one of them inside the first crop.
    PdfBuilder pdf;
    for (int i = 0; i < 4; ++i) {
        const std::string shift = std::to_string(40 * i);
        pdf.add_page(595, 842,
                     "0 g 200 250 150 100 re f " + shift + " 600 120 60 re f 420 " + shift + " 60 180 re f " +
                         pdf_text_content("page " + std::to_string(i + 1), 60, 760, 36),
                     pdf_helvetica_resources());
    }
    const QString a4 = dir.filePath("a4.pdf");
    testutil::write_file(a4, pdf.build());
    auto d = open({a4});
    const auto crop = [&](int row, const QRectF &frame) {
        select_rows(*d, {row});
        when_modal<ImageCropDialog>([frame](ImageCropDialog *dialog) {
            CropFrameProbe::set_frame(CropFrameProbe::canvas_of(dialog), frame);
            for (QPushButton *b : dialog->findChildren<QPushButton *>())
                if (b->text() == "✂️ XÁC NHẬN CẮT (CROP)")
                    b->click();
        });
        d->crop_selected_page();
        ASSERT_FALSE(record(*d, row).cropped_pixmap.isNull());
    };
    crop(0, QRectF(0.25, 0.5, 0.5, 0.25));
    select_rows(*d, {1, 2});
    d->merge_selected_pages();
    select_rows(*d, {2});
    d->rotate_selected_pages(90);
    crop(2, QRectF(0.05, 0.05, 0.9, 0.9));   // cropped upright, then turned

    prompts.files.push_back({saved("sizes.pdf")});
    d->export_pdf();
    const QString out = saved("sizes_001.pdf");
    ASSERT_EQ(mu::Document::open(native(out)).page_count(), 3);
    struct Expected {
        double width, height;
    };
    const Expected expected[] = {{595 * 0.5, 842 * 0.25}, {2 * 595, 842}, {842 * 0.9, 595 * 0.9}};
    for (int page = 0; page < 3; ++page) {
        SCOPED_TRACE(page);
        EXPECT_NEAR(page_size(out, page).width(), expected[page].width, 1.0);
        EXPECT_NEAR(page_size(out, page).height(), expected[page].height, 1.0);
    }

    // Drawn at one resolution, the written pages show the source's pages at their scale.
    const mu::Document source = mu::Document::open(native(a4));
    const mu::Document written = mu::Document::open(native(out));
    const testutil::GreyImage page1 = testutil::render_grey(source, 0, 36);
    const testutil::GreyImage cropped = testutil::render_grey(written, 0, 36);
    const int x0 = static_cast<int>(std::lround(0.25 * page1.width));
    const int y0 = static_cast<int>(std::lround(0.5 * page1.height));
    EXPECT_LT(testutil::mean_abs_diff(cropped, testutil::crop(page1, x0, y0, x0 + cropped.width, y0 + cropped.height)),
              10.0);
    const testutil::GreyImage spread = testutil::render_grey(written, 1, 36);
    for (int side = 0; side < 2; ++side) {
        const testutil::GreyImage half = testutil::render_grey(source, 1 + side, 36);
        const int left = side * half.width;
        EXPECT_LT(testutil::mean_abs_diff(testutil::crop(spread, left, 0, left + half.width, half.height), half), 5.0)
            << "side " << side;
    }
}
