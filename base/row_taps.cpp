/*
 * Computes each row's weighted sums either one sample at a time or, with AVX2, eight at a time.
 * The constructor plans Groups once, from the samples and the row width. run() lets Groups do
 * every whole group of eight and finishes the rest with one(). A group is gathered by byte
 * shuffles only when each of its halves of four samples reads within 16 bytes of the row. Other
 * groups are summed by one() inside the same loop. Without AVX2 at build time, Groups does nothing
 * and reports zero done.
 */
#include "base/row_taps.h"

#include "base/processor.h"

#include <algorithm>
#include <cstddef>

#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>
#define ROW_TAPS_AVX2 1
#endif

namespace taps {

#ifdef ROW_TAPS_AVX2

namespace {

// An aligned load: the table must start on a 32-byte boundary. Every shuffle and weight row does,
// because Group is aligned to 32 and each row is 32 bytes long.
__attribute__((target("avx2"), always_inline)) inline __m256i load(const void *table)
{
    return _mm256_load_si256(static_cast<const __m256i *>(table));
}

}  // namespace

// Eight samples: two halves of four, each gathered from the 16 bytes of the
// row at its base. Pair p of taps goes through shuffle[p] into 16-bit lanes
// beside each other, and one multiply-add sums the pair with weight[p].
template <int N>
struct RowTaps<N>::Groups {
    struct alignas(32) Group {
        std::array<std::array<unsigned char, 32>, N / 2> shuffle;
        std::array<std::array<short, 16>, N / 2> weight;
        std::array<int, 2> base;
        bool gathered = true;
    };
    std::vector<Group> groups;

    Groups(const std::vector<Sample<N>> &samples, int row_bytes)
    {
        // Only whole groups of eight are planned. With 21 samples, two groups cover 0 to 15, and
        // samples 16 to 20 go to one(). Once a half fails, the other half is not planned.
        groups.resize(samples.size() / 8);
        for (std::size_t g = 0; g < groups.size(); ++g)
            for (int half = 0; half < 2 && groups[g].gathered; ++half)
                plan_half(groups[g], &samples[g * 8 + static_cast<std::size_t>(half) * 4], half, row_bytes);
    }

    static void plan_half(Group &group, const Sample<N> *four, int half, int row_bytes)
    {
        int lo = row_bytes, hi = -1;
        for (int i = 0; i < 4; ++i)
            for (int at : four[i].at)
                lo = std::min(lo, at), hi = std::max(hi, at);
        // The window starts at the lowest byte used, but no later than row_bytes - 16, so the
        // 16-byte load stays inside the row. For example, row_bytes 100 and lo 90 give base 84,
        // which reads bytes 84 to 99.
        const int base = std::min(lo, row_bytes - 16);
        // A byte 16 or more past base lies outside the window, so the whole group falls back to
        // one().
        if (hi - base >= 16) {
            group.gathered = false;
            return;
        }
        group.base[static_cast<std::size_t>(half)] = base;
        for (int i = 0; i < 4; ++i)
            for (int k = 0; k < N; ++k) {
                auto &shuffle = group.shuffle[static_cast<std::size_t>(k / 2)];
                // Each sample owns a 32-bit slot of its 128-bit half, and tap k goes to 16-bit
                // lane k%2 of table k/2. For example, half 1, sample 2, tap 3 gives shuffle[1]
                // byte 16 + 8 + 2 = 26. Its weight index 8 + 4 + 1 = 13 is that byte's 16-bit
                // lane.
                const std::size_t byte = static_cast<std::size_t>(half * 16 + i * 4 + (k % 2) * 2);
                shuffle[byte] = static_cast<unsigned char>(four[i].at[static_cast<std::size_t>(k)] - base);
                shuffle[byte + 1] = 0x80;   // the high byte of the lane: zero
                group.weight[static_cast<std::size_t>(k / 2)][static_cast<std::size_t>(half * 8 + i * 2 + k % 2)] =
                    four[i].weight[static_cast<std::size_t>(k)];
            }
    }

    // The samples gathered; returns how many were done.
    __attribute__((target("avx2"))) int run(const RowTaps &taps, const unsigned char *row, int *out) const
    {
        int i = 0;
        for (const Group &g : groups) {
            if (g.gathered) {
                // The high 128 bits come from base[1] and the low 128 bits from base[0], matching
                // the half*16 offsets in the tables. Byte shuffles stay within each 128-bit half.
                const __m256i window = _mm256_loadu2_m128i(reinterpret_cast<const __m128i *>(row + g.base[1]),
                                                           reinterpret_cast<const __m128i *>(row + g.base[0]));
                // madd multiplies neighbouring 16-bit lanes and adds each pair into 32 bits. Lane
                // half*4+i thus holds sample i's sum over one tap pair. With N=4, the second pair
                // is added in the loop below.
                __m256i sum = _mm256_madd_epi16(_mm256_shuffle_epi8(window, load(g.shuffle[0].data())),
                                                load(g.weight[0].data()));
                for (std::size_t p = 1; p < N / 2; ++p)
                    sum = _mm256_add_epi32(
                        sum, _mm256_madd_epi16(_mm256_shuffle_epi8(window, load(g.shuffle[p].data())),
                                               load(g.weight[p].data())));
                _mm256_storeu_si256(reinterpret_cast<__m256i *>(out + i), sum);
            } else {
                for (int k = 0; k < 8; ++k)
                    out[i + k] = taps.one(row, i + k);
            }
            i += 8;
        }
        return i;
    }
};

#else

template <int N>
struct RowTaps<N>::Groups {
    int run(const RowTaps &, const unsigned char *, int *) const { return 0; }
};

#endif

template <int N>
RowTaps<N>::RowTaps(std::vector<Sample<N>> samples, int row_bytes) : samples_(std::move(samples))
{
#ifdef ROW_TAPS_AVX2
    // row_bytes >= 16 keeps row_bytes - 16 from going negative. With fewer than eight samples
    // there is no group to plan.
    if (processor::has_avx2() && row_bytes >= 16 && samples_.size() >= 8)
        groups_ = std::make_unique<Groups>(samples_, row_bytes);
#endif
}

template <int N>
RowTaps<N>::~RowTaps() = default;
template <int N>
RowTaps<N>::RowTaps(RowTaps &&) noexcept = default;
template <int N>
RowTaps<N> &RowTaps<N>::operator=(RowTaps &&) noexcept = default;

template <int N>
int RowTaps<N>::one(const unsigned char *row, int i) const
{
    const Sample<N> &s = samples_[static_cast<std::size_t>(i)];
    int sum = 0;
    for (int k = 0; k < N; ++k)
        sum += row[s.at[static_cast<std::size_t>(k)]] * s.weight[static_cast<std::size_t>(k)];
    return sum;
}

template <int N>
void RowTaps<N>::run(const unsigned char *row, int *out) const
{
    // Groups returns a multiple of eight, and the loop sums the remaining samples one by one.
    int i = groups_ ? groups_->run(*this, row, out) : 0;
    for (const int count = size(); i < count; ++i)
        out[i] = one(row, i);
}

// Only these two widths are built; the header declares them extern.
template class RowTaps<2>;
template class RowTaps<4>;

}  // namespace taps
