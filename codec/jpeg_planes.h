#pragma once
// A JPEG's own planes, read and written through libjpeg's raw data mode: the
// luma at full size and the chroma at half size each way (4:2:0), never
// converted to RGB and back. Re-encoding a camera photo this way costs the
// decode and the encode only.

#include "codec/jpeg_decoder.h"
#include "codec/jpeg_encoder.h"

#include <opencv2/core.hpp>

#include <cstdint>
#include <optional>
#include <string>

namespace jpeg {

struct Planes {
    cv::Mat y;        // 8-bit, the picture's size
    cv::Mat cb, cr;   // 8-bit, half the size each way (rounded up); empty for a grey picture
    bool grey() const { return cb.empty(); }
};

// A grey or YCbCr JPEG as its planes, chroma brought to 4:2:0 (averaged where
// it was stored finer), with its EXIF orientation (1..8; 1 when it states
// none) in *orientation. Nothing for a JPEG of another kind (CMYK, RGB,
// chroma coarser than 4:2:0) or of more than max_pixels, which needs a full
// decode or a refusal. Throws decode_error for a JPEG that fails or decodes
// only with a warning.
std::optional<Planes> decode_planes(const std::string &bytes, std::int64_t max_pixels, int *orientation);

// The planes with a colour JPEG's chroma that is neutral everywhere (within a
// level of grey) dropped: a grey photo stored as colour.
void drop_neutral_chroma(Planes &planes);

// Planes of the same picture turned upright by an EXIF orientation (1..8).
Planes oriented(const Planes &planes, int orientation);

// A baseline JPEG of the planes: grey, or YCbCr 4:2:0, standard Huffman tables.
// Throws encode_error.
std::string encode_planes(const Planes &planes, int quality);

// A grey or YCbCr JPEG re-encoded at quality as decode_planes and
// encode_planes would (grey stays grey, chroma neutral everywhere dropped),
// band by band as it decodes: 16 rows are held, never the picture. Nothing
// for a JPEG decode_planes would not take. Throws decode_error or encode_error.
struct Transcoded {
    std::string bytes;
    int width = 0;
    int height = 0;
    int components = 3;   // 1: grey
};
std::optional<Transcoded> transcode(const std::string &bytes, int quality, std::int64_t max_pixels);

// The EXIF orientation a JPEG states in its APP1 segment (1..8), 1 when none.
int exif_orientation(const std::string &bytes);

}  // namespace jpeg
