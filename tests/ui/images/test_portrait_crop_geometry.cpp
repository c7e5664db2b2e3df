#include "ui/images/portrait_crop_geometry.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

using namespace portrait_crop;

namespace {

bool inside(const cv::Rect &box, cv::Size image)
{
    return box.x >= 0 && box.y >= 0 && box.x + box.width <= image.width && box.y + box.height <= image.height;
}

// Width:height 3:4 up to the truncation of one side from the other.
bool three_by_four(const cv::Rect &box)
{
    return box.height == static_cast<int>(box.width / 0.75) || box.width == static_cast<int>(box.height * 0.75);
}

struct AdjustCase {
    const char *name;
    cv::Rect box;
    cv::Size image;
    double nudge, scale;
    cv::Rect expected;
};

class AdjustedBox : public ::testing::TestWithParam<AdjustCase> {};

TEST_P(AdjustedBox, FollowsTheButtonRules)
{
    const AdjustCase &c = GetParam();
    const cv::Rect box = adjusted_box(c.box, c.nudge, c.scale, c.image);
    EXPECT_EQ(box, c.expected);
    EXPECT_TRUE(inside(box, c.image));
}

INSTANTIATE_TEST_SUITE_P(
    Buttons, AdjustedBox,
    ::testing::Values(
        AdjustCase{"zoom_in", {1057, 762, 885, 1181}, {3000, 4000}, 0, 1.05, {1035, 734, 929, 1238}},
        // Recentring offsets round toward negative infinity.
        AdjustCase{"zoom_out", {1057, 762, 885, 1181}, {3000, 4000}, 0, 0.95, {1080, 793, 840, 1120}},
        AdjustCase{"up", {1057, 762, 885, 1181}, {3000, 4000}, -0.03, 1, {1057, 727, 885, 1181}},
        AdjustCase{"down", {1057, 762, 885, 1181}, {3000, 4000}, 0.03, 1, {1057, 797, 885, 1181}},
        // Already the full height: cut back to the image, the width follows, the box moved left.
        AdjustCase{"zoom_in_full_height", {105, 0, 450, 600}, {800, 600}, 0, 1.05, {94, 0, 450, 600}},
        AdjustCase{"up_at_top", {10, 0, 300, 400}, {800, 600}, -0.03, 1, {10, 0, 300, 400}},
        AdjustCase{"down_at_bottom", {10, 200, 300, 400}, {800, 600}, 0.03, 1, {10, 200, 300, 400}},
        // Wider than a landscape-narrow image: the width is cut and the height follows.
        AdjustCase{"zoom_in_too_wide", {0, 0, 200, 266}, {200, 1000}, 0, 1.05, {0, 0, 200, 266}}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(AdjustedBoxSequence, ZoomInThenOutDoesNotRestoreAndZoomOutHasNoFloor)
{
    const cv::Size image(3000, 4000);
    cv::Rect box = adjusted_box({1057, 762, 885, 1181}, 0, 1.05, image);
    EXPECT_EQ(adjusted_box(box, 0, 0.95, image), cv::Rect(1059, 765, 882, 1176));
    for (int i = 0; i < 400; ++i)
        box = adjusted_box(box, 0, 0.95, image);
    EXPECT_EQ(box.width, 0);
    EXPECT_TRUE(inside(box, image));
    // The export still cuts at least 10 x 10 pixels, less where the edge clips it.
    EXPECT_EQ(export_region(box, image).size(), cv::Size(10, 10));
    EXPECT_EQ(export_region({2995, 3990, 0, 0}, image), cv::Rect(2995, 3990, 5, 10));
    EXPECT_EQ(export_region({5000, -3, 100, 100}, image), cv::Rect(2999, 0, 1, 100));
}

TEST(CanvasGeometry, PictureIsFittedAndCentredAndBoxesScaleWithIt)
{
    // 600 x 800 in 900 x 600: scale 0.75, centred horizontally.
    const QRectF display = image_display_rect(QSizeF(900, 600), QSize(600, 800));
    EXPECT_EQ(display, QRectF(225, 0, 450, 600));
    EXPECT_EQ(image_to_canvas_rect(display, QSize(600, 800), {100, 200, 300, 400}), QRectF(300, 150, 225, 300));
    // A small picture is enlarged.
    EXPECT_EQ(image_display_rect(QSizeF(400, 400), QSize(100, 50)), QRectF(0, 100, 400, 200));
    EXPECT_TRUE(image_display_rect(QSizeF(400, 400), QSize()).isEmpty());
    EXPECT_EQ(handle_zone(QRectF(0, 0, 30, 40)), QRectF(20, 30, 20, 20));
}

TEST(CanvasGeometry, MovesStayInsideWithTheirSize)
{
    const QSize picture(600, 800);
    const QRectF display(225, 0, 450, 600);   // 0.75 canvas pixels per image pixel
    const cv::Rect start(100, 200, 300, 400);
    // 7.9 canvas pixels = 10.53 image pixels: truncated to 10; -7.9 to -10.
    EXPECT_EQ(moved_box(start, {7.9, -7.9}, display, picture), cv::Rect(110, 190, 300, 400));
    EXPECT_EQ(moved_box(start, {-1000, -1000}, display, picture), cv::Rect(0, 0, 300, 400));
    EXPECT_EQ(moved_box(start, {1000, 1000}, display, picture), cv::Rect(300, 400, 300, 400));
}

TEST(CanvasGeometry, ResizeKeepsTheCornerTheRatioAndTheImage)
{
    const QSize picture(600, 800);
    const QRectF display(225, 0, 450, 600);
    const cv::Rect start(100, 200, 300, 400);
    // Only the horizontal displacement counts: +75 canvas = +100 image pixels.
    EXPECT_EQ(resized_box(start, 75, display, picture), cv::Rect(100, 200, 400, 533));
    // Far left: the 100-pixel floor (height 133).
    EXPECT_EQ(resized_box(start, -1000, display, picture), cv::Rect(100, 200, 100, 133));
    // Far right: the right edge (500), then the bottom edge cuts the height and the width follows.
    EXPECT_EQ(resized_box(start, 1000, display, picture), cv::Rect(100, 200, 450, 600));
    // Narrower than the floor where the picture ends: the box stays inside.
    const cv::Rect at_edge(560, 10, 30, 40);
    const cv::Rect r = resized_box(at_edge, -10, display, picture);
    EXPECT_EQ(r, cv::Rect(560, 10, 40, 53));
    for (const cv::Rect &b : {resized_box(start, 75, display, picture), resized_box(start, 1000, display, picture), r}) {
        EXPECT_TRUE(inside(b, cv::Size(600, 800))) << b;
        EXPECT_TRUE(three_by_four(b)) << b;
    }
}

}  // namespace
