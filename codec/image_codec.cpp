/*
 * Turns image file bytes into pixels or JPEG planes, and those into JPEG bytes, with every failure
 * an EngineError naming the file. decode_bgr uses libwebp for WebP and MuPDF for the rest, a GIF
 * cut to its first frame; decode_picture tries JPEG planes first and falls back to those. Pixel
 * counts from headers are checked before decoding. transcode_jpeg streams only JPEGs that need no
 * turn, and otherwise decodes a Picture and encodes it.
 */
#include "codec/image_codec.h"

#include "base/file_safety.h"
#include "codec/jpeg_encoder.h"
#include "codec/orientation.h"
#include "mupdf/mupdf_image_files.h"

#include <QFileInfo>

#include <opencv2/imgproc.hpp>

#include <webp/decode.h>


namespace image_codec {

namespace {

// Every read failure goes through here: a fixed message with the file's name and optional reason,
// code Decode unless told otherwise.
[[noreturn]] void fail(const QString &name, const QString &why = {}, ErrorCode code = ErrorCode::Decode)
{
    throw EngineError(code, QStringLiteral("Không đọc được ảnh"), name, why);
}

void check_pixels(std::int64_t width, std::int64_t height, const QString &name)
{
    if (width <= 0 || height <= 0)
        fail(name);
    // The product is taken in 64 bits: 20000 x 20000 gives 400000000, over 268435456, so TooLarge,
    // with the limit shown as 268 million.
    if (width * height > MAX_IMAGE_PIXELS)
        fail(name,
             QStringLiteral("ảnh quá lớn (%1 x %2 điểm ảnh, tối đa %3 triệu điểm ảnh)")
                 .arg(width)
                 .arg(height)
                 .arg(MAX_IMAGE_PIXELS / 1000000),
             ErrorCode::TooLarge);
}

// A failure of MuPDF's loaders: a picture it reads only with a warning of
// damage is damaged (it fills in what is missing); any other is no picture it reads.
[[noreturn]] void fail_reading(const QString &name, const mu::MuError &e)
{
    // MuPDF's damage is told apart by the error's dynamic type, and its message then becomes the
    // reason.
    if (dynamic_cast<const mu::DamagedError *>(&e))
        fail(name, e.message(), ErrorCode::Damaged);
    fail(name);
}

bool is_webp(const std::string &bytes)
{
    return bytes.size() >= 12 && bytes.compare(0, 4, "RIFF") == 0 && bytes.compare(8, 4, "WEBP") == 0;
}

// A GIF cut after its first picture (MuPDF paints every frame in turn onto one
// canvas); anything it cannot follow comes back whole, for MuPDF to judge.
std::string first_gif_frame(const std::string &gif)
{
    const auto at = [&](std::size_t i) { return static_cast<std::uint8_t>(gif[i]); };
    const auto skip_sub_blocks = [&](std::size_t pos) {
        while (pos < gif.size() && at(pos) != 0)
            pos += 1 + at(pos);
        return pos + 1;
    };
    // Bytes of a colour table when bit 0x80 is set: three per entry, 2 << (flags & 7) entries, so
    // low bits 7 give 768.
    const auto colour_table = [&](std::uint8_t flags) { return flags & 0x80 ? 3 * (2u << (flags & 7)) : 0u; };
    if (gif.size() < 13)
        return gif;
    // The table flags sit at byte 10 of the 13-byte header, and the global table follows the
    // header.
    std::size_t pos = 13 + colour_table(at(10));
    while (pos < gif.size()) {
        if (at(pos) == 0x21 && pos + 2 < gif.size()) {   // extension
            pos = skip_sub_blocks(pos + 2);
        } else if (at(pos) == 0x2C && pos + 10 < gif.size()) {   // picture
            // The descriptor is 10 bytes with its table flags in the last, then a local table and
            // one more byte before the data sub-blocks.
            pos = skip_sub_blocks(pos + 10 + colour_table(at(pos + 9)) + 1);
            // A frame whose sub-blocks run past the end is a cut file and goes back whole;
            // otherwise the trailer byte is appended.
            return pos <= gif.size() ? gif.substr(0, pos) + ';' : gif;
        } else {
            break;
        }
    }
    return gif;
}

bool is_gif(const std::string &bytes) { return bytes.compare(0, 4, "GIF8") == 0; }

// Colour over white, alpha dropped: c * a + 255 * (1 - a), in place of the four-channel pixels.
cv::Mat over_white(const cv::Mat &bgra)
{
    cv::Mat out(bgra.rows, bgra.cols, CV_8UC3);
    for (int y = 0; y < bgra.rows; ++y) {
        const auto *s = bgra.ptr<std::uint8_t>(y);
        auto *d = out.ptr<std::uint8_t>(y);
        for (int x = 0; x < bgra.cols; ++x, s += 4, d += 3) {
            const int a = s[3];
            for (int k = 0; k < 3; ++k)
                d[k] = static_cast<std::uint8_t>((s[k] * a + 255 * (255 - a) + 127) / 255);
        }
    }
    return out;
}

cv::Mat decode_webp(const std::string &bytes, const QString &name)
{
    const auto *data = reinterpret_cast<const std::uint8_t *>(bytes.data());
    WebPBitstreamFeatures features;
    // Animated WebP is refused, and the size is checked before any buffer is made.
    if (WebPGetFeatures(data, bytes.size(), &features) != VP8_STATUS_OK || features.has_animation)
        fail(name);
    check_pixels(features.width, features.height, name);
    // libwebp writes straight into the Mat's buffer, given its size and row step.
    cv::Mat decoded(features.height, features.width, features.has_alpha ? CV_8UC4 : CV_8UC3);
    const std::size_t size = decoded.total() * decoded.elemSize();
    const int stride = static_cast<int>(decoded.step);
    const bool ok = features.has_alpha ? WebPDecodeBGRAInto(data, bytes.size(), decoded.data, size, stride) != nullptr
                                       : WebPDecodeBGRInto(data, bytes.size(), decoded.data, size, stride) != nullptr;
    if (!ok)
        fail(name);
    return features.has_alpha ? over_white(decoded) : decoded;
}

// MuPDF's decode upright by its EXIF orientation, then turned clockwise by
// angle; grey stays one channel when keep_grey.
cv::Mat decode_with_mupdf(const std::string &bytes, const QString &name, int angle, bool keep_grey)
{
    try {
        // An empty trimmed copy means the input is not a GIF, and the bytes are then opened as
        // they are.
        const std::string first_frame = is_gif(bytes) ? first_gif_frame(bytes) : std::string();
        const mu::ImageFile file = mu::ImageFile::open(first_frame.empty() ? bytes : first_frame);
        check_pixels(file.width(), file.height(), name);
        const mu::Pixmap pix = file.decode();
        // view borrows the pixmap's samples; the clone or cvtColor below makes the owned copy
        // returned, since pix goes out of scope.
        const cv::Mat view(pix.height(), pix.width(), CV_8UC(pix.components()),
                           const_cast<unsigned char *>(pix.samples()), static_cast<std::size_t>(pix.stride()));
        cv::Mat pixels;
        // MuPDF's colour pixels are RGB, so colour is reordered to BGR and grey is widened unless
        // keep_grey.
        if (pix.components() == 1 && keep_grey)
            pixels = view.clone();
        else
            cv::cvtColor(view, pixels, pix.components() == 1 ? cv::COLOR_GRAY2BGR : cv::COLOR_RGB2BGR);
        return orient::upright(pixels, orient::then_turned(file.exif_orientation(), angle));
    } catch (const mu::MuError &e) {
        fail_reading(name, e);
    } catch (const cv::Exception &) {
        fail(name);
    }
}

}  // namespace

std::string read_image_file(const QString &path)
{
    fsafe::FileBytes read = fsafe::read_regular_file(path, MAX_IMAGE_FILE_BYTES);
    // Only the file's name, not its path, goes into the message, with the reading error's own
    // code.
    if (!read)
        fail(QFileInfo(path).fileName(), read.error, read.code);
    return std::move(read.data);
}

cv::Mat decode_bgr(const std::string &bytes, const QString &name)
{
    if (bytes.empty())
        fail(name);
    // No JPEG plane path here: WebP goes to libwebp, the rest to MuPDF with no turn and grey
    // widened to BGR.
    return is_webp(bytes) ? decode_webp(bytes, name) : decode_with_mupdf(bytes, name, 0, false);
}

int picture_count(const std::string &bytes, const QString &name)
{
    // WebP is counted as one picture without being opened.
    if (is_webp(bytes))
        return 1;
    try {
        return mu::ImageFile::open(bytes).picture_count();
    } catch (const mu::MuError &e) {
        fail_reading(name, e);
    }
}

cv::Mat read_bgr(const QString &path) { return decode_bgr(read_image_file(path), QFileInfo(path).fileName()); }

std::string encode_jpeg(const cv::Mat &image, int quality)
{
    const QString what = QStringLiteral("Không mã hóa được ảnh sang JPEG");
    if (image.empty() || image.depth() != CV_8U || (image.channels() != 1 && image.channels() != 3))
        throw EngineError(ErrorCode::Encode, what, {}, QStringLiteral("ảnh không phải 8 bit xám hoặc màu"));
    try {
        return jpeg::encode(image.data, image.cols, image.rows, image.channels(), static_cast<std::ptrdiff_t>(image.step),
                            {.quality = quality, .subsampling = 2, .optimize = false, .bgr = image.channels() == 3});
    } catch (const EngineError &e) {
        // Encoder failures keep their code and reason but take the encoding message in place of
        // theirs.
        throw EngineError(e.code(), what, {}, e.why());
    }
}

namespace {

bool is_jpeg(const std::string &bytes)
{
    return bytes.size() >= 3 && static_cast<std::uint8_t>(bytes[0]) == 0xFF &&
           static_cast<std::uint8_t>(bytes[1]) == 0xD8 && static_cast<std::uint8_t>(bytes[2]) == 0xFF;
}

// True when every pixel's three channels are equal.
bool all_grey(const cv::Mat &bgr)
{
    for (int y = 0; y < bgr.rows; ++y) {
        const auto *p = bgr.ptr<std::uint8_t>(y);
        for (int x = 0; x < bgr.cols; ++x, p += 3)
            if (p[0] != p[1] || p[1] != p[2])
                return false;
    }
    return true;
}

// A JPEG as its planes; nothing when it needs MuPDF's decode (another kind,
// too large, or damaged: MuPDF's decode then says what is wrong).
std::optional<jpeg::Planes> jpeg_planes(const std::string &bytes, int angle)
{
    try {
        int orientation = 1;
        std::optional<jpeg::Planes> planes = jpeg::decode_planes(bytes, MAX_IMAGE_PIXELS, &orientation);
        if (!planes)
            return std::nullopt;
        jpeg::drop_neutral_chroma(*planes);
        return jpeg::oriented(*planes, orient::then_turned(orientation, angle));
    } catch (const EngineError &) {   // a failed decode: the only failure decode_planes reports
        return std::nullopt;
    }
}

}  // namespace

Picture decode_picture(const std::string &bytes, const QString &name, int angle)
{
    if (bytes.empty())
        fail(name);
    Picture picture;
    // A JPEG the plane decoder declines falls through to MuPDF below, which then reports what is
    // wrong.
    if (is_jpeg(bytes)) {
        picture.planes = jpeg_planes(bytes, angle);
        if (picture.planes)
            return picture;
    }
    // WebP goes through picture_of for the grey test and the turn; no EXIF orientation is applied
    // to it here.
    if (is_webp(bytes))
        return picture_of(decode_webp(bytes, name), angle);
    picture.pixels = decode_with_mupdf(bytes, name, angle, true);
    return picture;
}

Picture picture_of(const cv::Mat &pixels, int angle)
{
    Picture picture;
    if (pixels.type() == CV_8UC3 && all_grey(pixels))
        cv::cvtColor(pixels, picture.pixels, cv::COLOR_BGR2GRAY);
    else
        picture.pixels = pixels;
    // Orientation 1 is upright, so only the turn by angle applies.
    picture.pixels = orient::upright(picture.pixels, orient::then_turned(1, angle));
    return picture;
}

EncodedJpeg transcode_jpeg(const std::string &bytes, const QString &name, int angle, int quality)
{
    // The band-by-band path is used only when EXIF orientation and angle together leave the
    // picture as it is.
    if (is_jpeg(bytes) && orient::then_turned(jpeg::exif_orientation(bytes), angle) == 1) {
        try {
            if (std::optional<jpeg::Transcoded> t = jpeg::transcode(bytes, quality, MAX_IMAGE_PIXELS))
                return {std::move(t->bytes), t->width, t->height, t->components};
        } catch (const EngineError &e) {
            // A decode error falls through to the full decode below; any other is rethrown with
            // the encoding message.
            if (e.code() != ErrorCode::Decode)   // a failed decode: MuPDF's decode says what is wrong
                throw EngineError(e.code(), QStringLiteral("Không mã hóa được ảnh sang JPEG"), {}, e.why());
        }
    }
    // Builds a Picture and encodes it with the Picture overload below, not the cv::Mat one.
    return encode_jpeg(decode_picture(bytes, name, angle), quality);
}

EncodedJpeg encode_jpeg(const Picture &picture, int quality)
{
    if (!picture.planes)
        return {encode_jpeg(picture.pixels, quality), picture.width(), picture.height(), picture.pixels.channels()};
    try {
        return {jpeg::encode_planes(*picture.planes, quality), picture.width(), picture.height(),
                picture.grey() ? 1 : 3};
    } catch (const EngineError &e) {
        throw EngineError(e.code(), QStringLiteral("Không mã hóa được ảnh sang JPEG"), {}, e.why());
    }
}

}  // namespace image_codec
