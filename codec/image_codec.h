#pragma once
// Image files in and out for the engines: JPEG, PNG, TIFF, BMP, GIF and PNM
// decoded by MuPDF, WebP by libwebp, JPEG encoded by libjpeg. Every failure is
// an EngineError naming the file and saying what went wrong: "Không đọc được
// ảnh '{name}'", with the reason after a colon where there is more to say.

#include "base/engine_error.h"

#include <QString>

#include <opencv2/core.hpp>

#include <cstdint>
#include <string>

namespace image_codec {

// Bounds on what one image may cost: the file read whole, and the pixels its
// header declares (checked before anything is decoded).
inline constexpr std::int64_t MAX_IMAGE_FILE_BYTES = std::int64_t(1) << 30;
inline constexpr std::int64_t MAX_IMAGE_PIXELS = std::int64_t(1) << 28;

// The bytes of an image file. Links are followed; anything that is not a
// regular file (a folder, a device, a FIFO) is refused without blocking, and so
// is a file over MAX_IMAGE_FILE_BYTES.
std::string read_image_file(const QString &path);

// The first picture of an image file held in memory, as 8-bit BGR turned
// upright by its EXIF orientation, transparent parts laid over white. name is
// the file's name for messages. A picture that decodes only with a warning
// (pixels missing or damaged, e.g. a PNG cut short) is refused, never handed
// out with what the decoder filled in.
cv::Mat decode_bgr(const std::string &bytes, const QString &name);

// Pictures in an image file held in memory: a TIFF's pages, else 1.
int picture_count(const std::string &bytes, const QString &name);

// read_image_file, then decode_bgr.
cv::Mat read_bgr(const QString &path);

// A baseline JPEG of an 8-bit BGR (or grey) image at quality, with 4:2:0
// chroma and standard Huffman tables. Throws EngineError.
std::string encode_jpeg(const cv::Mat &image, int quality);

}  // namespace image_codec
