/*
 * Drives the crop dialog and its canvas with real Qt events, then checks the crop frame, the
 * cropped pixmap and what is painted. Pictures come from coded_pixmap, whose pixels record their
 * own coordinates, so a crop can be compared pixel for pixel with QPixmap::copy of the expected
 * rectangle. Dialog tests find the combo box and the canvas by object name and the buttons by
 * text. They run the modal loop through run_modal so that a click or key can be sent once exec()
 * has started. Canvas tests move the frame with send_mouse and drag, and compare frames, which are
 * fractions of the picture, to within 1e-9.
 */
#include "support_gui/gui_helpers.h"
#include "widgets/image_crop_dialog.h"
#include "widgets/interactive_crop_widget.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QTimer>

#include <cmath>
#include <functional>

using namespace guitest;

namespace {

// Every pixel tells where it came from: red = x mod 256, green = y mod 256, blue = x div 256.
QPixmap coded_pixmap(int w, int h)
{
    QImage img(w, h, QImage::Format_RGB32);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            img.setPixel(x, y, qRgb(x % 256, y % 256, x / 256));
    return QPixmap::fromImage(img);
}

// The dialog's parts, found by their object names.
QComboBox *ratio_box(const ImageCropDialog &dialog) { return dialog.findChild<QComboBox *>("cmb_ratio"); }
InteractiveCropWidget *canvas_of(const ImageCropDialog &dialog)
{
    return dialog.findChild<InteractiveCropWidget *>("canvas");
}

// Searches every descendant push button, not only direct children, and returns the first whose
// text matches exactly, or nullptr when none does.
QPushButton *button(QWidget &w, const QString &text)
{
    for (QPushButton *b : w.findChildren<QPushButton *>())
        if (b->text() == text)
            return b;
    return nullptr;
}

// Builds one mouse event and delivers it at once. A move reports no triggering button, as Qt does
// for moves, but keeps the button in the held set so the widget sees a drag. A release reports an
// empty held set. Passing Qt::NoButton with a move gives a plain hover.
void send_mouse(QWidget *w, QEvent::Type type, QPointF pos, Qt::MouseButton button = Qt::LeftButton)
{
    const Qt::MouseButtons held = type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::MouseButtons(button);
    QMouseEvent ev(type, pos, w->mapToGlobal(pos), type == QEvent::MouseMove ? Qt::NoButton : button, held,
                   Qt::NoModifier);
    QApplication::sendEvent(w, &ev);
}

// Sends a press, a move to the midpoint, a move to the end and a release, all with the same
// button, so the widget sees an ordinary drag ending at to.
void drag(QWidget *w, QPointF from, QPointF to, Qt::MouseButton button = Qt::LeftButton)
{
    send_mouse(w, QEvent::MouseButtonPress, from, button);
    send_mouse(w, QEvent::MouseMove, (from + to) / 2, button);
    send_mouse(w, QEvent::MouseMove, to, button);
    send_mouse(w, QEvent::MouseButtonRelease, to, button);
}

// Runs the dialog modally, doing `act` once it is up; returns exec()'s result.
int run_modal(ImageCropDialog &dialog, const std::function<void()> &act)
{
    // A zero-delay timer fires only after exec() has started its event loop. If the dialog is not
    // then the active modal widget, done(-1) ends the loop, so exec() returns -1 and the test
    // fails on its expectation rather than waiting forever.
    QTimer::singleShot(0, &dialog, [&] {
        if (QApplication::activeModalWidget() == &dialog)
            act();
        else
            dialog.done(-1);
    });
    return dialog.exec();
}

// Frames are fractions of the picture, so 1e-9 absorbs the rounding of literals such as 0.18 while
// a one-pixel shift on a 1000-pixel side (0.001) still fails.
void expect_frame(const QRectF &actual, const QRectF &expected)
{
    EXPECT_NEAR(actual.x(), expected.x(), 1e-9);
    EXPECT_NEAR(actual.y(), expected.y(), 1e-9);
    EXPECT_NEAR(actual.width(), expected.width(), 1e-9);
    EXPECT_NEAR(actual.height(), expected.height(), 1e-9);
}

}  // namespace

// ---- ImageCropDialog ----

TEST(ImageCropDialog, LayoutTitlesAndRatioPresets)
{
    ImageCropDialog dialog(coded_pixmap(100, 80));
    EXPECT_EQ(dialog.windowTitle(), "✂️ CẮT CROP HÌNH ẢNH / TRANG PDF");
    EXPECT_TRUE(dialog.isModal());
    // A second constructor argument replaces the default title; a null pixmap is enough because
    // only the title is read.
    EXPECT_EQ(ImageCropDialog(QPixmap(), "✂️ CẮT CROP TRANG PDF 3").windowTitle(), "✂️ CẮT CROP TRANG PDF 3");
    // The dialog sizes itself from the primary screen's available area through the same
    // size_for_area that is tested on its own below.
    EXPECT_EQ(dialog.size(), ImageCropDialog::size_for_area(QApplication::primaryScreen()->availableGeometry().size()));

    ASSERT_NE(ratio_box(dialog), nullptr);
    ASSERT_NE(canvas_of(dialog), nullptr);
    // Each preset's item data holds its width-to-height ratio, with 0 meaning freeform; the A4
    // entry is 210/297, about 0.707.
    const std::pair<const char *, double> presets[] = {
        {"🔓 Tự Do (Freeform)", 0.0},          {"🟦 1:1 (Vuông)", 1.0},
        {"🖼️ 4:3 (Khổ Ngang)", 4.0 / 3.0},     {"📸 3:4 (Khổ Dọc / Ảnh Thẻ)", 0.75},
        {"📺 16:9 (Màn Rộng)", 16.0 / 9.0},     {"📄 Khổ A4 (210 x 297 mm)", 210.0 / 297.0},
    };
    ASSERT_EQ(ratio_box(dialog)->count(), 6);
    for (int i = 0; i < 6; ++i) {
        EXPECT_EQ(ratio_box(dialog)->itemText(i), QString::fromUtf8(presets[i].first));
        EXPECT_DOUBLE_EQ(ratio_box(dialog)->itemData(i).toDouble(), presets[i].second);
    }
    // Freeform is selected at the start, and no result exists until a crop is confirmed.
    EXPECT_EQ(ratio_box(dialog)->currentIndex(), 0);
    EXPECT_TRUE(dialog.cropped_pixmap().isNull());

    // Gathers every label's text so that each caption is found whatever the layout order.
    QStringList texts;
    for (QLabel *l : dialog.findChildren<QLabel *>())
        texts << l->text();
    EXPECT_TRUE(texts.contains("✂️ CÔNG CỤ CẮT / CROP TRỰC QUAN"));
    EXPECT_TRUE(texts.contains("Tỷ lệ khung cắt:"));
    EXPECT_TRUE(texts.contains("💡 Kéo các góc hoặc di chuyển khung màu xanh để chọn vùng cắt."));
    EXPECT_NE(button(dialog, "✂️ XÁC NHẬN CẮT (CROP)"), nullptr);
    EXPECT_NE(button(dialog, "Hủy Bỏ"), nullptr);
}

TEST(ImageCropDialog, SizeIsAShareOfTheScreenClamped)
{
    struct Case {
        QSize area, expected;
    };
    // Small, middle and large areas; at 800 x 600 the expected width of 880 exceeds the area's own
    // width.
    const Case cases[] = {
        {{800, 600}, {880, 560}},
        {{1280, 800}, {998, 656}},
        {{1920, 1040}, {1180, 780}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(ImageCropDialog::size_for_area(c.area), c.expected) << c.area.width() << "x" << c.area.height();
}

TEST(ImageCropDialog, ConfirmAtOnceCropsTheDefaultFrame)
{
    // The default frame (0.05, 0.05, 0.9, 0.9) on 1000 x 800 is x 50, y 40, 900 x 720 pixels, so
    // the crop must equal copy(50, 40, 900, 720) pixel for pixel.
    const QPixmap picture = coded_pixmap(1000, 800);
    ImageCropDialog dialog(picture);
    EXPECT_EQ(run_modal(dialog, [&] { button(dialog, "✂️ XÁC NHẬN CẮT (CROP)")->click(); }), QDialog::Accepted);
    ASSERT_EQ(dialog.cropped_pixmap().size(), QSize(900, 720));
    EXPECT_EQ(dialog.cropped_pixmap().toImage(), picture.copy(50, 40, 900, 720).toImage());
    // The dialog keeps the picture as given: the same cacheKey as the pixmap passed in.
    EXPECT_EQ(dialog.source_pixmap().cacheKey(), picture.cacheKey());
}

TEST(ImageCropDialog, PresetLocksTheFrameAndFreeformOnlyUnlocks)
{
    ImageCropDialog dialog(coded_pixmap(1000, 800));
    // Choosing 1:1 sets the canvas ratio and refits the frame: 0.64 x 1000 = 640 and 0.8 x 800 =
    // 640 pixels, centred because 0.18 + 0.32 = 0.5 and 0.1 + 0.4 = 0.5.
    ratio_box(dialog)->setCurrentIndex(1);
    EXPECT_DOUBLE_EQ(canvas_of(dialog)->aspect_ratio(), 1.0);
    expect_frame(canvas_of(dialog)->crop_frame(), {0.18, 0.1, 0.64, 0.8});
    EXPECT_EQ(canvas_of(dialog)->get_cropped_pixmap().size(), QSize(640, 640));

    // Going back to freeform only clears the ratio; the square frame stays where it was.
    ratio_box(dialog)->setCurrentIndex(0);
    EXPECT_DOUBLE_EQ(canvas_of(dialog)->aspect_ratio(), 0.0);
    expect_frame(canvas_of(dialog)->crop_frame(), {0.18, 0.1, 0.64, 0.8});

    // On a wide strip 1:1 cannot be kept: the frame is 100 x 80 pixels.
    ImageCropDialog strip(coded_pixmap(1000, 100));
    ratio_box(strip)->setCurrentIndex(1);
    // 80 pixels is 0.8 of the strip's 100-pixel height, the same height fraction the 1:1 frame had
    // on 1000 x 800.
    EXPECT_EQ(canvas_of(strip)->get_cropped_pixmap().size(), QSize(100, 80));
}

TEST(ImageCropDialog, CancelEscAndCloseRejectWithoutAResult)
{
    // Each way out runs on a fresh dialog; all three must end exec() with Rejected and leave
    // cropped_pixmap null.
    const std::pair<const char *, std::function<void(ImageCropDialog &)>> ways[] = {
        {"cancel button", [](ImageCropDialog &d) { button(d, "Hủy Bỏ")->click(); }},
        {"Esc",
         [](ImageCropDialog &d) {
             // QDialog handles Esc by rejecting.
             QKeyEvent key(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
             QApplication::sendEvent(&d, &key);
         }},
        {"window closed", [](ImageCropDialog &d) { d.close(); }},
    };
    for (const auto &[name, act] : ways) {
        SCOPED_TRACE(name);
        ImageCropDialog dialog(coded_pixmap(200, 100));
        EXPECT_EQ(run_modal(dialog, [&] { act(dialog); }), QDialog::Rejected);
        EXPECT_TRUE(dialog.cropped_pixmap().isNull());
    }
}

TEST(ImageCropDialog, NullPictureConfirmsToANullResult)
{
    // Braces are needed here: with parentheses, dialog(QPixmap()) would declare a function. With a
    // null picture the 1:1 preset leaves the default frame unchanged, and confirming accepts but
    // yields a null pixmap.
    ImageCropDialog dialog{QPixmap()};
    ratio_box(dialog)->setCurrentIndex(1);
    expect_frame(canvas_of(dialog)->crop_frame(), {0.05, 0.05, 0.9, 0.9});
    EXPECT_EQ(run_modal(dialog, [&] { button(dialog, "✂️ XÁC NHẬN CẮT (CROP)")->click(); }), QDialog::Accepted);
    EXPECT_TRUE(dialog.cropped_pixmap().isNull());
}

// ---- InteractiveCropWidget ----

namespace {

// A 1000 x 800 picture on a 500 x 400 canvas: scale 0.5, the default frame at (25, 20, 450, 360).
struct CanvasFixture {
    // picture is declared before canvas, so it is constructed first and can be handed to canvas's
    // constructor.
    QPixmap picture = coded_pixmap(1000, 800);
    InteractiveCropWidget canvas{picture};
    CanvasFixture()
    {
        canvas.resize(500, 400);
        canvas.show();
    }
};

}  // namespace

TEST(InteractiveCropWidget, StartsFreeWithTheDefaultFrame)
{
    CanvasFixture f;
    // Mouse tracking lets hover moves with no button held reach the widget and update its cursor.
    EXPECT_TRUE(f.canvas.hasMouseTracking());
    EXPECT_EQ(f.canvas.minimumSize(), QSize(320, 240));
    EXPECT_DOUBLE_EQ(f.canvas.aspect_ratio(), 0.0);
    expect_frame(f.canvas.crop_frame(), {0.05, 0.05, 0.9, 0.9});
}

TEST(InteractiveCropWidget, CornerAndMoveDrags)
{
    struct Case {
        const char *name;
        QPointF from, to;
        Qt::MouseButton button;
        QRectF expected;
    };
    // Display pixels become fractions by dividing by 500 across and 400 down. Dragging the
    // bottom-right corner by (-50, -50) gives width 0.9 - 0.1 = 0.8 and height 0.9 - 0.125 =
    // 0.775. Dragging the top-left corner to (-100, -100) clamps it to (0, 0), while the right and
    // bottom edges stay at 0.95. Moving by (-100, -100) would reach (-0.15, -0.2) and is pushed
    // back to (0, 0) at size 0.9. Moving right by 10 pixels adds 0.02. A press outside the frame,
    // or with the right button, changes nothing.
    const Case cases[] = {
        {"bottom-right in", {475, 380}, {425, 330}, Qt::LeftButton, {0.05, 0.05, 0.8, 0.775}},
        {"top-left out past the edge", {25, 20}, {-100, -100}, Qt::LeftButton, {0.0, 0.0, 0.95, 0.95}},
        {"move pushed back inside", {250, 200}, {150, 100}, Qt::LeftButton, {0.0, 0.0, 0.9, 0.9}},
        {"move right", {250, 200}, {260, 200}, Qt::LeftButton, {0.07, 0.05, 0.9, 0.9}},
        {"outside the frame", {5, 200}, {100, 200}, Qt::LeftButton, {0.05, 0.05, 0.9, 0.9}},
        {"right button", {250, 200}, {150, 100}, Qt::RightButton, {0.05, 0.05, 0.9, 0.9}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh fixture per case, so each case starts from the default frame.
        CanvasFixture f;
        drag(&f.canvas, c.from, c.to, c.button);
        expect_frame(f.canvas.crop_frame(), c.expected);
        // After the release, moving the mouse changes nothing.
        send_mouse(&f.canvas, QEvent::MouseMove, {300, 300});
        expect_frame(f.canvas.crop_frame(), c.expected);
    }
}

TEST(InteractiveCropWidget, LockedTopLeftDragMovesTheBottomToo)
{
    CanvasFixture f;
    f.canvas.set_aspect_ratio(1.0);  // frame (0.18, 0.1, 0.64, 0.8): displayed at (90, 40)
    // The top-left corner moves by (50, 40) pixels, which is (0.1, 0.1). Left free, the frame
    // would become 0.54 x 0.7. Locked at 1:1, the width of 0.54 x 1000 = 540 pixels fixes the
    // height at 540 / 800 = 0.675, so the bottom edge rises from 0.9 to 0.875.
    drag(&f.canvas, {90, 40}, {140, 80});
    expect_frame(f.canvas.crop_frame(), {0.28, 0.2, 0.54, 0.675});
    EXPECT_EQ(f.canvas.get_cropped_pixmap().size(), QSize(540, 540));
}

TEST(InteractiveCropWidget, HoverCursorFollowsTheZones)
{
    CanvasFixture f;
    // The corner points are the default frame's corners, from (25, 20) to (475, 380). Top-left and
    // bottom-right give the falling diagonal, the other two corners the rising one, the centre the
    // move cursor, and a point left of the frame the arrow.
    const std::pair<QPointF, Qt::CursorShape> cases[] = {
        {{25, 20}, Qt::SizeFDiagCursor},  {{475, 380}, Qt::SizeFDiagCursor}, {{475, 20}, Qt::SizeBDiagCursor},
        {{25, 380}, Qt::SizeBDiagCursor}, {{250, 200}, Qt::SizeAllCursor},   {{5, 200}, Qt::ArrowCursor},
    };
    for (const auto &[pos, shape] : cases) {
        // Qt::NoButton makes send_mouse send a plain hover with nothing held.
        send_mouse(&f.canvas, QEvent::MouseMove, pos, Qt::NoButton);
        EXPECT_EQ(f.canvas.cursor().shape(), shape) << pos.x() << "," << pos.y();
    }
}

TEST(InteractiveCropWidget, PaintsBackgroundPictureDimmingAndFrame)
{
    QPixmap white(1000, 800);
    white.fill(Qt::white);
    InteractiveCropWidget canvas(white);
    canvas.resize(600, 400);  // picture at (50, 0, 500, 400), frame at (75, 20, 450, 360)
    const QImage shot = canvas.grab().toImage();
    // (10, 200) lies left of the picture, so it shows the background colour.
    EXPECT_EQ(shot.pixelColor(10, 200), QColor(30, 41, 59));
    EXPECT_EQ(shot.pixelColor(300, 200), QColor(Qt::white));  // inside the frame, off the guides
    // (60, 5) is on the picture but above the frame's top at y 20, so its white is dimmed to a
    // grey near 105.
    const QColor dimmed = shot.pixelColor(60, 5);
    EXPECT_NEAR(dimmed.red(), 255 * 105 / 255, 3);
    EXPECT_EQ(dimmed.red(), dimmed.blue());
    // x = 75 is the frame's left edge, drawn with green well above red.
    const QColor outline = shot.pixelColor(75, 200);
    EXPECT_GT(outline.green(), outline.red() + 60);
}

TEST(InteractiveCropWidget, NoPictureShowsOnlyTheBackground)
{
    // Braces again avoid declaring a function.
    InteractiveCropWidget canvas{QPixmap()};
    canvas.resize(400, 300);
    const QImage shot = canvas.grab().toImage();
    EXPECT_EQ(shot.pixelColor(200, 150), QColor(30, 41, 59));
    canvas.show();
    // A drag over a canvas with no picture leaves the frame at its default.
    drag(&canvas, {200, 150}, {250, 200});
    expect_frame(canvas.crop_frame(), {0.05, 0.05, 0.9, 0.9});
    EXPECT_TRUE(canvas.get_cropped_pixmap().isNull());
}
