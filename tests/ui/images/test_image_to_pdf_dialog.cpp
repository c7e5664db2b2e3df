// The images/PDF converter offscreen, on pictures and PDFs made here: the
// image list (add, turn, crop, move, remove) read back from the written PDF,
// the save question about the suffixed name, the pages written in each format
// at each resolution under their names (taken names never replaced), and runs
// stopped from their progress dialog.

#include "codec/image_codec.h"
#include "pdf/convert/image_pdf_convert.h"
#include "mupdf/mupdf_core.h"
#include "services/app_trash_manager.h"
#include "support/helpers.h"
#include "support/image_fixtures.h"
#include "support/pdf_builder.h"
#include "support_gui/crop_frame_probe.h"
#include "support_gui/gui_helpers.h"
#include "support_gui/text_clipping.h"
#include "ui/images/convert_list_tab.h"
#include "ui/images/convert_lists.h"
#include "ui/images/convert_worker.h"
#include "ui/images/image_to_pdf_dialog.h"
#include "ui/images/scaled_image_thumb_label.h"
#include "ui/main/work_progress.h"
#include "widgets/elided_label.h"
#include "widgets/image_crop_dialog.h"
#include "widgets/interactive_crop_widget.h"
#include "widgets/worker_progress_dialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGroupBox>
#include <QTabWidget>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QTableWidget>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/stat.h>

using namespace guitest;

namespace {

constexpr int W = 64, H = 32;   // quadrants on JPEG's 16-pixel blocks
constexpr const char *kImages = "tab_images";
constexpr const char *kPages = "tab_pages";

class ConverterTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        host.resize(1200, 800);
        dlg = new ImageToPdfDialog(nullptr, &host);
        dlg->show();
    }
    void TearDown() override
    {
        delete dlg;
        pump(10);
    }

    QString file(const QString &name, const std::string &bytes)
    {
        const QString path = dir.filePath(name);
        testutil::write_file(path, bytes);
        return path;
    }
    QStringList cells(QTableWidget *table, int row) const
    {
        QStringList out;
        for (int c = 0; c < table->columnCount(); ++c)
            out << table->item(row, c)->text();
        return out;
    }
    // The tabs ("tab_images", "tab_pages"), their widgets and their lists.
    ConvertListTab *tab(const char *name) const { return dlg->findChild<ConvertListTab *>(name); }
    template <class T>
    T *part(const char *tab_name, const char *name) const
    {
        return tab(tab_name)->findChild<T *>(QString::fromLatin1(name));
    }
    void press(const char *tab_name, const char *button) { part<QPushButton>(tab_name, button)->click(); }
    QTableWidget *table_of(const char *tab_name) const { return tab(tab_name)->findChild<QTableWidget *>(); }
    const QPixmap &preview_of(const char *tab_name) const
    {
        return part<ScaledImageThumbLabel>(tab_name, "preview")->orig_pixmap;
    }
    QString info_of(const char *tab_name) const { return part<ElidedLabel>(tab_name, "info")->full_text(); }
    const std::vector<ConvertEntry> &entries(const char *tab_name) const { return tab(tab_name)->entries(); }
    QComboBox *combo(const char *name) const { return dlg->findChild<QComboBox *>(QString::fromLatin1(name)); }
    static void choose(QComboBox *combo, const QVariant &value) { combo->setCurrentIndex(combo->findData(value)); }

    // Stops the run as the progress dialog's cancel button does.
    void stop_run()
    {
        WorkerProgressDialog *shown = nullptr;
        for (WorkerProgressDialog *d : dlg->findChildren<WorkerProgressDialog *>())
            if (d->isVisible())
                shown = d;
        ASSERT_TRUE(shown);
        QPushButton *cancel = shown->findChild<QPushButton *>();
        ASSERT_TRUE(cancel);
        cancel->click();
    }
    // Waits for the run that the last action started.
    bool wait_run() { return wait_until([this] { return !dlg->is_running(); }); }
    static mu::Document reopen(const QString &path)
    {
        return mu::Document::open(QFile::encodeName(path).toStdString());
    }
    // The colour (r, g, b) of a rendered page at a share of its width and height.
    static cv::Vec3b colour_at(const mu::Document &doc, int page, double fx, double fy)
    {
        const cv::Mat rgb = imgconv::render_page_rgb(doc, page, 72);
        return rgb.at<cv::Vec3b>(static_cast<int>(fy * rgb.rows), static_cast<int>(fx * rgb.cols));
    }
    static void expect_colour(const cv::Vec3b &got, int r, int g, int b, const char *where)
    {
        EXPECT_NEAR(got[0], r, 24) << where;
        EXPECT_NEAR(got[1], g, 24) << where;
        EXPECT_NEAR(got[2], b, 24) << where;
    }
    // Confirms the next crop dialog with the frame at the given share of the picture.
    static void crop_next(const QRectF &frame, QString *title = nullptr, QSize *picture = nullptr)
    {
        when_modal<ImageCropDialog>([=](ImageCropDialog *d) {
            if (title)
                *title = d->windowTitle();
            if (picture)
                *picture = d->source_pixmap().size();
            CropFrameProbe::set_frame(CropFrameProbe::canvas_of(d), frame);
            QMetaObject::invokeMethod(d, "_on_confirm");
        });
    }

    QTemporaryDir dir;
    QWidget host;
    ImageToPdfDialog *dlg = nullptr;
    ScriptedPrompts prompts;
};

using ImagesTab = ConverterTest;

TEST_F(ImagesTab, TurnedAndCroppedImagesStandInThePdfAsThePreviewShows)
{
    // A JPEG stored sideways (EXIF 6) that stands upright, a PNG with transparency, a BMP.
    const QString jpeg = file("anh.jpg", imgfix::jpeg(imgfix::quadrants(H, W), 6));
    const QString png = file("trong suot.png", imgfix::png(imgfix::quadrants(W, H, 4)));
    const QString bmp = file("b.bmp", imgfix::bmp(imgfix::quadrants(W, H)));
    prompts.files.push_back({jpeg, dir.filePath("gone.png"), png, bmp});
    press(kImages, "btn_add");
    QTableWidget *table = table_of(kImages);
    ASSERT_EQ(table->rowCount(), 3);
    EXPECT_EQ(prompts.file_requests[0].caption, "Chọn hình ảnh cần chuyển sang PDF");
    EXPECT_EQ(prompts.file_requests[0].filter, "Tệp hình ảnh (*.jpg *.jpeg *.png *.bmp *.webp *.tiff *.tif)");
    EXPECT_EQ(cells(table, 1), (QStringList{"2", "trong suot.png", "PNG", entries(kImages)[1].size_str, "0°"}));
    EXPECT_EQ(entries(kImages)[0].size_str, file_size_text(QFileInfo(jpeg).size()));
    EXPECT_EQ(info_of(kImages), "📄 anh.jpg (" + entries(kImages)[0].size_str + ") - Xoay: 0°");
    EXPECT_EQ(preview_of(kImages).size(), QSize(W, H));   // upright by its EXIF orientation

    // The JPEG turned a quarter right; the BMP moved up and cropped to its left half, then turned.
    press(kImages, "btn_rotate");
    EXPECT_EQ(cells(table, 0)[4], "90°");
    EXPECT_EQ(preview_of(kImages).size(), QSize(H, W));
    table->selectRow(2);
    press(kImages, "btn_up");
    EXPECT_EQ(entries(kImages)[1].name, "b.bmp");
    EXPECT_EQ(convert_lists::first_selected_row(table), 1);
    QString crop_title;
    crop_next(QRectF(0, 0, 0.5, 1), &crop_title);
    press(kImages, "btn_crop");
    EXPECT_EQ(crop_title, "✂️ CẮT CROP ÁNH: b.bmp");
    ASSERT_FALSE(entries(kImages)[1].cropped_pm.isNull());
    EXPECT_EQ(entries(kImages)[1].cropped_pm.size(), QSize(W / 2, H));
    EXPECT_EQ(cells(table, 1)[4], "0° [✂️Cropped]");
    EXPECT_TRUE(toasts(*dlg).contains("✂️ Đã crop ảnh 'b.bmp'!"));
    press(kImages, "btn_rotate");
    EXPECT_EQ(cells(table, 1)[4], "90° [✂️Cropped]");
    EXPECT_EQ(info_of(kImages), "📄 b.bmp (Đã Crop) - Xoay: 90°");

    // Saved as "ket qua" (no extension): written as "ket qua.pdf".
    prompts.files.push_back({dir.filePath("ket qua")});
    press(kImages, "btn_run");
    ASSERT_TRUE(wait_run());
    const QString out = dir.filePath("ket qua.pdf");
    ASSERT_TRUE(QFileInfo::exists(out)) << toasts(*dlg).join(" | ").toStdString();
    EXPECT_EQ(dlg->result(), QDialog::Accepted);
    EXPECT_TRUE(toasts(host).contains("🎉 Đã chuyển đổi 3 ảnh thành file PDF thành công!"));
    // The save dialog starts in the first picture's folder.
    EXPECT_EQ(QFileInfo(prompts.file_requests[1].directory).path(), dir.path());
    EXPECT_TRUE(QFileInfo(prompts.file_requests[1].directory).fileName().startsWith("Tep_Anh_Chuyen_Doi_"));
    EXPECT_EQ(prompts.file_requests[1].caption, "Chọn vị trí lưu file PDF");
    EXPECT_EQ(prompts.file_requests[1].filter, "PDF Files (*.pdf)");
    EXPECT_TRUE(prompts.opened_paths.isEmpty());   // "open after export" is off by default
    EXPECT_EQ(testutil::list_dir(dir.path()).size(), 4);   // no temporary left beside it

    const mu::Document doc = reopen(out);
    ASSERT_EQ(doc.page_count(), 3);
    // Page 1: the JPEG, stored as quadrants turned a quarter left (EXIF 6: upright blue, red over
    // yellow, green), turned right again: H x W, the stored quadrants half a turn round.
    EXPECT_DOUBLE_EQ(doc.page_bounds(0).width(), H);
    EXPECT_DOUBLE_EQ(doc.page_bounds(0).height(), W);
    expect_colour(colour_at(doc, 0, 0.25, 0.25), 255, 255, 0, "turned jpeg, top left");
    expect_colour(colour_at(doc, 0, 0.75, 0.25), 0, 0, 255, "turned jpeg, top right");
    expect_colour(colour_at(doc, 0, 0.75, 0.75), 255, 0, 0, "turned jpeg, bottom right");
    // Page 2: the BMP's left half (red over blue) turned right: H x W/2, red right, blue left.
    EXPECT_DOUBLE_EQ(doc.page_bounds(1).width(), H);
    EXPECT_DOUBLE_EQ(doc.page_bounds(1).height(), W / 2);
    expect_colour(colour_at(doc, 1, 0.8, 0.5), 255, 0, 0, "turned crop, right");
    expect_colour(colour_at(doc, 1, 0.2, 0.5), 0, 0, 255, "turned crop, left");
    // Page 3: the PNG as it is, its transparent half on white (half-transparent blue is light, not dark).
    EXPECT_DOUBLE_EQ(doc.page_bounds(2).width(), W);
    expect_colour(colour_at(doc, 2, 0.25, 0.75), 127, 127, 255, "half-transparent blue");
    expect_colour(colour_at(doc, 2, 0.75, 0.75), 255, 255, 255, "transparent yellow");
}

TEST_F(ImagesTab, ListOperationsKeepTheirSelection)
{
    QStringList paths;
    for (const char *name : {"1.png", "2.png", "3.png", "4.png"})
        paths << file(name, imgfix::png(imgfix::quadrants(W, H)));
    prompts.files.push_back(paths);
    press(kImages, "btn_add");
    QTableWidget *table = table_of(kImages);
    const auto names = [&] {
        QStringList out;
        for (const ConvertEntry &item : entries(kImages))
            out << item.name;
        return out;
    };

    press(kImages, "btn_up");   // the first cannot go up
    table->selectRow(3);
    press(kImages, "btn_down");   // nor the last down
    EXPECT_EQ(names(), (QStringList{"1.png", "2.png", "3.png", "4.png"}));

    // Three rows turned together; only the first of them stays selected. Four turns come back to 0.
    table->setRangeSelected(QTableWidgetSelectionRange(1, 0, 3, 4), true);
    press(kImages, "btn_rotate");
    EXPECT_EQ(convert_lists::selected_rows(table), std::vector<int>{1});
    for (int row = 1; row < 4; ++row)
        EXPECT_EQ(entries(kImages)[static_cast<std::size_t>(row)].angle, 90);
    for (int i = 0; i < 3; ++i)
        press(kImages, "btn_rotate");
    EXPECT_EQ(entries(kImages)[1].angle, 0);
    EXPECT_EQ(entries(kImages)[2].angle, 90);

    table->clearSelection();
    table->setRangeSelected(QTableWidgetSelectionRange(0, 0, 0, 4), true);
    table->setRangeSelected(QTableWidgetSelectionRange(2, 0, 2, 4), true);
    press(kImages, "btn_delete");
    EXPECT_EQ(names(), (QStringList{"2.png", "4.png"}));
    EXPECT_EQ(cells(table, 1)[0], "2");

    press(kImages, "btn_clear");
    EXPECT_EQ(table->rowCount(), 0);
    EXPECT_TRUE(preview_of(kImages).isNull());
    EXPECT_EQ(info_of(kImages), "Chưa chọn ảnh");
    press(kImages, "btn_crop");
    press(kImages, "btn_run");
    EXPECT_EQ(toasts(*dlg), (QStringList{"⚠️ Vui lòng chọn 1 tệp ảnh để crop!",
                                         "⚠️ Vui lòng thêm ít nhất 1 ảnh để tạo file PDF!"}));
    EXPECT_EQ(prompts.file_requests.size(), 1);   // no save dialog for an empty list
}

TEST_F(ImagesTab, TheReplaceQuestionNamesTheSuffixedFileAndA4PagesFit)
{
    const QString landscape = file("l.png", imgfix::png(imgfix::quadrants(W * 4, H * 4)));
    const QString taken = file("Ho so.pdf", std::string("not touched"));
    prompts.files.push_back({landscape});
    press(kImages, "btn_add");
    choose(combo("cmb_page_size"), "a4_p");
    choose(combo("cmb_quality"), 70);
    dlg->findChild<QCheckBox *>("chk_open_pdf")->setChecked(true);

    // "Ho so" stands for the existing "Ho so.pdf": the question names it; No keeps it.
    prompts.files.push_back({dir.filePath("Ho so")});
    prompts.files.push_back({});   // the dialog again: cancelled
    prompts.answer_standard(QMessageBox::No);
    press(kImages, "btn_run");
    ASSERT_EQ(prompts.messages.size(), 1);
    EXPECT_TRUE(prompts.messages[0].text.contains("'Ho so.pdf'"));
    EXPECT_FALSE(dlg->is_running());
    EXPECT_EQ(testutil::read_file(taken), "not touched");

    // Yes replaces it with the A4 page: the landscape picture across the width, centred.
    prompts.files.push_back({dir.filePath("Ho so")});
    prompts.answer_standard(QMessageBox::Yes);
    press(kImages, "btn_run");
    ASSERT_TRUE(wait_run());
    EXPECT_EQ(prompts.messages.size(), 2);
    EXPECT_EQ(testutil::list_dir(dir.path()), (QStringList{"Ho so.pdf", "l.png"}));
    const mu::Document doc = reopen(taken);
    ASSERT_EQ(doc.page_count(), 1);
    EXPECT_DOUBLE_EQ(doc.page_bounds(0).width(), 595);
    EXPECT_DOUBLE_EQ(doc.page_bounds(0).height(), 842);
    expect_colour(colour_at(doc, 0, 0.5, 0.1), 255, 255, 255, "white above");
    expect_colour(colour_at(doc, 0, 0.1, 0.45), 255, 0, 0, "picture across the width");
    expect_colour(colour_at(doc, 0, 0.5, 0.9), 255, 255, 255, "white below");
    EXPECT_EQ(prompts.opened_paths.size(), 1);
}

TEST_F(ImagesTab, AnUnreadableImageFailsTheExportAndAStopWritesNothing)
{
    const QString good = file("a.png", imgfix::png(imgfix::quadrants(W, H)));
    const QString bad = file("hong.jpg", std::string("not a jpeg"));
    prompts.files.push_back({good, bad});
    press(kImages, "btn_add");
    prompts.files.push_back({dir.filePath("out.pdf")});
    press(kImages, "btn_run");
    ASSERT_TRUE(wait_run());
    EXPECT_FALSE(QFileInfo::exists(dir.filePath("out.pdf")));
    const QStringList shown = toasts(*dlg);
    ASSERT_FALSE(shown.isEmpty());
    EXPECT_TRUE(shown.last().startsWith("❌ Không thể tạo file PDF: ")) << shown.last().toStdString();
    EXPECT_TRUE(shown.last().contains("hong.jpg"));
    EXPECT_EQ(dlg->result(), QDialog::Rejected);
    EXPECT_EQ(entries(kImages).size(), 2u);
    EXPECT_TRUE(dlg->findChild<QTabWidget *>("tabs")->isEnabled());

    // Many pictures, stopped from the progress dialog at once: no PDF and no temporary.
    press(kImages, "btn_clear");
    const QString big = file("big.png", imgfix::png(imgfix::quadrants(1024, 1024)));
    prompts.files.push_back(QStringList(200, big));
    press(kImages, "btn_add");
    prompts.files.push_back({dir.filePath("stopped.pdf")});
    press(kImages, "btn_run");
    stop_run();
    ASSERT_TRUE(wait_run());
    EXPECT_FALSE(QFileInfo::exists(dir.filePath("stopped.pdf")));
    EXPECT_EQ(testutil::list_dir(dir.path()), (QStringList{"a.png", "big.png", "hong.jpg"}));
    EXPECT_EQ(toasts(*dlg).last(), "⛔ Đã hủy tạo file PDF: không có file nào được ghi.");
}

// A FIFO named as a picture: its preview and the export never open it (they
// would wait for a writer for ever); the export says which file failed.
TEST_F(ImagesTab, AFifoNamedAsAPictureIsNeverOpened)
{
    const QString pipe = dir.filePath("pipe.jpg");
    ASSERT_EQ(::mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
    prompts.files.push_back({pipe});
    press(kImages, "btn_add");
    ASSERT_EQ(entries(kImages).size(), 1u);
    table_of(kImages)->selectRow(0);
    EXPECT_TRUE(preview_of(kImages).isNull());

    prompts.files.push_back({dir.filePath("out.pdf")});
    press(kImages, "btn_run");
    ASSERT_TRUE(wait_run());
    EXPECT_FALSE(QFileInfo::exists(dir.filePath("out.pdf")));
    ASSERT_FALSE(toasts(*dlg).isEmpty());
    EXPECT_TRUE(toasts(*dlg).last().contains("pipe.jpg")) << toasts(*dlg).last().toStdString();
}

TEST(ConvertLists, APictureWithTransparencyIsLaidOnWhiteNotDarkened)
{
    QImage image(4, 2, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter(&image).fillRect(0, 0, 4, 1, QColor(0, 0, 255, 128));   // top row half-transparent blue
    const cv::Mat bgr = convert_lists::mat_from_pixmap(QPixmap::fromImage(image), false);
    ASSERT_EQ(bgr.type(), CV_8UC3);
    const cv::Vec3b top = bgr.at<cv::Vec3b>(0, 0), bottom = bgr.at<cv::Vec3b>(1, 0);
    EXPECT_NEAR(top[0], 255, 2);
    EXPECT_NEAR(top[1], 127, 2);
    EXPECT_NEAR(top[2], 127, 2);
    EXPECT_EQ(bottom, cv::Vec3b(255, 255, 255));
    const cv::Mat rgb = convert_lists::mat_from_pixmap(QPixmap::fromImage(image), true);
    EXPECT_NEAR(rgb.at<cv::Vec3b>(0, 0)[2], 255, 2);
}

TEST(ConvertLists, SavePaths)
{
    EXPECT_EQ(pdf_save_path("/d/Tep"), "/d/Tep.pdf");
    EXPECT_EQ(pdf_save_path("/d/Tep.PDF"), "/d/Tep.PDF");
    EXPECT_EQ(pdf_save_path("/d/Tep.jpg"), "/d/Tep.jpg.pdf");
}

// At the sizes the dialog takes (its minimum, a 1366 x 768 screen, its largest), with a
// listed entry on each tab: no glyph cut and nothing of the preview column laid over another.
class ConverterLayout : public ConverterTest, public ::testing::WithParamInterface<QSize> {};

TEST_P(ConverterLayout, NoGlyphCutNorRowOverAnother)
{
    const QString jpeg = file("Ảnh hồ sơ Đảng viên.jpg", imgfix::jpeg(imgfix::quadrants(W * 8, H * 8)));
    prompts.files.push_back({jpeg});
    press(kImages, "btn_add");
    prompts.files.push_back({file("LÝ LỊCH ĐẢNG VIÊN.pdf", make_text_pdf({"A1"}))});
    press(kPages, "btn_add");
    dlg->resize(GetParam());
    for (int index = 0; index < 2; ++index) {
        dlg->findChild<QTabWidget *>("tabs")->setCurrentIndex(index);
        EXPECT_EQ(clipped_text_after_layout(dlg), QString()) << "tab " << index;
        const char *shown = index == 0 ? kImages : kPages;
        QWidget *column = part<QPushButton>(shown, "btn_run")->parentWidget();
        QList<QWidget *> rows;
        for (QWidget *child : column->findChildren<QWidget *>(QString(), Qt::FindDirectChildrenOnly))
            if (child->isVisible())
                rows << child;
        std::sort(rows.begin(), rows.end(), [](QWidget *a, QWidget *b) { return a->y() < b->y(); });
        for (int i = 1; i < rows.size(); ++i)
            EXPECT_GE(rows[i]->y(), rows[i - 1]->geometry().bottom())
                << "tab " << index << ": " << rows[i]->metaObject()->className() << " over "
                << rows[i - 1]->metaObject()->className();
        EXPECT_LE(column->geometry().bottom(), column->parentWidget()->height());
        EXPECT_GE(part<ScaledImageThumbLabel>(shown, "preview")->height(), 140);
    }
}

INSTANTIATE_TEST_SUITE_P(Sizes, ConverterLayout,
                         ::testing::Values(QSize(980, 540), QSize(1147, 660), QSize(1280, 820)));

// ---- pages tab ----

class PagesFixture : public ConverterTest {
protected:
    // A.pdf: two 144 x 72 pages; B.pdf: one 144 x 72 page turned by /Rotate 90.
    void add_pdfs()
    {
        a = file("A.pdf", make_text_pdf({"A1", "A2"}, 144, 72));
        b = file("B.pdf", make_text_pdf({"B1"}, 144, 72, 90));
        prompts.files.push_back({a, file("hong.pdf", std::string("%PDF-1.4 broken")), b});
        press(kPages, "btn_add");
    }
    QString a, b;
};

TEST_F(PagesFixture, PagesAreListedAsShownAndAnUnreadablePdfCostsOnlyItself)
{
    add_pdfs();
    QTableWidget *table = table_of(kPages);
    ASSERT_EQ(table->rowCount(), 3);
    EXPECT_EQ(prompts.file_requests[0].caption, "Chọn file PDF cần trích xuất ảnh");
    EXPECT_EQ(cells(table, 0), (QStringList{"1", "A - Trang 1", "144x72 pt", "PDF", "0°"}));
    EXPECT_EQ(cells(table, 2), (QStringList{"3", "B - Trang 1", "72x144 pt", "PDF", "0°"}));
    const QStringList shown = toasts(*dlg);
    ASSERT_EQ(shown.size(), 1);
    EXPECT_TRUE(shown[0].startsWith("❌ Lỗi đọc file PDF 'hong.pdf': ")) << shown[0].toStdString();
    EXPECT_EQ(info_of(kPages), "📄 A - Trang 1 (144x72 pt) - Xoay: 0°");
    EXPECT_EQ(preview_of(kPages).size(), QSize(240, 120));   // 120 dpi

    // A turn and a crop (cut from a 200-dpi rendering).
    table->selectRow(2);
    press(kPages, "btn_rotate");
    EXPECT_EQ(preview_of(kPages).size(), QSize(240, 120));
    QString title;
    QSize picture;
    table->selectRow(1);
    crop_next(QRectF(0, 0, 0.5, 0.5), &title, &picture);
    press(kPages, "btn_crop");
    EXPECT_EQ(title, "✂️ CẮT CROP TRANG PDF: A - Trang 2");
    EXPECT_EQ(picture, QSize(400, 200));
    EXPECT_EQ(entries(kPages)[1].cropped_pm.size(), QSize(200, 100));
    EXPECT_EQ(cells(table, 1)[4], "0° [✂️Cropped]");

    // A PDF gone since it was listed: the preview says so.
    QFile::remove(b);
    table->selectRow(2);
    EXPECT_TRUE(preview_of(kPages).isNull());
    EXPECT_TRUE(info_of(kPages).startsWith("Lỗi đọc trang PDF: "));
}

TEST_F(PagesFixture, EachFormatAtEachResolutionUnderItsNamesNeverReplacingAFile)
{
    add_pdfs();
    const struct {
        const char *format;
        int dpi;
    } runs[] = {{"jpg", 300}, {"jpg", 200}, {"jpg", 150}, {"png", 300}, {"png", 200},
                {"png", 150}, {"webp", 300}, {"webp", 200}, {"webp", 150}};
    for (const auto &run : runs) {
        SCOPED_TRACE(std::string(run.format) + " " + std::to_string(run.dpi));
        QTemporaryDir out;
        choose(combo("cmb_format"), QString::fromLatin1(run.format));
        choose(combo("cmb_dpi"), run.dpi);
        dlg->setResult(QDialog::Rejected);
        prompts.files.push_back({out.path()});
        press(kPages, "btn_run");
        ASSERT_TRUE(wait_run());
        ASSERT_EQ(dlg->result(), QDialog::Accepted);
        const QString ext = QString::fromLatin1(run.format);
        EXPECT_EQ(testutil::list_dir(out.path()),
                  (QStringList{"A_Trang_001." + ext, "A_Trang_002." + ext, "B_Trang_003." + ext}));
        const int wide = 144 * run.dpi / 72, narrow = 72 * run.dpi / 72;
        const cv::Mat first = image_codec::read_bgr(QDir(out.path()).filePath("A_Trang_001." + ext));
        EXPECT_EQ(first.cols, wide);
        EXPECT_EQ(first.rows, narrow);
        const cv::Mat turned = image_codec::read_bgr(QDir(out.path()).filePath("B_Trang_003." + ext));
        EXPECT_EQ(turned.cols, narrow);   // the page as shown
        EXPECT_EQ(turned.rows, wide);
        EXPECT_EQ(prompts.opened_paths.last(), out.path());   // "open the folder" is on by default
        EXPECT_TRUE(toasts(host).contains(
            QStringLiteral("🎉 Đã trích xuất 3 trang PDF thành ảnh %1 DPI thành công!").arg(run.dpi)));
    }
    EXPECT_EQ(prompts.file_requests[1].caption, "Chọn thư mục xuất danh sách ảnh");
    EXPECT_EQ(prompts.file_requests[1].kind, prompts::FileDialogKind::Directory);

    // The same pages again into one folder, with a crop: earlier images stay, new ones take "_001".
    QTemporaryDir out;
    combo("cmb_format")->setCurrentIndex(0);
    combo("cmb_dpi")->setCurrentIndex(0);
    prompts.files.push_back({out.path()});
    press(kPages, "btn_run");
    ASSERT_TRUE(wait_run());
    const QByteArray before = testutil::read_file(QDir(out.path()).filePath("A_Trang_001.jpg"));
    table_of(kPages)->selectRow(0);
    crop_next(QRectF(0, 0, 0.5, 1));
    press(kPages, "btn_crop");
    prompts.files.push_back({out.path()});
    press(kPages, "btn_run");
    ASSERT_TRUE(wait_run());
    EXPECT_EQ(testutil::list_dir(out.path()),
              (QStringList{"A_Trang_001.jpg", "A_Trang_001_001.jpg", "A_Trang_002.jpg", "A_Trang_002_001.jpg",
                           "B_Trang_003.jpg", "B_Trang_003_001.jpg"}));
    EXPECT_EQ(testutil::read_file(QDir(out.path()).filePath("A_Trang_001.jpg")), before);
    // The crop keeps its own size, cut from 200 dpi (400 x 200): its left half.
    const cv::Mat cropped = image_codec::read_bgr(QDir(out.path()).filePath("A_Trang_001_001.jpg"));
    EXPECT_EQ(cropped.cols, 200);
    EXPECT_EQ(cropped.rows, 200);
}

TEST_F(PagesFixture, AFailedOrStoppedRunKeepsWhatItWroteAndTheList)
{
    add_pdfs();
    QTemporaryDir out;
    QFile::remove(b);   // B's page fails when its turn comes
    prompts.files.push_back({out.path()});
    press(kPages, "btn_run");
    ASSERT_TRUE(wait_run());
    ASSERT_EQ(prompts.messages.size(), 1);
    EXPECT_EQ(prompts.messages[0].title, "Lỗi trích xuất");
    EXPECT_TRUE(prompts.messages[0].text.startsWith("Không thể trích xuất trang PDF thành ảnh:\n"));
    EXPECT_EQ(testutil::list_dir(out.path()), (QStringList{"A_Trang_001.jpg", "A_Trang_002.jpg"}));
    EXPECT_EQ(entries(kPages).size(), 3u);
    EXPECT_EQ(dlg->result(), QDialog::Rejected);

    // Many pages stopped at once: what was written stays, whole; no partial file.
    press(kPages, "btn_clear");
    prompts.files.push_back(QStringList(100, a));   // 200 pages
    press(kPages, "btn_add");
    ASSERT_EQ(entries(kPages).size(), 200u);
    choose(combo("cmb_format"), "png");   // enough work for the stop to land
    QTemporaryDir many;
    prompts.files.push_back({many.path()});
    press(kPages, "btn_run");
    stop_run();
    ASSERT_TRUE(wait_run());
    const QStringList written = testutil::list_dir(many.path());
    EXPECT_GE(written.size(), 1);
    EXPECT_LT(written.size(), 200);
    for (const QString &name : written)
        EXPECT_FALSE(image_codec::read_bgr(QDir(many.path()).filePath(name)).empty()) << name.toStdString();
    EXPECT_EQ(toasts(*dlg).last(),
              QStringLiteral("⛔ Đã dừng trích xuất: %1 ảnh đã ghi vẫn còn trong thư mục.").arg(written.size()));
    EXPECT_EQ(dlg->result(), QDialog::Rejected);
}

}  // namespace
