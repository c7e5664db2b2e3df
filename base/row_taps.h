#pragma once
// Weighted sums of a few bytes of a row, the same sums for every row: the
// horizontal step of a resize or of a smoothed painting.

#include <array>
#include <memory>
#include <vector>

namespace taps {

// One sum: the bytes of the row it takes (each within the row) and their weights.
template <int N>
struct Sample {
    std::array<int, N> at;
    std::array<short, N> weight;
};

// Computes out[i] = sum of samples[i].weight[k] * row[samples[i].at[k]] for
// every sample, exactly, in 32-bit integers. Where the processor has AVX2,
// eight samples at a time, gathered by byte shuffles from 16 bytes of the row
// when their bytes lie that close together; one by one otherwise.
template <int N>
class RowTaps {
    static_assert(N == 2 || N == 4);

public:
    RowTaps(std::vector<Sample<N>> samples, int row_bytes);
    ~RowTaps();
    RowTaps(RowTaps &&) noexcept;
    RowTaps &operator=(RowTaps &&) noexcept;

    int size() const { return static_cast<int>(samples_.size()); }
    void run(const unsigned char *row, int *out) const;

private:
    struct Groups;

    int one(const unsigned char *row, int i) const;

    std::vector<Sample<N>> samples_;
    std::unique_ptr<Groups> groups_;   // none without AVX2
};

extern template class RowTaps<2>;
extern template class RowTaps<4>;

}  // namespace taps
