#pragma once
// Baseline JPEG encoding through libjpeg, with the quality, chroma subsampling
// and Huffman optimisation under the caller's control.

#include "base/engine_error.h"
#include "codec/picture_rows.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

namespace jpeg {

// Memory that the optimised encodes of one thread reuse: the coefficients of
// the whole picture, which the Huffman optimisation holds, are kept for the
// next picture instead of being asked anew from the system each time. One
// encode at a time; it holds as much as the largest picture needed.
class EncodeScratch {
public:
    EncodeScratch();
    ~EncodeScratch();
    EncodeScratch(EncodeScratch &&) noexcept;
    EncodeScratch &operator=(EncodeScratch &&) noexcept;

    struct Memory;
    Memory &memory() { return *memory_; }

private:
    std::unique_ptr<Memory> memory_;
};

// Pixels that cannot be encoded: an EngineError of ErrorCode::Encode, why its only text.
inline EngineError encode_error(const std::string &why)
{
    return EngineError(ErrorCode::Encode, QString(), QString(), QString::fromStdString(why));
}

struct EncodeOptions {
    int quality = 75;       // 1..100
    int subsampling = 0;    // 0 = 4:4:4, 1 = 4:2:2, 2 = 4:2:0
    bool optimize = true;   // optimised Huffman tables
    bool bgr = false;       // three components given in blue, green, red order
    int dpi = 0;            // above 0: the JFIF density, in dots per inch (else none stated)
    EncodeScratch *scratch = nullptr;   // memory to reuse (none: libjpeg's own)
};

// Encodes 8-bit grey (components 1) or RGB (components 3; BGR with
// options.bgr) rows, stride bytes apart. Throws encode_error.
std::string encode(const std::uint8_t *pixels, int width, int height, int components, std::ptrdiff_t stride,
                   const EncodeOptions &options);

// As encode, but an optimised encode gives up (none) as soon as it is sure to
// come to more than limit bytes: once its tables are made, before a byte is
// written, when the coded picture alone would take more.
std::optional<std::string> encode_unless_larger(const std::uint8_t *pixels, int width, int height, int components,
                                                std::ptrdiff_t stride, const EncodeOptions &options,
                                                std::size_t limit);

// The same with the rows handed over by rows as the encoder takes them: once
// it gives up, no more are asked for. What rows throws is thrown here.
std::optional<std::string> encode_unless_larger(const image_codec::RowSource &rows, int width, int height,
                                                int components, const EncodeOptions &options, std::size_t limit);

}  // namespace jpeg
