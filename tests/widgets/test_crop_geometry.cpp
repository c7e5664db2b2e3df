/*
 * Tests the crop geometry helpers. display_rects fits a picture centred in a canvas and places a
 * normalised frame on it, and hit_mode picks a drag mode from a pointer position. move_frame and
 * drag_corner change a frame given as fractions of the picture, keeping it inside the unit square.
 * frame_for_ratio sets a preset ratio around the frame's centre, and pixel_rect turns a frame into
 * whole pixels. Because frames are fractions, every ratio calculation needs the picture size to
 * turn a pixel ratio into a fractional one.
 */
#include "widgets/crop_geometry.h"

#include <gtest/gtest.h>

#include <ostream>

using namespace crop;

namespace {

// A 5:4 picture; the default frame leaves a 5% margin on every side.
const QSize PICTURE(1000, 800);
const QRectF DEFAULT_FRAME(0.05, 0.05, 0.9, 0.9);

::testing::AssertionResult rect_near(const QRectF &actual, const QRectF &expected)
{
    // The tolerance absorbs rounding in the fractional arithmetic; each of x, y, width and height
    // is compared on its own.
    const double eps = 1e-9;
    if (std::abs(actual.x() - expected.x()) < eps && std::abs(actual.y() - expected.y()) < eps &&
        std::abs(actual.width() - expected.width()) < eps && std::abs(actual.height() - expected.height()) < eps)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "got (" << actual.x() << ", " << actual.y() << ", " << actual.width()
                                         << ", " << actual.height() << "), expected (" << expected.x() << ", "
                                         << expected.y() << ", " << expected.width() << ", " << expected.height()
                                         << ")";
}

}  // namespace

TEST(CropDisplay, PictureFitsCentredAndFrameFollows)
{
    struct Case {
        QSizeF canvas;
        QSize picture;
        QRectF picture_rect, frame_rect;
    };
    // Canvas 600x400: the scale is min(600/1000, 400/800) = 0.5, so the picture is 500x400 at x =
    // (600 - 500) / 2 = 50, and the frame is 50 + 0.05 × 500 = 75, 0.05 × 400 = 20, 450 by 360.
    const Case cases[] = {
        {{500, 400}, PICTURE, {0, 0, 500, 400}, {25, 20, 450, 360}},
        {{600, 400}, PICTURE, {50, 0, 500, 400}, {75, 20, 450, 360}},
        {{400, 400}, {100, 50}, {0, 100, 400, 200}, {20, 110, 360, 180}},  // small pictures are enlarged
    };
    for (const Case &c : cases) {
        const DisplayRects r = display_rects(c.canvas, c.picture, DEFAULT_FRAME);
        EXPECT_TRUE(rect_near(r.picture, c.picture_rect));
        EXPECT_TRUE(rect_near(r.frame, c.frame_rect));
    }
    // A picture with no area gives an empty picture rect and an empty frame rect.
    for (const QSize empty : {QSize(), QSize(0, 100), QSize(100, 0)}) {
        const DisplayRects r = display_rects({500, 400}, empty, DEFAULT_FRAME);
        EXPECT_TRUE(r.picture.isEmpty());
        EXPECT_TRUE(r.frame.isEmpty());
    }
}

TEST(CropDisplay, HitZonesAreCornerSquaresTestedInOrder)
{
    const QRectF frame(100, 100, 200, 100);
    struct Case {
        QPointF pos;
        DragMode mode;
    };
    // Corner zones reach 16 units from each corner, so 84 and 116 hit TopLeft but 83 misses;
    // 117,117 is inside the frame, so it moves it.
    const Case cases[] = {
        {{100, 100}, DragMode::TopLeft},    {{116, 116}, DragMode::TopLeft},     {{84, 84}, DragMode::TopLeft},
        {{83, 100}, DragMode::None},        {{117, 117}, DragMode::Move},        {{300, 100}, DragMode::TopRight},
        {{100, 200}, DragMode::BottomLeft}, {{300, 200}, DragMode::BottomRight}, {{200, 150}, DragMode::Move},
        {{50, 50}, DragMode::None},         {{310, 150}, DragMode::None},
    };
    for (const Case &c : cases)
        EXPECT_EQ(hit_mode(frame, c.pos), c.mode) << c.pos.x() << "," << c.pos.y();

    // Overlapping zones of a tiny frame: the top-left one wins, then top-right.
    const QRectF tiny(100, 100, 10, 10);
    // 110,110 lies within 16 of all four corners; 120,100 is 20 from the left edge, so only the
    // right corners remain.
    EXPECT_EQ(hit_mode(tiny, {110, 110}), DragMode::TopLeft);
    EXPECT_EQ(hit_mode(tiny, {120, 100}), DragMode::TopRight);
    EXPECT_EQ(hit_mode(tiny, {120, 120}), DragMode::BottomRight);
}

TEST(CropDrag, MoveKeepsSizeAndPushesBackInside)
{
    struct Case {
        QRectF frame;
        double dx, dy;
        QRectF expected;
    };
    // Moving 0.2 by 0.4 gives 0.6, but 0.6 + 0.5 passes 1, so x is pushed back to 0.5; negative
    // results stop at 0.
    const Case cases[] = {
        {{0.2, 0.2, 0.5, 0.5}, 0.1, -0.1, {0.3, 0.1, 0.5, 0.5}},
        {{0.2, 0.2, 0.5, 0.5}, -0.3, -0.4, {0.0, 0.0, 0.5, 0.5}},
        {{0.2, 0.2, 0.5, 0.5}, 0.4, 0.6, {0.5, 0.5, 0.5, 0.5}},
        // A frame that a preset left past the right edge comes back inside.
        {{0.5, 0.1, 0.64, 0.8}, 0.0, 0.0, {0.36, 0.1, 0.64, 0.8}},
    };
    for (const Case &c : cases)
        EXPECT_TRUE(rect_near(move_frame(c.frame, c.dx, c.dy), c.expected));
}

TEST(CropDrag, FreeCornersStayInsideAndKeepTheMinimumSide)
{
    struct Case {
        DragMode mode;
        double dx, dy;
        QRectF expected;
    };
    // With ratio 0 the corners move freely: edges stop at 0 and 1, and a side never shrinks below
    // 0.05, so TopLeft by 2.0 ends at x = 0.95 - 0.05 = 0.9.
    const Case cases[] = {
        {DragMode::BottomRight, -0.1, -0.2, {0.05, 0.05, 0.8, 0.7}},
        {DragMode::BottomRight, 0.5, 0.5, {0.05, 0.05, 0.95, 0.95}},
        {DragMode::TopLeft, -0.5, -0.5, {0.0, 0.0, 0.95, 0.95}},
        {DragMode::TopLeft, 2.0, 2.0, {0.9, 0.9, 0.05, 0.05}},
        {DragMode::TopRight, 0.5, -0.5, {0.05, 0.0, 0.95, 0.95}},
        {DragMode::BottomLeft, -2.0, -2.0, {0.0, 0.05, 0.95, 0.05}},
        {DragMode::BottomLeft, 2.0, 0.0, {0.9, 0.05, 0.05, 0.9}},
    };
    for (const Case &c : cases)
        EXPECT_TRUE(rect_near(drag_corner(DEFAULT_FRAME, c.mode, c.dx, c.dy, 0.0, PICTURE), c.expected))
            << static_cast<int>(c.mode);
}

// Last case: a width of 0.8 would need a height of 0.8 / 0.8 = 1.0 and pass the bottom, so the
// height stays 0.3 and the width becomes 0.3 × 0.8 = 0.24.
TEST(CropDrag, LockedRatioFixesTheHeightOrElseTheWidth)
{
    const QRectF square(0.18, 0.1, 0.64, 0.8);  // 1:1 on 1000 x 800, k = 0.8
    EXPECT_DOUBLE_EQ(ratio_factor(1.0, PICTURE), 0.8);
    // With a zero-sized picture the factor is the ratio itself.
    EXPECT_DOUBLE_EQ(ratio_factor(2.0, QSize(0, 0)), 2.0);

    // Bottom-right in by 0.1: width 0.54, height 0.54 / 0.8.
    EXPECT_TRUE(
        rect_near(drag_corner(square, DragMode::BottomRight, -0.1, 0.0, 1.0, PICTURE), {0.18, 0.1, 0.54, 0.675}));
    // Top-left in: top and left move, the height is taken from the new top, so the bottom moves too.
    EXPECT_TRUE(
        rect_near(drag_corner(square, DragMode::TopLeft, 0.1, 0.1, 1.0, PICTURE), {0.28, 0.2, 0.54, 0.675}));
    // A height that would pass the bottom: the width follows the height instead.
    EXPECT_TRUE(rect_near(drag_corner({0.1, 0.5, 0.3, 0.3}, DragMode::BottomRight, 0.5, 0.0, 1.0, PICTURE),
                          {0.1, 0.5, 0.24, 0.3}));
}

TEST(CropRatio, PresetFrameAroundTheCentre)
{
    struct Case {
        QRectF frame;
        double ratio;
        QSize picture;
        QRectF expected;
    };
    // 1:1 on 1000x800: the height 0.8 is kept, the width is 0.8 × 0.8 = 0.64, and centring at 0.5
    // gives x = 0.5 - 0.32 = 0.18.
    const Case cases[] = {
        {DEFAULT_FRAME, 1.0, PICTURE, {0.18, 0.1, 0.64, 0.8}},
        {DEFAULT_FRAME, 0.75, PICTURE, {0.26, 0.1, 0.48, 0.8}},
        {DEFAULT_FRAME, 16.0 / 9.0, PICTURE, {0.1, 0.21875, 0.8, 0.5625}},
        // 1:1 on a wide strip: w = 0.08 is raised to 0.1, the frame is not square.
        {DEFAULT_FRAME, 1.0, {1000, 100}, {0.45, 0.1, 0.1, 0.8}},
        // Near the bottom-right corner the frame passes the edges; only left and top are held.
        {{0.8, 0.8, 0.2, 0.2}, 1.0, {1000, 1000}, {0.5, 0.5, 0.8, 0.8}},
        {{0.0, 0.0, 0.2, 0.2}, 1.0, {1000, 1000}, {0.0, 0.0, 0.8, 0.8}},
        // Free, or no picture: the frame stays.
        {{0.3, 0.2, 0.1, 0.4}, 0.0, PICTURE, {0.3, 0.2, 0.1, 0.4}},
        {{0.3, 0.2, 0.1, 0.4}, 1.0, QSize(), {0.3, 0.2, 0.1, 0.4}},
    };
    for (const Case &c : cases)
        EXPECT_TRUE(rect_near(frame_for_ratio(c.frame, c.ratio, c.picture), c.expected)) << c.ratio;
}

TEST(CropPixels, TruncatedAndClippedToThePicture)
{
    struct Case {
        QRectF frame;
        QSize picture;
        QRect expected;
    };
    // Fractions are scaled and truncated: 0.05 × 1000 = 50 and 0.9 × 800 = 720. Each side is at
    // least one pixel and is clipped to the picture, so 0.8 of 1000 from 500 becomes 500, and a
    // zero frame at 1.0 on 10x10 gives 9,9,1,1.
    const Case cases[] = {
        {DEFAULT_FRAME, PICTURE, {50, 40, 900, 720}},
        {{0.18, 0.1, 0.64, 0.8}, PICTURE, {180, 80, 640, 640}},
        {{0.45, 0.1, 0.1, 0.8}, {1000, 100}, {450, 10, 100, 80}},
        {{0.5, 0.5, 0.8, 0.8}, {1000, 1000}, {500, 500, 500, 500}},
        {DEFAULT_FRAME, {1, 50}, {0, 2, 1, 45}},
        {{0.99, 0.99, 0.05, 0.05}, {10, 10}, {9, 9, 1, 1}},
        {{1.0, 1.0, 0.0, 0.0}, {10, 10}, {9, 9, 1, 1}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(pixel_rect(c.frame, c.picture), c.expected);
    // With no picture the pixel rect is empty.
    EXPECT_TRUE(pixel_rect(DEFAULT_FRAME, QSize()).isEmpty());
}
