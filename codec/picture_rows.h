#pragma once
// A picture handed over row by row.

#include <cstdint>
#include <functional>

namespace image_codec {

// The rows of a picture in order, each asked for once (y = 0, 1, ...); a
// pointer stays valid until the next call. It may throw.
using RowSource = std::function<const std::uint8_t *(int y)>;

}  // namespace image_codec
