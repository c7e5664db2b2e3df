#include "codec/orientation.h"

#include <opencv2/core.hpp>

#include <algorithm>
#include <cstdint>

namespace orient {

namespace {

// An orientation as a mirror (left to right) first, then a clockwise turn.
struct Steps {
    bool mirror;
    int turn;
};

constexpr Steps kSteps[9] = {{false, 0},  {false, 0},   {true, 0},    {false, 180}, {true, 180},
                             {true, 270}, {false, 90},  {true, 90},   {false, 270}};

// Orientations 5 to 8 of one 8-bit plane in one pass, tile by tile so both
// sides stay in cache (a plain transpose misses it on every sample): output
// row r, column c takes input row (mirror_rows ? H - 1 - c : c), column
// (mirror_cols ? W - 1 - r : r).
cv::Mat transposed_plane(const cv::Mat &in, bool mirror_rows, bool mirror_cols)
{
    constexpr int kTile = 32;
    cv::Mat out(in.cols, in.rows, CV_8UC1);
    const int w = in.cols, h = in.rows;
    for (int r0 = 0; r0 < out.rows; r0 += kTile)
        for (int c0 = 0; c0 < out.cols; c0 += kTile) {
            const int r1 = std::min(r0 + kTile, out.rows), c1 = std::min(c0 + kTile, out.cols);
            for (int r = r0; r < r1; ++r) {
                std::uint8_t *d = out.ptr<std::uint8_t>(r);
                const int col = mirror_cols ? w - 1 - r : r;
                for (int c = c0; c < c1; ++c)
                    d[c] = in.ptr<std::uint8_t>(mirror_rows ? h - 1 - c : c)[col];
            }
        }
    return out;
}

}  // namespace

cv::Mat upright(const cv::Mat &picture, int orientation)
{
    if (picture.type() == CV_8UC1 && orientation >= 5 && orientation <= 8)
        return transposed_plane(picture, orientation == 6 || orientation == 7, orientation == 7 || orientation == 8);
    cv::Mat out;
    switch (orientation) {
    case 2: cv::flip(picture, out, 1); break;
    case 3: cv::rotate(picture, out, cv::ROTATE_180); break;
    case 4: cv::flip(picture, out, 0); break;
    case 5: cv::transpose(picture, out); break;
    case 6: cv::rotate(picture, out, cv::ROTATE_90_CLOCKWISE); break;
    case 7:
        cv::transpose(picture, out);
        cv::rotate(out, out, cv::ROTATE_180);
        break;
    case 8: cv::rotate(picture, out, cv::ROTATE_90_COUNTERCLOCKWISE); break;
    default: return picture;
    }
    return out;
}

int then_turned(int orientation, int angle)
{
    const int a = ((angle % 360) + 360) % 360;
    if (a % 90 != 0)
        return orientation;
    const Steps s = kSteps[orientation >= 1 && orientation <= 8 ? orientation : 1];
    const int turn = (s.turn + a) % 360;
    for (int o = 1; o <= 8; ++o)
        if (kSteps[o].mirror == s.mirror && kSteps[o].turn == turn)
            return o;
    return orientation;
}

}  // namespace orient
