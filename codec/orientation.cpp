#include "codec/orientation.h"

#include <opencv2/core.hpp>

#include <algorithm>
#include <cstdint>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace orient {

namespace {

// An orientation as a mirror (left to right) first, then a clockwise turn.
struct Steps {
    bool mirror;
    int turn;
};

constexpr Steps kSteps[9] = {{false, 0},  {false, 0},   {true, 0},    {false, 180}, {true, 180},
                             {true, 270}, {false, 90},  {true, 90},   {false, 270}};

#if defined(__SSE2__)
// Transposes 16 rows of 16 bytes: afterwards v[k] holds byte k of every row, rows in order.
void transpose_16x16(__m128i v[16])
{
    __m128i a[16], b[16];
    for (int i = 0; i < 8; ++i) {   // rows 2i, 2i + 1 interleaved: bytes 0..7, then 8..15
        a[i] = _mm_unpacklo_epi8(v[2 * i], v[2 * i + 1]);
        a[i + 8] = _mm_unpackhi_epi8(v[2 * i], v[2 * i + 1]);
    }
    for (int h = 0; h < 16; h += 8)   // rows 4i .. 4i + 3: b[4 kb + i] holds bytes 4 kb .. 4 kb + 3
        for (int i = 0; i < 4; ++i) {
            b[h + i] = _mm_unpacklo_epi16(a[h + 2 * i], a[h + 2 * i + 1]);
            b[h + i + 4] = _mm_unpackhi_epi16(a[h + 2 * i], a[h + 2 * i + 1]);
        }
    for (int kb = 0; kb < 4; ++kb)   // rows 8i .. 8i + 7: a[4 kb + 2p + i] holds bytes 4 kb + 2p, + 1
        for (int i = 0; i < 2; ++i) {
            a[kb * 4 + i] = _mm_unpacklo_epi32(b[kb * 4 + 2 * i], b[kb * 4 + 2 * i + 1]);
            a[kb * 4 + i + 2] = _mm_unpackhi_epi32(b[kb * 4 + 2 * i], b[kb * 4 + 2 * i + 1]);
        }
    for (int kb = 0; kb < 4; ++kb)   // all 16 rows: one byte each
        for (int p = 0; p < 2; ++p) {
            const __m128i lo = a[kb * 4 + p * 2], hi = a[kb * 4 + p * 2 + 1];
            v[4 * kb + 2 * p] = _mm_unpacklo_epi64(lo, hi);
            v[4 * kb + 2 * p + 1] = _mm_unpackhi_epi64(lo, hi);
        }
}
#endif

// Orientations 5 to 8 of one 8-bit plane in one pass, tile by tile so both
// sides stay in cache (a plain transpose misses it on every sample): output
// row r, column c takes input row (mirror_rows ? H - 1 - c : c), column
// (mirror_cols ? W - 1 - r : r).
cv::Mat transposed_plane(const cv::Mat &in, bool mirror_rows, bool mirror_cols)
{
    constexpr int kTile = 32;
    cv::Mat out(in.cols, in.rows, CV_8UC1);
    const int w = in.cols, h = in.rows;
    const auto in_row = [&](int c) { return in.ptr<std::uint8_t>(mirror_rows ? h - 1 - c : c); };
    for (int r0 = 0; r0 < out.rows; r0 += kTile)
        for (int c0 = 0; c0 < out.cols; c0 += kTile) {
            const int r1 = std::min(r0 + kTile, out.rows), c1 = std::min(c0 + kTile, out.cols);
            int whole_r = r0, whole_c = c0;   // where the blocks of 16 x 16 end
#if defined(__SSE2__)
            whole_r = r0 + (r1 - r0) / 16 * 16;
            whole_c = c0 + (c1 - c0) / 16 * 16;
            for (int r = r0; r < whole_r; r += 16)
                for (int c = c0; c < whole_c; c += 16) {
                    // Input columns col(r) .. col(r + 15), in rising order in memory.
                    const int first_col = mirror_cols ? w - 16 - r : r;
                    __m128i v[16];
                    for (int j = 0; j < 16; ++j)
                        v[j] = _mm_loadu_si128(reinterpret_cast<const __m128i *>(in_row(c + j) + first_col));
                    transpose_16x16(v);
                    for (int t = 0; t < 16; ++t) {
                        std::uint8_t *d = out.ptr<std::uint8_t>(mirror_cols ? r + 15 - t : r + t) + c;
                        _mm_storeu_si128(reinterpret_cast<__m128i *>(d), v[t]);
                    }
                }
#endif
            for (int r = r0; r < r1; ++r) {
                std::uint8_t *d = out.ptr<std::uint8_t>(r);
                const int col = mirror_cols ? w - 1 - r : r;
                for (int c = r < whole_r ? whole_c : c0; c < c1; ++c)
                    d[c] = in_row(c)[col];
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
