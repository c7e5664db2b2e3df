#include "codec/cubic_resize.h"

#include "base/processor.h"
#include "base/row_taps.h"

#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>
#define CUBIC_X86 1
#endif

// The arithmetic is cv::resize's own for 8-bit pictures in OpenCV 4.6's SSE2
// build: weights in 11-bit fixed point, each source row filtered across in
// integers, then four filtered rows summed per sample in single precision over
// whole groups of eight samples and in fixed point over the rest of the row.

namespace image_codec {
namespace {

constexpr int kCoefBits = 11;
constexpr int kCoefScale = 1 << kCoefBits;

// Per destination sample of one axis: the first of its four source taps and their weights.
struct Axis {
    std::vector<int> first;                  // source index of tap 0 (may be below 0 or past the end)
    std::vector<std::array<short, 4>> weights;
};

short fixed_weight(float w)
{
    const int rounded = static_cast<int>(std::lrintf(w * kCoefScale));
    return static_cast<short>(std::clamp(rounded, -32768, 32767));
}

Axis axis(int source, int target)
{
    Axis a;
    a.first.resize(static_cast<std::size_t>(target));
    a.weights.resize(static_cast<std::size_t>(target));
    const double scale = 1. / (static_cast<double>(target) / source);
    for (int d = 0; d < target; ++d) {
        float f = static_cast<float>((d + 0.5) * scale - 0.5);
        const int s = static_cast<int>(std::floor(f));
        f -= static_cast<float>(s);
        constexpr float A = -0.75f;
        float c[4];
        c[0] = ((A * (f + 1) - 5 * A) * (f + 1) + 8 * A) * (f + 1) - 4 * A;
        c[1] = ((A + 2) * f - (A + 3)) * f * f + 1;
        c[2] = ((A + 2) * (1 - f) - (A + 3)) * (1 - f) * (1 - f) + 1;
        c[3] = 1.f - c[0] - c[1] - c[2];
        a.first[static_cast<std::size_t>(d)] = s - 1;
        for (int k = 0; k < 4; ++k)
            a.weights[static_cast<std::size_t>(d)][static_cast<std::size_t>(k)] = fixed_weight(c[k]);
    }
    return a;
}

// Each source row filtered across: the bytes of each destination sample's
// four taps, clamped to the row, and their weights.
taps::RowTaps<4> across(int width, int channels, const Axis &x)
{
    std::vector<taps::Sample<4>> samples(x.first.size() * static_cast<std::size_t>(channels));
    for (std::size_t d = 0; d < samples.size(); ++d) {
        const std::size_t p = d / static_cast<std::size_t>(channels);
        const int channel = static_cast<int>(d % static_cast<std::size_t>(channels));
        for (std::size_t k = 0; k < 4; ++k) {
            const int pixel = std::clamp(x.first[p] + static_cast<int>(k), 0, width - 1);
            samples[d].at[k] = pixel * channels + channel;
            samples[d].weight[k] = x.weights[p][k];
        }
    }
    return taps::RowTaps<4>(std::move(samples), width * channels);
}

unsigned char clamp_byte(int v) { return static_cast<unsigned char>(std::clamp(v, 0, 255)); }

#ifdef CUBIC_X86
// Eight samples of the weighted sum, in the order of the four-wide steps below.
__attribute__((target("avx2"))) inline __m256 weighted_row(const int *row, __m256 weight, int at)
{
    return _mm256_mul_ps(_mm256_cvtepi32_ps(_mm256_loadu_si256(reinterpret_cast<const __m256i *>(row + at))), weight);
}

__attribute__((target("avx2"))) inline __m256i weighted_eight(const int *const rows[4], const __m256 b[4], int at)
{
    __m256 sum = weighted_row(rows[3], b[3], at);
    for (int r = 2; r >= 0; --r)
        sum = _mm256_add_ps(weighted_row(rows[r], b[r], at), sum);
    return _mm256_cvtps_epi32(sum);
}

__attribute__((target("avx2"))) int vertical_avx2(const int *const rows[4], const float b[4], unsigned char *out,
                                                  int whole)
{
    const __m256 weights[4] = {_mm256_set1_ps(b[0]), _mm256_set1_ps(b[1]), _mm256_set1_ps(b[2]),
                               _mm256_set1_ps(b[3])};
    int x = 0;
    for (; x + 16 <= whole; x += 16) {
        const __m256i words = _mm256_permute4x64_epi64(
            _mm256_packs_epi32(weighted_eight(rows, weights, x), weighted_eight(rows, weights, x + 8)), 0xD8);
        const __m256i bytes = _mm256_permute4x64_epi64(_mm256_packus_epi16(words, words), 0xD8);
        _mm_storeu_si128(reinterpret_cast<__m128i *>(out + x), _mm256_castsi256_si128(bytes));
    }
    return x;
}
#endif

// One destination row from four filtered source rows: in single-precision
// steps over whole groups of eight samples, in fixed point for the rest.
void vertical(const int *const rows[4], const std::array<short, 4> &beta, unsigned char *out, int width)
{
    const int whole = width - width % 8;
    constexpr float unit = 1.f / (kCoefScale * kCoefScale);
    const float b[4] = {beta[0] * unit, beta[1] * unit, beta[2] * unit, beta[3] * unit};
    int x = 0;
#ifdef CUBIC_X86
    if (processor::has_avx2())
        x = vertical_avx2(rows, b, out, whole);
#endif
#ifdef __SSE2__
    const __m128 b0 = _mm_set1_ps(b[0]), b1 = _mm_set1_ps(b[1]), b2 = _mm_set1_ps(b[2]), b3 = _mm_set1_ps(b[3]);
    const auto four = [&](int at) {
        const auto load = [&](int r) {
            return _mm_cvtepi32_ps(_mm_loadu_si128(reinterpret_cast<const __m128i *>(rows[r] + at)));
        };
        const __m128 s3 = _mm_mul_ps(load(3), b3);
        const __m128 s2 = _mm_add_ps(_mm_mul_ps(load(2), b2), s3);
        const __m128 s1 = _mm_add_ps(_mm_mul_ps(load(1), b1), s2);
        return _mm_cvtps_epi32(_mm_add_ps(_mm_mul_ps(load(0), b0), s1));
    };
    for (; x < whole; x += 8) {
        const __m128i words = _mm_packs_epi32(four(x), four(x + 4));
        _mm_storel_epi64(reinterpret_cast<__m128i *>(out + x), _mm_packus_epi16(words, words));
    }
#else
    for (; x < whole; ++x) {
        const float s3 = static_cast<float>(rows[3][x]) * b[3];
        const float s2 = static_cast<float>(rows[2][x]) * b[2] + s3;
        const float s1 = static_cast<float>(rows[1][x]) * b[1] + s2;
        out[x] = clamp_byte(static_cast<int>(std::nearbyint(static_cast<float>(rows[0][x]) * b[0] + s1)));
    }
#endif
    constexpr int shift = 2 * kCoefBits;
    for (; x < width; ++x) {
        const int v = rows[0][x] * beta[0] + rows[1][x] * beta[1] + rows[2][x] * beta[2] + rows[3][x] * beta[3];
        out[x] = clamp_byte((v + (1 << (shift - 1))) >> shift);
    }
}

}  // namespace

// The filtered source rows at hand (the last four asked for), and the source
// row to be read next.
struct CubicRows::State {
    RowSource source;
    int source_rows;
    Axis down;
    taps::RowTaps<4> filter;
    int width;   // samples of a resized row
    std::array<std::vector<int>, 4> ring;
    std::array<int, 4> held = {-1, -1, -1, -1};
    int next_source = 0;

    State(RowSource rows, cv::Size from, int channels, cv::Size size)
        : source(std::move(rows)), source_rows(from.height), down(axis(from.height, size.height)),
          filter(across(from.width, channels, axis(from.width, size.width))), width(size.width * channels)
    {
        for (auto &r : ring)
            r.resize(static_cast<std::size_t>(width));
    }

    // Source row r filtered; rows are asked for in order, so the rows read
    // past on the way are never asked for again.
    const int *filtered(int r)
    {
        const std::size_t slot = static_cast<std::size_t>(r % 4);
        if (held[slot] == r)
            return ring[slot].data();
        for (; next_source < r; ++next_source)
            source(next_source);
        filter.run(source(next_source++), ring[slot].data());
        held[slot] = r;
        return ring[slot].data();
    }
};

CubicRows::CubicRows(RowSource source, cv::Size from, int channels, cv::Size size)
    : state_(std::make_unique<State>(std::move(source), from, channels, size))
{
}

CubicRows::~CubicRows() = default;

void CubicRows::row(int y, unsigned char *out)
{
    State &s = *state_;
    const int first = s.down.first[static_cast<std::size_t>(y)];
    // Four rows in a row, or an edge row repeated: each in a slot of its own.
    const int *rows[4];
    for (int k = 0; k < 4; ++k)
        rows[k] = s.filtered(std::clamp(first + k, 0, s.source_rows - 1));
    vertical(rows, s.down.weights[static_cast<std::size_t>(y)], out, s.width);
}

void resize_cubic(const cv::Mat &src, cv::Mat &dst, cv::Size size)
{
    const int channels = src.channels();
    if (src.depth() != CV_8U || (channels != 1 && channels != 3) || src.empty() || size.width <= 0 ||
        size.height <= 0) {
        cv::resize(src, dst, size, 0, 0, cv::INTER_CUBIC);
        return;
    }
    cv::Mat out(size, src.type());
    CubicRows rows([&src](int y) { return src.ptr<unsigned char>(y); }, src.size(), channels, size);
    for (int y = 0; y < size.height; ++y)
        rows.row(y, out.ptr<unsigned char>(y));
    dst = out;
}

}  // namespace image_codec
