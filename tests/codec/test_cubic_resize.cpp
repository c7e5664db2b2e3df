// The bicubic resize against OpenCV's own, pixel for pixel.

#include "codec/cubic_resize.h"

#include <gtest/gtest.h>

#include <opencv2/imgproc.hpp>

#include <cstring>
#include <random>
#include <vector>

namespace {

// A picture of one of the kinds that tell rounding apart: noise, hard
// black-and-white edges, a flat colour and a smooth ramp.
cv::Mat picture(std::mt19937 &rng, int width, int height, int channels, int kind)
{
    // CV_8UC(channels) gives one byte per sample, and each kind fills all width × channels bytes
    // of every row, so a 3-channel row of width 10 is 30 bytes.
    cv::Mat m(height, width, CV_8UC(channels));
    switch (kind) {
    case 0:
        // randu's upper bound is exclusive, so the samples span 0 to 255.
        cv::randu(m, 0, 256);
        break;
    case 1:
        // Each sample is chosen on its own, so the three channels of one pixel can differ and
        // colour edges appear inside a pixel as well as between pixels.
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width * channels; ++x)
                m.ptr(y)[x] = rng() % 2 ? 255 : 0;
        break;
    case 2:
        // The same grey level goes into every channel of every pixel.
        m.setTo(cv::Scalar::all(static_cast<double>(rng() % 256)));
        break;
    default:
        // For example, the sample at x = 10, y = 2 is (70 + 26) % 256 = 96, and the ramp wraps
        // back to 0 where the sum passes 255.
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width * channels; ++x)
                m.ptr(y)[x] = static_cast<unsigned char>((x * 7 + y * 13) % 256);
    }
    return m;
}

// The first sample that differs, as "x,y", or "" when none does.
std::string first_difference(const cv::Mat &a, const cv::Mat &b)
{
    // Any non-empty string makes the caller's comparison with "" fail, so a size or type mismatch
    // fails the test just as a differing sample does.
    if (a.size() != b.size() || a.type() != b.type())
        return "size or type";
    // x counts samples, not pixels, so in a 3-channel picture a reported x of 7 is pixel 2,
    // channel 1.
    for (int y = 0; y < a.rows; ++y)
        for (int x = 0; x < a.cols * a.channels(); ++x)
            if (a.ptr(y)[x] != b.ptr(y)[x])
                return std::to_string(x) + "," + std::to_string(y);
    return "";
}

TEST(CubicResize, GivesOpenCVsPixels)
{
    // The fixed seed draws the same 1500 cases on every run, so a failure can be reproduced.
    std::mt19937 rng(7);
    for (int i = 0; i < 1500; ++i) {
        const int channels = rng() % 2 ? 3 : 1;
        // Every third case may be up to 900 × 200; the others are at most 60 × 60.
        const bool large = i % 3 == 0;
        // rng() % n + 1 gives 1 to n, so pictures one pixel wide or high are drawn too.
        const int width = 1 + static_cast<int>(rng() % (large ? 900 : 60));
        const int height = 1 + static_cast<int>(rng() % (large ? 200 : 60));
        const int kind = static_cast<int>(rng() % 4);
        const cv::Mat src = picture(rng, width, height, channels, kind);
        // Mostly smaller, some larger.
        const bool larger = rng() % 4 == 0;
        // A source 10 wide gets a target width from 1 to 20 when larger and from 1 to 10
        // otherwise.
        const cv::Size size(1 + static_cast<int>(rng() % (larger ? 2 * width : width)),
                            1 + static_cast<int>(rng() % (larger ? 2 * height : height)));
        cv::Mat ours, theirs;
        // OpenCV's result is the reference, and samples must match exactly, with no tolerance for
        // rounding.
        cv::resize(src, theirs, size, 0, 0, cv::INTER_CUBIC);
        image_codec::resize_cubic(src, ours, size);
        // ASSERT stops at the first failing case, and the message names the source size, channels,
        // kind and target size needed to repeat it.
        ASSERT_EQ(first_difference(ours, theirs), "")
            << width << "x" << height << "x" << channels << " kind " << kind << " to " << size.width << "x"
            << size.height;
    }
}

TEST(CubicResize, TakesAPartOfAPictureAndLeavesOtherKindsToOpenCV)
{
    std::mt19937 rng(3);
    const cv::Mat whole = picture(rng, 300, 120, 3, 0);
    // The view's rows keep the parent's step of 900 bytes while holding only 750, so a resize that
    // assumed packed rows would read the wrong pixels.
    const cv::Mat part = whole(cv::Rect(17, 9, 250, 100));   // rows not contiguous
    cv::Mat ours, theirs;
    image_codec::resize_cubic(part, ours, {187, 71});
    cv::resize(part, theirs, {187, 71}, 0, 0, cv::INTER_CUBIC);
    EXPECT_EQ(first_difference(ours, theirs), "");

    // These types go through resize_cubic too and must match OpenCV exactly, as a zero infinity
    // norm requires.
    for (const int type : {CV_8UC4, CV_16UC1, CV_32FC3}) {
        cv::Mat src(40, 50, type);
        cv::randu(src, 0, 200);
        image_codec::resize_cubic(src, ours, {31, 23});
        cv::resize(src, theirs, {31, 23}, 0, 0, cv::INTER_CUBIC);
        EXPECT_EQ(cv::norm(ours, theirs, cv::NORM_INF), 0) << type;
    }
}

TEST(CubicResize, MakesRowsFromOnlyTheSourceRowsTheyNeed)
{
    std::mt19937 rng(6);
    // A 200 × 300 source halved to 100 × 150.
    const cv::Mat src = picture(rng, 200, 300, 1, 0);
    cv::Mat whole;
    // The whole-picture resize is the reference for the row-by-row one below.
    image_codec::resize_cubic(src, whole, {100, 150});
    int asked = 0;   // source rows handed over
    // The callback hands over a pointer to source row y and records each request, so the test sees
    // which source rows CubicRows reads.
    image_codec::CubicRows rows(
        [&](int y) {
            EXPECT_EQ(y, asked);   // in order, each once
            ++asked;
            return src.ptr<std::uint8_t>(y);
        },
        src.size(), 1, {100, 150});
    // One output row holds 100 single-channel samples.
    std::vector<unsigned char> line(100);
    // Only the first ten output rows are made, so the rows read must stop well short of the
    // source's 300.
    for (int y = 0; y < 10; ++y) {
        rows.row(y, line.data());
        EXPECT_EQ(std::memcmp(line.data(), whole.ptr(y), line.size()), 0) << y;
    }
    // Row 9 of a half-size picture draws on source rows 17 to 20: none further is read.
    EXPECT_EQ(asked, 21);
}

}  // namespace
