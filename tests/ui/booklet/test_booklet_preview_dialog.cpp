// The booklet dialog: its presets, the two previews and how they follow the
// options, turns and navigation, the input and output places, the guide.
#include "base/temp_names.h"
#include "pdf/output_paths.h"
#include "support/booklet_fixtures.h"
#include "support/damaged_fixtures.h"
#include "support_gui/booklet_dialog_fixture.h"
#include "support_gui/text_clipping.h"
#include "ui/booklet/booklet_preview_dialog.h"
#include "ui/booklet/scaled_preview_label.h"
#include "ui/booklet/scanner_setup_guide_dialog.h"
#include "ui/booklet/split_worker.h"
#include "ui/services/exception_hook.h"
#include "ui/services/log_console.h"
#include "ui/services/theme.h"
#include "widgets/elided_label.h"
#include "widgets/page_picture.h"
#include "widgets/widget_style.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFileInfo>
#include <QFontDatabase>
#include <QGlyphRun>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSettings>
#include <QTextBlock>
#include <QTextBrowser>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextLayout>
#include <QTimer>

#include <functional>

using namespace guitest;

namespace {

// The corner of a picture that holds the dark mark: "top-left", "top-right",
// "bottom-right", "bottom-left", or "none" when no single corner is dark.
QString marked_corner(const QImage &image)
{
    // The conversion to RGB32 means pixel() always returns an opaque QRgb for qGray, whatever
    // format the rendered or preview image came in.
    const QImage picture = image.convertToFormat(QImage::Format_RGB32);
    // Each corner is sampled as a square 15% of the shorter edge, so a 400 x 600 page gives
    // 60-pixel squares. An image under 7 px on its short side gives side 0, a 0/0 mean (NaN) that
    // passes neither threshold, and so "none".
    const int side = std::min(picture.width(), picture.height()) * 15 / 100;
    // The lambda averages qGray over the side x side square whose top-left pixel is (x0, y0).
    const auto mean_grey = [&](int x0, int y0) {
        double sum = 0;
        for (int y = y0; y < y0 + side; ++y)
            for (int x = x0; x < x0 + side; ++x)
                sum += qGray(picture.pixel(x, y));
        return sum / (side * side);
    };
    // These are the origins of the far squares, so each far square ends flush with the right or
    // bottom edge.
    const int right = picture.width() - side, bottom = picture.height() - side;
    // The result does not depend on this order: two dark corners, or any grey one, give "none"
    // wherever they come in the list.
    const std::vector<std::pair<QString, double>> corners = {{"top-left", mean_grey(0, 0)},
                                                             {"top-right", mean_grey(right, 0)},
                                                             {"bottom-right", mean_grey(right, bottom)},
                                                             {"bottom-left", mean_grey(0, bottom)}};
    // This holds the one corner found dark so far; it stays empty while every corner reads as
    // paper.
    QString dark;
    for (const auto &[name, grey] : corners) {
        // Under 200 counts as the mark. From 200 up to 245 is too unclear to call, and fails the
        // whole picture. At 245 and above the corner is blank paper. A smeared or half-covered
        // mark therefore cannot pass as a corner.
        if (grey < 200) {
            // A second dark corner means the mark is not in one place, so no single corner can be
            // named.
            if (!dark.isEmpty())
                return QStringLiteral("none");
            dark = name;
        } else if (grey < 245) {
            return QStringLiteral("none");
        }
    }
    // All four corners light means no mark was found.
    return dark.isEmpty() ? QStringLiteral("none") : dark;
}

// A case of the marked scan: its cut, the turn buttons pressed, and the corner
// the mark must end in.
struct TurnCase {
    // This is shown through SCOPED_TRACE so a failure names its case.
    const char *name;
    // This is passed to write_marked_scan: true writes a portrait scan cut top/bottom, false a
    // landscape one cut left/right.
    bool top_bottom;
    // These are object names of turn buttons, clicked in the listed order before anything is
    // checked.
    std::vector<const char *> presses;
    // This is the value marked_corner must return for the scan preview, the result preview and the
    // saved page.
    QString corner;
};

// The fixture adds helpers on top of BookletDialogTest, whose input, dir, prompts and child<>
// lookups every test below uses.
class BookletDialog : public BookletDialogTest {
protected:
    // This reads the label's orig_pixmap rather than grabbing the widget, and converts it to RGB32
    // so pixelColor and marked_corner see one fixed format.
    static QImage shown(const ScaledPreviewLabel *label) { return label->orig_pixmap.toImage().convertToFormat(QImage::Format_RGB32); }
    // This selects by item data, not by shown text. A value with no entry gives findData -1, and
    // setCurrentIndex(-1) leaves the combo with no selection.
    static void choose(QComboBox *combo, const QString &value) { combo->setCurrentIndex(combo->findData(value)); }
    // One scan as the input, its first half (the booklet's last page) marked in the scan's top-left corner.
    void write_marked_scan(bool top_bottom)
    {
        // The layout is handed to make_scans_pdf as a one-element list, giving a file of exactly
        // one scan.
        testutil::ScanLayout scan;
        scan.top_bottom = top_bottom;
        // Portrait 400 x 600 for a top/bottom cut gives two 400 x 300 halves; landscape 600 x 400
        // for a left/right cut gives two 300 x 400 halves.
        scan.width = top_bottom ? 400 : 600;
        scan.height = top_bottom ? 600 : 400;
        // The first half carries "PAGE 2", the booklet's last page of two, so with the cover off
        // it lands on result page 2.
        scan.first = {"PAGE 2", 0};
        scan.second = {"PAGE 1", 0};
        // This overwrites the shared input file, so a dialog opened after it sees one scan. That
        // is why the turn tests expect "2 / 2" and the cover tests "1 / 1".
        testutil::write_file(input, testutil::make_scans_pdf({scan}));
    }
    // "🚀 LƯU TOÀN BỘ" into name; the saved file, opened (none when the save did not end).
    static void press(BookletPreviewDialog &dlg, const std::vector<const char *> &buttons)
    {
        // Clicks go in order, and an empty list leaves the dialog unturned.
        for (const char *button : buttons)
            child<QPushButton>(dlg, button)->click();
    }

    // Saves the whole result as `name` and checks the marked corner of its
    // page `index` of `pages`.
    void expect_saved_corner(BookletPreviewDialog &dlg, const QString &name, int pages, int index, const QString &corner)
    {
        // The path is queued before the click, so the file prompt the save raises is answered with
        // it.
        prompts.files.push_back({dir.filePath(name)});
        child<QPushButton>(dlg, "btn_execute")->click();
        // The save runs through the worker. The wait needs both the run to be over and the dialog
        // accepted, and the stream message shows if neither comes in time.
        ASSERT_TRUE(wait_until([&] { return !BookletDialogProbe::running(dlg) && dlg.result() == QDialog::Accepted; }))
            << "the save did not end";
        // This opens the path the dialog put in txt_output rather than name, since the dialog can
        // reshape a chosen name (as "ketqua" becomes "ketqua_001.pdf" below).
        const mu::Document doc = mu::Document::open(child<QLineEdit>(dlg, "txt_output")->text().toStdString());
        // A file that did not open counts as 0 pages, so the assert fails with a count instead of
        // reading pages of a closed document.
        ASSERT_EQ(doc.is_open() ? doc.page_count() : 0, pages);
        // The saved page is rendered at 72 dpi; only which corner is dark matters, not the size.
        EXPECT_EQ(marked_corner(render_page_image(doc, index, 72)), corner) << "saved page";
    }
};

}  // namespace

TEST_F(BookletDialog, PresetsAndTheirDefaults)
{
    // Opened with only a path, the dialog takes its default preset on the fixture's four
    // top/bottom scans.
    BookletPreviewDialog booklet(input);
    EXPECT_EQ(booklet.windowTitle(), "📖 Cắt & Ghép Chỉ Định");
    EXPECT_EQ(child<QLabel>(booklet, "lbl_title")->text(), "📖 CẮT & GHÉP CHỈ ĐỊNH");
    EXPECT_EQ(child<ElidedLabel>(booklet, "lbl_file_info")->full_text(),
              "File scan gốc: scan.pdf (4 trang scan 2 mặt - Nhận diện: Dạng Dọc (Top/Bottom))");
    EXPECT_TRUE(child<QCheckBox>(booklet, "chk_keep_first")->isChecked());
    EXPECT_EQ(child<QComboBox>(booklet, "cmb_split_mode")->currentData().toString(), "auto");
    EXPECT_EQ(child<QComboBox>(booklet, "cmb_half_order")->currentData().toString(), "left_first");
    EXPECT_EQ(child<QComboBox>(booklet, "cmb_output_mode")->currentData().toString(), "paired_spreads");
    EXPECT_TRUE(child<QCheckBox>(booklet, "chk_auto_rotate")->isChecked());
    EXPECT_FALSE(child<QCheckBox>(booklet, "chk_auto_open")->isChecked());
    EXPECT_FALSE(child<QCheckBox>(booklet, "chk_overwrite")->isChecked());
    EXPECT_EQ(child<QLineEdit>(booklet, "txt_output")->text(), input);   // a PDF's default output is its own path
    EXPECT_EQ(child<QLabel>(booklet, "lbl_rotation")->text(), "Xoay: 0°");
    EXPECT_EQ(child<QLabel>(booklet, "lbl_scan_info")->text(), "Trang scan 1 / 4 (TỜ BÌA ĐẦU TIÊN - GIỮ NGUYÊN)");
    EXPECT_EQ(child<QLabel>(booklet, "lbl_result_info")->text(), "Trang kết quả 1 / 4");
    EXPECT_EQ(child<QLabel>(booklet, "lbl_result_detail")->text(), "✅ Trang kết quả 1: Giống 100% với File PDF xuất ra");
    EXPECT_FALSE(child<QPushButton>(booklet, "btn_prev_scan")->isEnabled());
    EXPECT_TRUE(child<QPushButton>(booklet, "btn_next_scan")->isEnabled());
    // With the cover kept on a top/bottom booklet, the cover is set to turn a quarter
    // counterclockwise.
    EXPECT_EQ(booklet.build_processing_options().cover_rotation_mode,
              booklet::CoverRotationMode::Rotate90Counterclockwise);
    // With the cover kept, the first spread pairs pages 1 and 8 and the rest run in sheet order:
    // four spreads from four scans of eight pages.
    EXPECT_EQ(expected_labels(booklet), (Labels{{1, 8}, {2, 3}, {4, 5}, {6, 7}}));

    // The A3 title selects the second preset. It starts with the cover off, which also drops the
    // cover note from the scan label below.
    BookletPreviewDialog a3(input, nullptr, false, QStringLiteral("📰 Ghép Hồ Sơ A3"));
    EXPECT_EQ(a3.windowTitle(), "📰 Ghép Hồ Sơ A3");
    EXPECT_EQ(child<QLabel>(a3, "lbl_title")->text(), "📰 GHÉP HỒ SƠ A3");
    EXPECT_FALSE(child<QCheckBox>(a3, "chk_keep_first")->isChecked());
    EXPECT_EQ(child<QLabel>(a3, "lbl_scan_info")->text(), "Trang scan 1 / 4");
    EXPECT_EQ(child<QLabel>(a3, "lbl_result_info")->text(), "Trang kết quả 1 / 4");
    // Without the cover rule the eight pages simply pair in order.
    EXPECT_EQ(expected_labels(a3), (Labels{{1, 2}, {3, 4}, {5, 6}, {7, 8}}));
}

TEST_F(BookletDialog, ResultPreviewShowsTheEnginesPage)
{
    BookletPreviewDialog dlg(input);
    // Each step is one user action and the page and page count it must leave the result side on.
    struct Step {
        const char *name;
        std::function<void()> act;
        int page;    // from 0
        int pages;
    };
    // The steps run in sequence on one dialog, each starting from the state the previous step
    // left.
    const std::vector<Step> steps = {
        {"next", [&] { child<QPushButton>(dlg, "btn_next_result")->click(); }, 1, 4},
        {"next again", [&] { child<QPushButton>(dlg, "btn_next_result")->click(); }, 2, 4},
        {"single pages start again at 1", [&] { choose(child<QComboBox>(dlg, "cmb_output_mode"), "single_pages"); }, 0, 7},
        {"forward three", [&] { for (int i = 0; i < 3; ++i) child<QPushButton>(dlg, "btn_next_result")->click(); }, 3, 7},
        {"a turn keeps the page", [&] { child<QPushButton>(dlg, "btn_rotate_right")->click(); }, 3, 7},
        {"a scan move keeps it too", [&] { child<QPushButton>(dlg, "btn_next_scan")->click(); }, 3, 7},
        {"cover off starts again", [&] { child<QCheckBox>(dlg, "chk_keep_first")->setChecked(false); }, 0, 8},
        {"last page", [&] { for (int i = 0; i < 9; ++i) child<QPushButton>(dlg, "btn_next_result")->click(); }, 7, 8},
        {"paired output limits the page", [&] {
             choose(child<QComboBox>(dlg, "cmb_output_mode"), "paired_spreads");
             // The probe forces an out-of-range page, 9. The refresh must clamp it to the last of
             // the four spreads, index 3.
             BookletDialogProbe::set_result_page(dlg, 9);
             dlg.update_previews();
         }, 3, 4},
        {"back", [&] { child<QPushButton>(dlg, "btn_prev_result")->click(); }, 2, 4},
    };
    for (const Step &s : steps) {
        SCOPED_TRACE(s.name);
        s.act();
        EXPECT_EQ(BookletDialogProbe::result_page(dlg), s.page);
        // The label counts from 1 while the probe counts from 0.
        EXPECT_EQ(child<QLabel>(dlg, "lbl_result_info")->text(), QStringLiteral("Trang kết quả %1 / %2").arg(s.page + 1).arg(s.pages));
        // Previous is live only off the first page and next only off the last, which also bounds
        // the clicks above.
        EXPECT_EQ(child<QPushButton>(dlg, "btn_prev_result")->isEnabled(), s.page > 0);
        EXPECT_EQ(child<QPushButton>(dlg, "btn_next_result")->isEnabled(), s.page < s.pages - 1);
        // The preview must be exactly the picture the engine gives for that page, not a drawing of
        // its own.
        EXPECT_TRUE(shown(child<ScaledPreviewLabel>(dlg, "lbl_result_preview")) == expected_result_picture(dlg, s.page));
    }
    // The single right turn among the steps makes the engine's post rotation counterclockwise.
    EXPECT_EQ(dlg.build_processing_options().post_rotation_mode, booklet::PostRotationMode::Counterclockwise);
}

TEST_F(BookletDialog, ScanPreviewDrawsTheCutOnTheTurnedScan)
{
    BookletPreviewDialog dlg(input);
    // Green is the whole-cover frame and red the drawn cut line.
    const QColor green(34, 197, 94), red(239, 68, 68);
    QImage scan = shown(child<ScaledPreviewLabel>(dlg, "lbl_scan_preview"));
    ASSERT_GT(scan.width(), scan.height());   // the cover of a top/bottom cut, turned as the engine turns it
    // Two pixels in from the left edge lies on the cover's frame.
    EXPECT_EQ(scan.pixelColor(2, scan.height() / 3), green);   // the cover's frame, no cut
    // The cover is kept whole, so no red cut crosses its middle.
    EXPECT_NE(scan.pixelColor(scan.width() / 3, scan.height() / 2), red);

    // With the cover off, the first scan is cut like the rest, and the red line shows across its
    // middle.
    child<QCheckBox>(dlg, "chk_keep_first")->setChecked(false);
    scan = shown(child<ScaledPreviewLabel>(dlg, "lbl_scan_preview"));
    EXPECT_EQ(scan.pixelColor(scan.width() / 3, scan.height() / 2), red);
    EXPECT_EQ(child<QLabel>(dlg, "lbl_scan_detail")->text(), "📍 Đường cắt màu đỏ ngang ở giữa (Top/Bottom) chia đôi tờ scan 1");

    // A quarter turn: the picture turns, and the same cut now runs down the middle.
    child<QPushButton>(dlg, "btn_rotate_right")->click();
    scan = shown(child<ScaledPreviewLabel>(dlg, "lbl_scan_preview"));
    // After the quarter turn the preview is still wider than tall, and the cut line now crosses
    // its horizontal middle.
    ASSERT_GT(scan.width(), scan.height());
    EXPECT_EQ(scan.pixelColor(scan.width() / 2, scan.height() / 3), red);
    EXPECT_EQ(child<QLabel>(dlg, "lbl_scan_detail")->text(), "📍 Đường cắt màu đỏ dọc ở giữa (Left/Right) chia đôi tờ scan 1");
    EXPECT_EQ(child<QLabel>(dlg, "lbl_rotation")->text(), "Xoay: 90°");

    // From 90°, two left turns go to 0° and then wrap to 270°.
    child<QPushButton>(dlg, "btn_rotate_left")->click();
    child<QPushButton>(dlg, "btn_rotate_left")->click();
    EXPECT_EQ(child<QLabel>(dlg, "lbl_rotation")->text(), "Xoay: 270°");
    // 270° maps to a clockwise post rotation, the reverse of the single right turn.
    EXPECT_EQ(dlg.build_processing_options().post_rotation_mode, booklet::PostRotationMode::Clockwise);
    child<QPushButton>(dlg, "btn_rotate_reset")->click();
    EXPECT_EQ(child<QLabel>(dlg, "lbl_rotation")->text(), "Xoay: 0°");
    // Back at 0° the mode is Auto again.
    EXPECT_EQ(dlg.build_processing_options().post_rotation_mode, booklet::PostRotationMode::Auto);

    // Scan 2 is a back side, and with ADF on it carries the 180° note.
    child<QPushButton>(dlg, "btn_next_scan")->click();
    EXPECT_EQ(child<QLabel>(dlg, "lbl_scan_info")->text(), "Trang scan 2 / 4 (Tự xoay 180° mặt sau ADF)");
    // Turning ADF off drops the note straight away, with no navigation needed.
    child<QCheckBox>(dlg, "chk_auto_rotate")->setChecked(false);
    EXPECT_EQ(child<QLabel>(dlg, "lbl_scan_info")->text(), "Trang scan 2 / 4");
    // Five clicks from index 1 stop at the last scan, index 3, where next is disabled.
    for (int i = 0; i < 5; ++i)
        child<QPushButton>(dlg, "btn_next_scan")->click();
    EXPECT_EQ(BookletDialogProbe::scan_index(dlg), 3);
    EXPECT_FALSE(child<QPushButton>(dlg, "btn_next_scan")->isEnabled());
}

// One scan whose first half carries a mark in the scan's top-left corner: after
// a turn the mark sits in the same corner of the scan preview, of that half's
// result page and of the saved page.
TEST_F(BookletDialog, ATurnTurnsTheScanTheResultAndTheSavedPageAlike)
{
    // A right turn moves the top-left mark to top-right, a left turn to bottom-left and a half
    // turn to the opposite corner. Top/bottom scans are tried with quarter turns only.
    const std::vector<TurnCase> cases = {
        {"left/right, no turn", false, {}, "top-left"},
        {"left/right, right", false, {"btn_rotate_right"}, "top-right"},
        {"left/right, left", false, {"btn_rotate_left"}, "bottom-left"},
        {"left/right, half", false, {"btn_rotate_180"}, "bottom-right"},
        {"top/bottom, right", true, {"btn_rotate_right"}, "top-right"},
        {"top/bottom, left", true, {"btn_rotate_left"}, "bottom-left"},
    };
    // Each save gets a numbered name, so no case writes over an earlier one's file.
    int saves = 0;
    for (const TurnCase &c : cases) {
        SCOPED_TRACE(c.name);
        // Each case writes its own one-scan input before its dialog opens.
        write_marked_scan(c.top_bottom);

        BookletPreviewDialog dlg(input);
        // Cover and ADF turns are switched off so the user's turn is the only one acting, and
        // single pages give each half its own result page.
        child<QCheckBox>(dlg, "chk_keep_first")->setChecked(false);
        child<QCheckBox>(dlg, "chk_auto_rotate")->setChecked(false);
        choose(child<QComboBox>(dlg, "cmb_output_mode"), "single_pages");
        press(dlg, c.presses);
        // This moves to result page 2, the marked first half.
        child<QPushButton>(dlg, "btn_next_result")->click();
        ASSERT_EQ(child<QLabel>(dlg, "lbl_result_info")->text(), "Trang kết quả 2 / 2");

        EXPECT_EQ(marked_corner(shown(child<ScaledPreviewLabel>(dlg, "lbl_scan_preview"))), c.corner) << "scan preview";
        EXPECT_EQ(marked_corner(shown(child<ScaledPreviewLabel>(dlg, "lbl_result_preview"))), c.corner) << "result preview";

        expect_saved_corner(dlg, QStringLiteral("saved_%1.pdf").arg(++saves), 2, 1, c.corner);
    }
}

// The cover kept whole: the scan preview shows it as the engine turns it (the
// cover's own turn, not the user's), as result page 1 and the saved page 1 do.
TEST_F(BookletDialog, TheCoverShowsInTheScanPreviewAsTheOutputHasIt)
{
    // The cover ignores the user's turn: a left/right cover keeps its mark top-left under a left
    // or half turn, and a top/bottom cover always shows it top-right.
    const std::vector<TurnCase> cases = {
        {"left/right, left", false, {"btn_rotate_left"}, "top-left"},
        {"left/right, half", false, {"btn_rotate_180"}, "top-left"},
        {"top/bottom, no turn", true, {}, "top-right"},   // the cover of a top/bottom cut turns a quarter right
        {"top/bottom, left", true, {"btn_rotate_left"}, "top-right"},
    };
    // The green frame of the cover left out.
    const auto inside_frame = [](const QImage &image) { return image.copy(image.rect().adjusted(8, 8, -8, -8)); };
    // This counter numbers the saved files, as in the test above.
    int saves = 0;
    for (const TurnCase &c : cases) {
        SCOPED_TRACE(c.name);
        write_marked_scan(c.top_bottom);

        BookletPreviewDialog dlg(input);
        // The default preset keeps the cover, so the single scan is shown whole.
        ASSERT_TRUE(child<QCheckBox>(dlg, "chk_keep_first")->isChecked());
        press(dlg, c.presses);
        // One scan with the cover kept gives one scan and one result page.
        ASSERT_EQ(child<QLabel>(dlg, "lbl_scan_info")->text(), "Trang scan 1 / 1 (TỜ BÌA ĐẦU TIÊN - GIỮ NGUYÊN)");
        ASSERT_EQ(child<QLabel>(dlg, "lbl_result_info")->text(), "Trang kết quả 1 / 1");

        const QImage scan_shown = shown(child<ScaledPreviewLabel>(dlg, "lbl_scan_preview"));
        const QImage result_shown = shown(child<ScaledPreviewLabel>(dlg, "lbl_result_preview"));
        // Untrimmed, the frame's green (qGray about 125, under 200) would read dark in every
        // corner and make marked_corner return "none". Trimming 8 px a side leaves only the mark.
        EXPECT_EQ(marked_corner(inside_frame(scan_shown)), c.corner) << "scan preview";
        EXPECT_EQ(marked_corner(result_shown), c.corner) << "result preview";
        // The scan preview and the result page must agree in orientation as well as corner.
        EXPECT_EQ(scan_shown.width() > scan_shown.height(), result_shown.width() > result_shown.height());

        // The result holds one page, checked at index 0.
        expect_saved_corner(dlg, QStringLiteral("cover_%1.pdf").arg(++saves), 1, 0, c.corner);
    }
}

// The back side's label follows the engine: scans cut left/right are not
// turned against each other, so none is said to be.
TEST_F(BookletDialog, TheBackSideLabelSaysWhatTheEngineDoes)
{
    struct Case {
        const char *name;
        bool top_bottom;       // the booklet's scans
        const char *split;     // the cut chosen
        bool adf;
        QString info;          // of scan 2
    };
    // The note follows the cut in use, not the scans' shape. Portrait scans forced to left/right
    // get none, and landscape scans forced to top/bottom get it. With ADF off there is never a
    // note.
    const std::vector<Case> cases = {
        {"top/bottom, auto", true, "auto", true, "Trang scan 2 / 4 (Tự xoay 180° mặt sau ADF)"},
        {"top/bottom, ADF off", true, "auto", false, "Trang scan 2 / 4"},
        {"left/right, auto", false, "auto", true, "Trang scan 2 / 4"},
        {"left/right scans told left/right", false, "left_right", true, "Trang scan 2 / 4"},
        {"portrait scans told left/right", true, "left_right", true, "Trang scan 2 / 4"},
        {"landscape scans told top/bottom", false, "top_bottom", true, "Trang scan 2 / 4 (Tự xoay 180° mặt sau ADF)"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Each case rewrites the input with four scans of the given shape before its dialog opens.
        make_input(4, c.top_bottom);
        BookletPreviewDialog dlg(input);
        choose(child<QComboBox>(dlg, "cmb_split_mode"), c.split);
        child<QCheckBox>(dlg, "chk_auto_rotate")->setChecked(c.adf);
        // Scan 2 is the first back side, where the note would show.
        child<QPushButton>(dlg, "btn_next_scan")->click();
        EXPECT_EQ(child<QLabel>(dlg, "lbl_scan_info")->text(), c.info);
    }
}

TEST_F(BookletDialog, OutputPlaceAndOverwrite)
{
    // Clearing the remembered folder makes the prompt start at the input, not at a folder an
    // earlier test left.
    LAST_SAVE_DIR.reset();
    BookletPreviewDialog dlg(input);
    // The answer has no extension; the dialog turns it into "ketqua_001.pdf" in the same folder.
    prompts.files.push_back({dir.filePath("ketqua")});
    child<QPushButton>(dlg, "btn_browse_output")->click();
    ASSERT_EQ(prompts.file_requests.size(), 1);
    EXPECT_EQ(prompts.file_requests[0].caption, "Chọn vị trí lưu file PDF kết quả");
    EXPECT_EQ(prompts.file_requests[0].directory, input);
    EXPECT_EQ(child<QLineEdit>(dlg, "txt_output")->text(), dir.filePath("ketqua_001.pdf"));
    // The chosen folder is remembered for the next save prompt.
    EXPECT_EQ(LAST_SAVE_DIR, dir.path());

    // Overwrite forces the output back to the input and locks both the field and the browse
    // button.
    child<QCheckBox>(dlg, "chk_overwrite")->setChecked(true);
    EXPECT_EQ(child<QLineEdit>(dlg, "txt_output")->text(), input);
    EXPECT_FALSE(child<QLineEdit>(dlg, "txt_output")->isEnabled());
    EXPECT_FALSE(child<QPushButton>(dlg, "btn_browse_output")->isEnabled());
    child<QCheckBox>(dlg, "chk_overwrite")->setChecked(false);
    // Unchecking it puts back the dialog's default output and unlocks browse.
    EXPECT_EQ(child<QLineEdit>(dlg, "txt_output")->text(), BookletDialogProbe::default_output(dlg));
    EXPECT_TRUE(child<QPushButton>(dlg, "btn_browse_output")->isEnabled());
    // Reset again so later tests do not inherit this folder.
    LAST_SAVE_DIR.reset();
}

TEST_F(BookletDialog, BadInputsAndAnotherFile)
{
    {
        // The fixture's prompts record message boxes instead of showing them, so the constructor's
        // complaint can be read back.
        BookletPreviewDialog missing(dir.filePath("none.pdf"));
        ASSERT_EQ(prompts.messages.size(), 1);
        EXPECT_EQ(prompts.messages[0].title, "Lỗi đọc PDF");
        EXPECT_EQ(prompts.messages[0].text, "Vui lòng chọn 1 file PDF hợp lệ để thao tác:\n'" + dir.filePath("none.pdf") + "'");
        // A missing file leaves the result preview with no picture.
        EXPECT_TRUE(child<ScaledPreviewLabel>(missing, "lbl_result_preview")->orig_pixmap.isNull());
    }
    const QString broken = dir.filePath("broken.pdf");
    testutil::write_file(broken, std::string("not a pdf"));
    BookletPreviewDialog dlg(broken);
    ASSERT_EQ(prompts.messages.size(), 2);
    EXPECT_EQ(prompts.messages[1].icon, QMessageBox::Critical);
    // Only the prefix is fixed; the rest is the engine's own error text.
    EXPECT_TRUE(prompts.messages[1].text.startsWith("Không thể đọc file PDF:\n")) << prompts.messages[1].text.toStdString();
    EXPECT_TRUE(child<ScaledPreviewLabel>(dlg, "lbl_scan_preview")->orig_pixmap.isNull());

    // Another file: loaded, named in the header, previews from its first page.
    make_input(2, false);
    prompts.files.push_back({input});
    child<QPushButton>(dlg, "btn_choose_file")->click();
    EXPECT_EQ(prompts.file_requests.back().caption, "Chọn file PDF scan (gỡ ghim)");
    // The file prompt opens in the folder of the current, broken input.
    EXPECT_EQ(prompts.file_requests.back().directory, dir.path());
    EXPECT_EQ(dlg.input_path(), input);
    EXPECT_EQ(child<QLineEdit>(dlg, "txt_output")->text(), input);
    EXPECT_EQ(child<ElidedLabel>(dlg, "lbl_file_info")->full_text(),
              "File scan gốc: scan.pdf (2 trang scan 2 mặt - Nhận diện: Dạng Ngang (Left/Right))");
    EXPECT_EQ(child<QLabel>(dlg, "lbl_result_info")->text(), "Trang kết quả 1 / 2");
    // With the cover kept on two scans, the cover spread pairs pages 4 and 1, then 2 and 3.
    EXPECT_EQ(expected_labels(dlg), (Labels{{4, 1}, {2, 3}}));

    // An input that breaks between refreshes: the result side says so, the controls stay live.
    testutil::write_file(input, std::string("gone"));
    child<QCheckBox>(dlg, "chk_auto_rotate")->setChecked(false);
    EXPECT_EQ(child<QLabel>(dlg, "lbl_result_info")->text(), "Lỗi xem trước");
    // The failure shows on the result side as the engine's message.
    EXPECT_EQ(child<QLabel>(dlg, "lbl_result_detail")->text(), "Lỗi engine: Cannot open the input PDF; it may be corrupt.");
    make_input(2, false);
    // Once the file is whole again, the next option change brings the preview back.
    child<QCheckBox>(dlg, "chk_auto_rotate")->setChecked(true);
    EXPECT_EQ(child<QLabel>(dlg, "lbl_result_info")->text(), "Trang kết quả 1 / 2");
}

// An input that cannot be read: both previews and the header say so, nothing
// of an earlier input stays on show, and what needs the input is disabled
// until a readable file is chosen.
TEST_F(BookletDialog, AnUnreadableInputIsToldAndCannotBeSaved)
{
    const QString broken = dir.filePath("broken.pdf");
    testutil::write_file(broken, std::string("not a pdf"));
    const QString good = input;
    struct Case {
        const char *name;
        QString opened;   // the dialog's input
        QString chosen;   // then chosen with "📂 Chọn File PDF Khác...", when given
        QString message;
    };
    // The cases are a missing path, a non-PDF at open, and a non-PDF chosen after a good file was
    // shown.
    const std::vector<Case> cases = {
        {"missing", dir.filePath("none.pdf"), {},
         "Vui lòng chọn 1 file PDF hợp lệ để thao tác:\n'" + dir.filePath("none.pdf") + "'"},
        {"not a PDF", broken, {}, "Không thể đọc file PDF:\nCannot open the input PDF; it may be corrupt."},
        {"not a PDF after a good one", good, broken,
         "Không thể đọc file PDF:\nCannot open the input PDF; it may be corrupt."},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        BookletPreviewDialog dlg(c.opened);
        if (!c.chosen.isEmpty()) {
            // The good file must be previewed first, so the checks below prove the old picture was
            // cleared.
            ASSERT_FALSE(child<ScaledPreviewLabel>(dlg, "lbl_scan_preview")->orig_pixmap.isNull());
            prompts.files.push_back({c.chosen});
            child<QPushButton>(dlg, "btn_choose_file")->click();
        }
        ASSERT_FALSE(prompts.messages.isEmpty());
        EXPECT_EQ(prompts.messages.back().text, c.message);
        // The same checks run before and after an option change.
        const auto expect_told = [&] {
            EXPECT_EQ(child<ElidedLabel>(dlg, "lbl_file_info")->full_text(),
                      QStringLiteral("File scan gốc: %1 (❌ Lỗi đọc PDF)").arg(QFileInfo(dlg.input_path()).fileName()));
            // Both previews drop their picture and show the error text instead.
            for (ScaledPreviewLabel *picture : {child<ScaledPreviewLabel>(dlg, "lbl_scan_preview"), child<ScaledPreviewLabel>(dlg, "lbl_result_preview")}) {
                EXPECT_TRUE(picture->orig_pixmap.isNull()) << picture->objectName().toStdString();
                EXPECT_EQ(picture->text(), c.message) << picture->objectName().toStdString();
            }
            EXPECT_EQ(child<QLabel>(dlg, "lbl_scan_info")->text(), "Lỗi đọc PDF");
            EXPECT_EQ(child<QLabel>(dlg, "lbl_result_info")->text(), "Lỗi đọc PDF");
            // Navigation and both save buttons stay off, while choosing another file and closing
            // stay on.
            for (QPushButton *button : {child<QPushButton>(dlg, "btn_prev_scan"), child<QPushButton>(dlg, "btn_next_scan"), child<QPushButton>(dlg, "btn_prev_result"), child<QPushButton>(dlg, "btn_next_result"),
                                        child<QPushButton>(dlg, "btn_execute"), child<QPushButton>(dlg, "btn_execute_selected")})
                EXPECT_FALSE(button->isEnabled()) << button->objectName().toStdString();
            EXPECT_TRUE(child<QPushButton>(dlg, "btn_choose_file")->isEnabled());
            EXPECT_TRUE(child<QPushButton>(dlg, "btn_close")->isEnabled());
        };
        expect_told();
        // An option change must not bring back previews of the unreadable input.
        child<QCheckBox>(dlg, "chk_keep_first")->setChecked(false);   // an option change brings nothing back
        expect_told();

        // A readable file gives everything back.
        prompts.files.push_back({good});
        child<QPushButton>(dlg, "btn_choose_file")->click();
        EXPECT_EQ(child<ElidedLabel>(dlg, "lbl_file_info")->full_text(),
                  "File scan gốc: scan.pdf (4 trang scan 2 mặt - Nhận diện: Dạng Dọc (Top/Bottom))");
        EXPECT_EQ(child<QLabel>(dlg, "lbl_result_info")->text(), "Trang kết quả 1 / 4");
        EXPECT_FALSE(child<ScaledPreviewLabel>(dlg, "lbl_scan_preview")->orig_pixmap.isNull());
        for (QPushButton *button : {child<QPushButton>(dlg, "btn_next_scan"), child<QPushButton>(dlg, "btn_next_result"), child<QPushButton>(dlg, "btn_execute"), child<QPushButton>(dlg, "btn_execute_selected")})
            EXPECT_TRUE(button->isEnabled()) << button->objectName().toStdString();
    }
}

// A scan MuPDF cannot load is never previewed white: its preview says what is
// wrong, and the result side names it (the engine refuses the run).
TEST_F(BookletDialog, ADamagedScanIsNamedNotShownWhite)
{
    // The file is rebuilt so its second page is damaged while its first still loads.
    testutil::write_file(input, damaged::deep_page_pdf(2, 2));
    BookletPreviewDialog dlg(input);
    // Scan 1 still renders even though the run cannot go ahead.
    EXPECT_FALSE(child<ScaledPreviewLabel>(dlg, "lbl_scan_preview")->orig_pixmap.isNull());
    // One damaged page makes the engine refuse the whole run, so the result side shows its error.
    EXPECT_EQ(child<QLabel>(dlg, "lbl_result_info")->text(), "Lỗi xem trước");
    EXPECT_EQ(child<QLabel>(dlg, "lbl_result_detail")->text(),
              "Lỗi engine: Source page 2 of '" + input + "' is damaged: exception stack overflow!");

    // On the damaged scan the preview shows no picture and the labels name the fault.
    child<QPushButton>(dlg, "btn_next_scan")->click();
    EXPECT_EQ(BookletDialogProbe::scan_index(dlg), 1);
    EXPECT_TRUE(child<ScaledPreviewLabel>(dlg, "lbl_scan_preview")->orig_pixmap.isNull());
    EXPECT_EQ(child<QLabel>(dlg, "lbl_scan_info")->text(), "Lỗi xem trước");
    EXPECT_EQ(child<QLabel>(dlg, "lbl_scan_detail")->text(), "trang bị hỏng: exception stack overflow!");
}

// The preview's working file has the one temporary form: opening the dialog
// after a crash removes the preview file the dead run left behind.
TEST_F(BookletDialog, WorkingFileIsPrivateAndGoesWithTheDialog)
{
    // This makes a temp name tied to a process id that has ended, like a file left behind by a
    // crashed run.
    const QString crashed = testutil::temp_name_of(testutil::ended_pid());
    testutil::write_file(temp.filePath(crashed), std::string("%PDF-1.7 preview of a run that crashed"));
    {
        BookletPreviewDialog dlg(input);
        const QStringList files = working_files();
        // Only one file may remain: the stale one removed and the dialog's own created.
        ASSERT_EQ(files.size(), 1);
        EXPECT_NE(files[0], crashed);
        EXPECT_TRUE(tempnames::is_ours(files[0])) << files[0].toStdString();
        EXPECT_TRUE(files[0].endsWith(".pdf")) << files[0].toStdString();
        // The working file must not be readable by group or others.
        EXPECT_EQ(QFileInfo(temp.filePath(files[0])).permissions() & (QFile::ReadGroup | QFile::ReadOther), 0);
        // Closing the dialog removes its working file.
        dlg.reject();
        EXPECT_TRUE(working_files().isEmpty());
    }
    // Previewing never alters the input file.
    EXPECT_EQ(testutil::read_file(input), input_bytes);
}

TEST_F(BookletDialog, GuideShownOncePerUser)
{
    // Clearing the stored flag makes the first dialog behave as on a first run.
    QSettings(QStringLiteral("Velmoran"), QStringLiteral("BookletSplitter")).remove(SCANNER_GUIDE_SHOWN_KEY);
    int guides = 0;
    // The guide is modal and would block the test. Every 20 ms the timer looks for it, counts it
    // and presses OK.
    QTimer watcher;
    QObject::connect(&watcher, &QTimer::timeout, [&] {
        if (auto *guide = qobject_cast<ScannerSetupGuideDialog *>(QApplication::activeModalWidget())) {
            ++guides;
            EXPECT_EQ(guide->windowTitle(), "🖨️ HƯỚNG DẪN CÀI ĐẶT MÁY SCAN (SCANJET PRO 3000 S3/S4 & 3600 F1)");
            child<QPushButton>(*guide, "btn_ok")->click();
        }
    });
    watcher.start(20);
    {
        BookletPreviewDialog first(input);
        first.show();
        // The guide appears after show, so the test waits both for it and for the stored flag.
        ASSERT_TRUE(wait_until([&] { return guides == 1 && scanner_guide_was_shown(); }));
    }
    BookletPreviewDialog second(input);
    second.show();
    // This waits well past when the guide would appear, to prove the second dialog stays silent.
    pump(700);   // well past the guide's moment
    EXPECT_EQ(guides, 1);
    child<QPushButton>(second, "btn_guide")->click();   // on request it shows again
    // The count is already 2 after the click returns, since the guide's modal loop lets the timer
    // fire and close it.
    EXPECT_EQ(guides, 2);
}

TEST_F(BookletDialog, GuideStepNumbersDrawAsWholeKeycaps)
{
    // Without the emoji font there is no keycap glyph to test.
    if (!QFontDatabase::families().contains(emoji_font_family()))
        GTEST_SKIP() << "no emoji font here";
    ScannerSetupGuideDialog guide;
    guide.show();
    pump();
    QTextDocument *doc = child<QTextBrowser>(guide, "txt_guide")->document();
    for (const QString &step : {QStringLiteral(" Tại mục SCAN:"), QStringLiteral(" Tại mục DOCUMENT:")}) {
        // The leading space anchors the search just after the step's number.
        const QTextCursor found = doc->find(step);
        ASSERT_FALSE(found.isNull()) << step.toStdString();
        const QTextBlock block = found.block();
        // The number in front of the step: one keycap picture of the emoji font.
        const int number = found.selectionStart() - block.position();
        ASSERT_GT(number, 0) << step.toStdString();
        // U+20E3 is the combining enclosing keycap, which must close the number.
        EXPECT_TRUE(block.text().left(number).endsWith(QChar(0x20E3))) << step.toStdString();
        // A single run from the emoji font with a single glyph means digit and keycap draw as one
        // picture, not as a digit plus a box.
        const QList<QGlyphRun> runs = block.layout()->glyphRuns(0, number);
        ASSERT_EQ(runs.size(), 1) << step.toStdString();
        EXPECT_EQ(runs[0].rawFont().familyName(), emoji_font_family()) << step.toStdString();
        EXPECT_EQ(runs[0].glyphIndexes().size(), 1) << step.toStdString();
    }
}

namespace {

int near_white_pixels(QWidget *w)
{
    // This renders the widget as it would be drawn and counts pixels whose three channels all
    // exceed 225.
    const QImage image = w->grab().toImage().convertToFormat(QImage::Format_RGB32);
    int count = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QColor c = image.pixelColor(x, y);
            count += c.red() > 225 && c.green() > 225 && c.blue() > 225;
        }
    return count;
}

}  // namespace

TEST_F(BookletDialog, GuideButtonsMarkStandsOnALightBadge)
{
    BookletPreviewDialog dlg(input);
    dlg.show();
    pump();
    QPushButton *guide = child<QPushButton>(dlg, "btn_guide");
    EXPECT_EQ(guide->text(), "❓ Hướng dẫn máy scan");
    EXPECT_EQ(guide->toolTip(), "Xem lại hướng dẫn cấu hình thông số máy scan & cách đặt sổ");
    EXPECT_TRUE(drawn_texts(guide).contains(QStringLiteral("Hướng dẫn máy scan")));
    // The same text and sheet on a plain button: the red mark shows nothing light.
    QPushButton plain(guide->text());
    plain.setStyleSheet(guide->styleSheet());
    plain.setFont(guide->font());
    plain.resize(guide->size());
    // The badge must add more than a third of a square one text line high; an 18 px line needs
    // over 108 light pixels.
    const int side = guide->fontMetrics().height();
    EXPECT_GT(near_white_pixels(guide) - near_white_pixels(&plain), side * side / 3);
    // The button is at least as wide as it asks, so its text is not squeezed.
    EXPECT_GE(guide->width(), guide->sizeHint().width());
}

// From the dialog's minimum to a maximised one on a 1366 x 768 screen, no
// text is cut: on the cover scan, on a back scan and with the A3 title.
class BookletDialogAtSize : public BookletDialogTest, public ::testing::WithParamInterface<QSize> {};

TEST_P(BookletDialogAtSize, NoGlyphIsCut)
{
    // Six landscape scans give a cover scan and back scans to lay out.
    make_input(6, false);
    // Under the main window's sheet, as the program opens it.
    QWidget window;
    // The window carries the program's sheet, and the dialog inherits it as a child.
    window.setStyleSheet(STYLE_SHEET());
    for (const QString &title : {QString(), QStringLiteral("📰 Ghép Hồ Sơ A3")}) {
        // The untitled pass uses the default preset and the second uses the A3 title, the longer
        // header.
        BookletPreviewDialog dlg(input, &window, title.isEmpty(), title);
        dlg.show();
        dlg.resize(GetParam());
        // An empty string means no text was clipped after layout.
        EXPECT_EQ(clipped_text_after_layout(&dlg), QString()) << "first scan, " << title.toStdString();
        child<QPushButton>(dlg, "btn_next_scan")->click();
        EXPECT_EQ(clipped_text_after_layout(&dlg), QString()) << "second scan, " << title.toStdString();
        // A row that would not fit would grow the dialog past the requested size.
        EXPECT_EQ(dlg.size(), GetParam());   // its rows fit: nothing widens the dialog past the size
    }
}

INSTANTIATE_TEST_SUITE_P(Sizes, BookletDialogAtSize, ::testing::Values(QSize(980, 540), QSize(1284, 706)));

// The scanner guide, from its minimum to its largest, under the booklet dialog.
TEST_F(BookletDialog, GuideCutsNoGlyphAtAnySize)
{
    QWidget window;
    window.setStyleSheet(STYLE_SHEET());
    BookletPreviewDialog dlg(input, &window);
    // A new guide is built for each size, parented to the dialog so it lays out under the same
    // sheet.
    for (const QSize size : {QSize(750, 540), QSize(960, 720)}) {
        ScannerSetupGuideDialog guide(&dlg);
        guide.show();
        guide.resize(size);
        EXPECT_EQ(clipped_text_after_layout(&guide), QString()) << size.width();
    }
}
