/*
 * Checks three display widgets through what they show and how they respond. ScaledImageLabel is
 * tested on how it fits a preview into its own size, ImageZoomDialog on its sizing, content and
 * ways of closing, and SmoothScrollArea on its damped vertical wheel. checker_pixmap gives
 * one-pixel detail, so any resampling, such as rescaling from an already shrunk copy, changes the
 * pixels compared. Modal runs use a zero-delay timer that acts only once the dialog is the active
 * modal widget and otherwise ends it with -1. Wheel tests send events to the scroll area's
 * viewport and read its scroll bar values.
 */
#include "support_gui/gui_helpers.h"
#include "widgets/image_zoom_dialog.h"
#include "widgets/scaled_image_label.h"
#include "widgets/smooth_scroll_area.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QFrame>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QScrollBar>
#include <QTimer>
#include <QWheelEvent>

#include <functional>

using namespace guitest;

namespace {

// A picture with one-pixel detail, so any resampling shows in its pixels.
QPixmap checker_pixmap(int w, int h)
{
    // An odd x + y gives opaque black and an even one opaque white, so every two neighbours
    // differ.
    QImage img(w, h, QImage::Format_RGB32);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            img.setPixel(x, y, (x + y) % 2 ? 0xFF000000 : 0xFFFFFFFF);
    return QPixmap::fromImage(img);
}

}  // namespace

// ---- ScaledImageLabel ----

TEST(ScaledImageLabel, StartsWithPlaceholderCentredAndIgnoredPolicy)
{
    ScaledImageLabel label("Chưa có ảnh xem trước");
    EXPECT_STREQ(label.metaObject()->className(), "ScaledImageLabel");
    EXPECT_EQ(label.text(), "Chưa có ảnh xem trước");
    EXPECT_EQ(label.alignment(), Qt::AlignCenter);
    // With Ignored policies the label's size does not follow the pixmap it shows; the layout sets
    // the size and the picture is fitted to it.
    EXPECT_EQ(label.sizePolicy().horizontalPolicy(), QSizePolicy::Ignored);
    EXPECT_EQ(label.sizePolicy().verticalPolicy(), QSizePolicy::Ignored);
    EXPECT_TRUE(label.orig_pixmap.isNull());
}

TEST(ScaledImageLabel, ScalesIntoLabelLessSixAndNeverBelowTwenty)
{
    ScaledImageLabel label("trống");
    label.resize(206, 106);
    label.show();
    // The picture is fitted into the label less 6 pixels each way, keeping its aspect: 206 x 106
    // leaves 200 x 100, which 400 x 200 fills exactly.
    label.set_preview_pixmap(checker_pixmap(400, 200));
    EXPECT_EQ(label.pixmap().size(), QSize(200, 100));

    // 106 x 306 leaves 100 x 300; the width limits, so the result is 100 x 50.
    label.resize(106, 306);
    pump();
    EXPECT_EQ(label.pixmap().size(), QSize(100, 50));

    // 10 x 200 would leave 4 x 194, but the floor of 20 gives 20 x 10.
    label.resize(10, 200);
    pump();
    EXPECT_EQ(label.pixmap().size(), QSize(20, 10));
}

TEST(ScaledImageLabel, EveryRescaleStartsFromTheOriginal)
{
    const QPixmap original = checker_pixmap(400, 200);
    ScaledImageLabel label;
    // Shown first at 26 x 26, so the preview is shrunk to 20 x 10 before it grows back.
    label.resize(26, 26);
    label.show();
    label.set_preview_pixmap(original);
    label.resize(406, 206);
    pump();
    ASSERT_EQ(label.pixmap().size(), QSize(400, 200));
    // Equal pixels at 400 x 200 show that the rescale started from orig_pixmap; scaling up the 20
    // x 10 copy would have blurred the checker.
    EXPECT_EQ(label.pixmap().toImage(), original.toImage());
}

TEST(ScaledImageLabel, NullPixmapBringsBackThePlaceholder)
{
    ScaledImageLabel label("Không có ảnh");
    label.resize(200, 200);
    label.set_preview_pixmap(checker_pixmap(50, 50));
    ASSERT_FALSE(label.pixmap().isNull());
    // A null pixmap clears both the shown and the kept picture and restores the text given at
    // construction.
    label.set_preview_pixmap(QPixmap());
    EXPECT_TRUE(label.pixmap().isNull());
    EXPECT_TRUE(label.orig_pixmap.isNull());
    EXPECT_EQ(label.text(), "Không có ảnh");
    label.resize(300, 300);  // a resize without a picture changes nothing
    EXPECT_EQ(label.text(), "Không có ảnh");
}

// ---- ImageZoomDialog ----

TEST(ImageZoomDialog, SizeIsAShareOfTheScreenClamped)
{
    struct Case {
        QSize area, expected;
    };
    // The last two areas both give 1100 x 880, the upper bound; smaller areas give smaller sizes.
    const Case cases[] = {
        {{800, 600}, {750, 580}},
        {{1000, 800}, {850, 720}},
        {{1300, 980}, {1100, 880}},
        {{2560, 1400}, {1100, 880}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(ImageZoomDialog::size_for_area(c.area), c.expected) << c.area.width() << "x" << c.area.height();
}

TEST(ImageZoomDialog, FramelessCardWithTitleAndPictureScaledOnce)
{
    ImageZoomDialog dialog(checker_pixmap(2000, 1000), "Trang Scan Gốc 1 / 4");
    EXPECT_EQ(dialog.windowTitle(), "Trang Scan Gốc 1 / 4");
    EXPECT_TRUE(dialog.windowFlags() & Qt::FramelessWindowHint);
    EXPECT_TRUE(dialog.windowFlags() & Qt::WindowStaysOnTopHint);
    EXPECT_TRUE(dialog.isModal());
    EXPECT_EQ(dialog.size(), ImageZoomDialog::size_for_area(QApplication::primaryScreen()->availableGeometry().size()));
    ASSERT_NE(dialog.findChild<QFrame *>("ZoomCard"), nullptr);

    QStringList texts;
    for (QLabel *l : dialog.findChildren<QLabel *>())
        texts << l->text();
    EXPECT_TRUE(texts.contains("🔍 Trang Scan Gốc 1 / 4"));
    EXPECT_TRUE(texts.contains("(Nhấp chuột bất kỳ đâu hoặc ấn phím Esc để đóng)"));

    // The picture is scaled once to fit the dialog less 50 in width and 80 in height, keeping its
    // aspect, so 2000 x 1000 becomes a 2:1 image bounded by that box.
    const QSize box(dialog.width() - 50, dialog.height() - 80);
    const QSize shown = child<QLabel>(dialog, "image_label")->pixmap().size();
    EXPECT_EQ(shown, QSize(2000, 1000).scaled(box, Qt::KeepAspectRatio));
}

TEST(ImageZoomDialog, NullPixmapLeavesThePictureEmpty)
{
    // With a null pixmap the dialog still builds and shows no picture.
    ImageZoomDialog dialog(QPixmap(), "Xem Phóng To — Trang 3");
    EXPECT_TRUE(child<QLabel>(dialog, "image_label")->pixmap().isNull());
}

TEST(ImageZoomDialog, EveryWayOutIsAccepted)
{
    struct Way {
        const char *name;
        std::function<void(ImageZoomDialog &)> act;
    };
    // A click on the picture, any key, Esc, the close button and closing the window must all end
    // exec() with Accepted, whereas a plain QDialog rejects on Esc and on close.
    const Way ways[] = {
        {"click on the picture",
         [](ImageZoomDialog &d) {
             QMouseEvent press(QEvent::MouseButtonPress, QPointF(5, 5), QPointF(5, 5), Qt::LeftButton,
                               Qt::LeftButton, Qt::NoModifier);
             QApplication::sendEvent(child<QLabel>(d, "image_label"), &press);
         }},
        {"any key",
         [](ImageZoomDialog &d) {
             QKeyEvent key(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, "a");
             QApplication::sendEvent(&d, &key);
         }},
        {"Esc",
         [](ImageZoomDialog &d) {
             QKeyEvent key(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
             QApplication::sendEvent(&d, &key);
         }},
        {"close button", [](ImageZoomDialog &d) { d.findChild<QPushButton *>()->click(); }},
        {"window closed", [](ImageZoomDialog &d) { d.close(); }},
    };
    for (const Way &way : ways) {
        SCOPED_TRACE(way.name);
        ImageZoomDialog dialog(checker_pixmap(100, 100), "Trang Kết Quả 2 / 4");
        // The same zero-delay pattern as run_modal: act only once exec() is running, else end with
        // -1 so the expectation fails.
        QTimer::singleShot(0, &dialog, [&] {
            if (QApplication::activeModalWidget() == &dialog)
                way.act(dialog);
            else
                dialog.done(-1);
        });
        EXPECT_EQ(dialog.exec(), QDialog::Accepted);
    }
}

// ---- SmoothScrollArea ----

TEST(SmoothScrollArea, DampedStepTruncatesTowardZero)
{
    // The step has the opposite sign to the delta and is cut toward zero, not rounded: 3 gives -1,
    // and 2 or -2 give 0.
    const std::pair<int, int> cases[] = {{120, -42}, {-120, 42}, {240, -84}, {2, 0}, {-2, 0}, {3, -1}, {0, 0}};
    for (const auto &[delta, step] : cases)
        EXPECT_EQ(damped_wheel_step(delta), step) << "delta " << delta;
}

namespace {

struct ScrollFixture {
    QWidget outer;
    // outer owns area as its parent and deletes it; outer is declared first, so it exists when
    // area is created.
    SmoothScrollArea *area = new SmoothScrollArea(&outer);

    ScrollFixture()
    {
        auto *content = new QWidget;
        // A 3000 x 3000 content inside a 300 x 300 area gives both bars a range, and starting the
        // vertical bar at 500 leaves room to move either way.
        content->resize(3000, 3000);
        area->setWidget(content);
        area->resize(300, 300);
        outer.resize(300, 300);
        outer.show();
        area->verticalScrollBar()->setValue(500);
    }

    // Sends a wheel event that carries only an angle delta to the viewport, where the scroll area
    // receives wheels, and reports whether it was accepted.
    bool wheel(QPoint angle)
    {
        QWheelEvent ev(QPointF(50, 50), QPointF(50, 50), QPoint(), angle, Qt::NoButton, Qt::NoModifier,
                       Qt::NoScrollPhase, false);
        QApplication::sendEvent(area->viewport(), &ev);
        return ev.isAccepted();
    }
};

}  // namespace

TEST(SmoothScrollArea, VerticalWheelMovesByTheDampedStepAndIsConsumed)
{
    // The expected value is 500 plus the damped step: 120 gives -42, so 458; -120 gives 542; 2
    // gives a zero step, yet the event is still accepted.
    const std::pair<int, int> cases[] = {{120, 458}, {-120, 542}, {2, 500}};
    for (const auto &[delta, value] : cases) {
        SCOPED_TRACE(delta);
        ScrollFixture f;
        EXPECT_TRUE(f.wheel(QPoint(0, delta)));
        EXPECT_EQ(f.area->verticalScrollBar()->value(), value);
        EXPECT_EQ(f.area->horizontalScrollBar()->value(), 0);
    }
}

TEST(SmoothScrollArea, HorizontalWheelKeepsTheDefaultHandling)
{
    ScrollFixture f;
    f.area->horizontalScrollBar()->setValue(500);
    // A horizontal angle of -120 takes the default handling, which moves the horizontal bar up
    // from 500 and leaves the vertical bar alone.
    f.wheel(QPoint(-120, 0));
    EXPECT_EQ(f.area->verticalScrollBar()->value(), 500);
    EXPECT_GT(f.area->horizontalScrollBar()->value(), 500);
}
