#pragma once
// A picture handed over row by row.

#include <cstddef>
#include <cstdint>
#include <functional>

namespace image_codec {

// The rows of a picture in order, each asked for once (y = 0, 1, ...); a
// pointer stays valid until the next call. It may throw.
using RowSource = std::function<const std::uint8_t *(int y)>;

// The rows of a picture held whole in memory, stride bytes apart.
inline RowSource rows_at(const std::uint8_t *pixels, std::ptrdiff_t stride)
{
    return [pixels, stride](int y) { return pixels + static_cast<std::ptrdiff_t>(y) * stride; };
}

}  // namespace image_codec
