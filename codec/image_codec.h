#pragma once
// Image files in and out for the engines: JPEG, PNG, TIFF, BMP, GIF and PNM
// decoded by MuPDF, WebP by libwebp, JPEG encoded by libjpeg. Every failure is
// an EngineError naming the file and saying what went wrong: "Không đọc được
// ảnh '{name}'", with the reason after a colon where there is more to say.

#include "base/engine_error.h"
#include "codec/jpeg_planes.h"

#include <QString>

#include <opencv2/core.hpp>

#include <cstdint>
#include <optional>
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
// the file's name for messages. A picture that decodes only with a warning of
// damage (pixels missing, e.g. a PNG cut short) is refused, never handed out
// with what the decoder filled in; other warnings (a BMP's colour profile
// passed over) are not damage.
cv::Mat decode_bgr(const std::string &bytes, const QString &name);

// Pictures in an image file held in memory: a TIFF's pages, else 1.
int picture_count(const std::string &bytes, const QString &name);

// read_image_file, then decode_bgr.
cv::Mat read_bgr(const QString &path);

// A baseline JPEG of an 8-bit BGR (or grey) image at quality, with 4:2:0
// chroma and standard Huffman tables. Throws EngineError.
std::string encode_jpeg(const cv::Mat &image, int quality);

// A picture on its way into a JPEG: 8-bit BGR or grey pixels, or the planes
// of a JPEG as it was read (no colour conversion either way).
struct Picture {
    cv::Mat pixels;                       // BGR or grey; empty when planes hold the picture
    std::optional<jpeg::Planes> planes;
    int width() const { return planes ? planes->y.cols : pixels.cols; }
    int height() const { return planes ? planes->y.rows : pixels.rows; }
    bool grey() const { return planes ? planes->grey() : pixels.channels() == 1; }
};

// The first picture of an image file held in memory, upright by its EXIF
// orientation and then turned clockwise by angle (a multiple of 90 degrees),
// a grey picture kept grey: a grey or YCbCr JPEG as its planes (a colour one
// whose chroma is neutral everywhere as grey), anything else as decode_bgr
// gives it, one channel when it is grey. Fails as decode_bgr does.
Picture decode_picture(const std::string &bytes, const QString &name, int angle = 0);

// 8-bit BGR pixels (or grey) turned clockwise by angle, one channel when the
// three are equal everywhere.
Picture picture_of(const cv::Mat &pixels, int angle = 0);

struct EncodedJpeg {
    std::string bytes;
    int width = 0;
    int height = 0;
    int components = 3;   // 1 for a grey picture
};

// A baseline JPEG of the picture at quality, 4:2:0 chroma (grey: one
// component), standard Huffman tables. Throws EngineError.
EncodedJpeg encode_jpeg(const Picture &picture, int quality);

// decode_picture, then encode_jpeg; an upright grey or YCbCr JPEG (no
// orientation, no turn) is re-encoded band by band as it decodes, the picture
// never held whole.
EncodedJpeg transcode_jpeg(const std::string &bytes, const QString &name, int angle, int quality);

}  // namespace image_codec
