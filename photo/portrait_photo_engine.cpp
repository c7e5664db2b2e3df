/*
 * Finds a face, derives a 3:4 portrait box from it and encodes the cut-out as a JPEG with a header
 * of its own. Detection tries each cascade detector on up to three grey versions of the image,
 * each built only when first needed. Cascades are read lazily through the separately loaded
 * cascade module, kept for the process and each guarded by its own mutex. When no face is found,
 * the box falls back to a centred one. Encoding steps JPEG quality down until the bytes fit, then
 * halves the image, and each encoding swaps the encoder's JFIF segment for a fresh JFIF plus an
 * Exif segment carrying the dpi.
 */
#include "photo/portrait_photo_engine.h"

#include "base/diagnostics.h"
#include "base/resource_paths.h"
#include "codec/image_codec.h"
#include "photo/face_cascade_module.h"

#include <QFile>
#include <QFileInfo>

#include <opencv2/imgproc.hpp>


#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <memory>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <tuple>

#ifndef VELMORAN_OPENCV_CASCADE_DIR
// Empty by default, in which case only the resource folder is searched for cascades.
#define VELMORAN_OPENCV_CASCADE_DIR ""
#endif

namespace {

// --- Detection ---

constexpr double DETECT_SCALE_FACTOR = 1.05;
constexpr int DETECT_MIN_NEIGHBOURS = 3;
// The smallest face searched, as a share of each side: a 1000 x 1333 image gives 80 x 106.
constexpr double DETECT_MIN_SIZE_SHARE = 0.08;
constexpr double CLAHE_CLIP_LIMIT = 2.0;
const cv::Size CLAHE_TILES{8, 8};

// Returned for an empty image; its 100 x 133 keeps the 3:4 shape.
const cv::Rect EMPTY_IMAGE_BOX{0, 0, 100, 133};

// Python-style int(): drops the fraction toward zero.
int trunc_int(double v) { return static_cast<int>(v); }

// The three grey images, made only when a trial needs them and then kept:
// plain, after adaptive equalisation, after global equalisation.
class GreyImages {
public:
    // Keeps a reference, so a GreyImages must not outlive img_bgr.
    explicit GreyImages(const cv::Mat &img_bgr) : bgr_(img_bgr) {}
    static constexpr int COUNT = 3;

    // index must be 0 to 2. An empty slot means the image is not yet made, and both equalised
    // images build the plain grey first through get(0).
    const cv::Mat &get(int index)
    {
        cv::Mat &slot = images_[index];
        if (!slot.empty())
            return slot;
        if (index == 0) {
            cv::cvtColor(bgr_, slot, cv::COLOR_BGR2GRAY);
        } else if (index == 1) {
            cv::createCLAHE(CLAHE_CLIP_LIMIT, CLAHE_TILES)->apply(get(0), slot);
        } else {
            cv::equalizeHist(get(0), slot);
        }
        return slot;
    }

private:
    const cv::Mat &bgr_;
    std::array<cv::Mat, COUNT> images_;
};

// Faces of the first detector that finds any, trying every grey image in
// order with each detector.
std::vector<cv::Rect> find_face_candidates(const cv::Mat &img_bgr, const std::vector<FaceDetector> &detectors)
{
    // One minimum size serves every trial, truncated from the image's sides.
    const cv::Size min_size(trunc_int(img_bgr.cols * DETECT_MIN_SIZE_SHARE),
                            trunc_int(img_bgr.rows * DETECT_MIN_SIZE_SHARE));
    GreyImages greys(img_bgr);
    // Detector order comes first: a later detector runs only after an earlier one found nothing on
    // all three greys.
    for (const FaceDetector &detect : detectors) {
        // Empty detector functions are skipped.
        if (!detect)
            continue;
        for (int i = 0; i < GreyImages::COUNT; ++i) {
            std::vector<cv::Rect> faces = detect(greys.get(i), min_size);
            if (!faces.empty())
                return faces;
        }
    }
    return {};
}

// --- Cascades ---

struct LoadedCascade {
    std::mutex mutex;  // detectMultiScale keeps per-call state in the classifier
    std::unique_ptr<CascadeModuleDetector> classifier;
};

// The cascade module's entry, opened on first use and kept for the process;
// null (with one diagnostic line) when it cannot be opened.
CascadeModuleLoad cascade_module()
{
    // By the rules for function-local statics, the lambda runs once even with several threads, so
    // a failed open is never retried.
    static const CascadeModuleLoad load = [] () -> CascadeModuleLoad {
        QString error;
        const auto entry =
            reinterpret_cast<CascadeModuleLoad>(program_module_entry(kCascadeModuleName, kCascadeModuleEntry, error));
        if (!entry)
            print_diagnostic(QStringLiteral("⚠️ Không nạp được bộ nhận diện khuôn mặt %1").arg(error));
        return entry;
    }();
    return load;
}

// A cascade file looked up and loaded on first use, then kept for the process.
struct LazyCascade {
    explicit LazyCascade(QString file_name) : name(std::move(file_name)) {}
    QString name;
    std::once_flag once;
    FaceDetector detector;

    std::vector<cv::Rect> detect(const cv::Mat &grey, cv::Size min_size)
    {
        // The cascade is loaded on the first detection. A failed load leaves detector empty for
        // good, and every later call finds no faces.
        std::call_once(once, [this] { detector = load_face_cascade(find_face_cascade_file(name)); });
        return detector ? detector(grey, min_size) : std::vector<cv::Rect>{};
    }
};

// --- JPEG header ---

constexpr std::uint8_t MARKER = 0xFF;
constexpr std::uint8_t SOI = 0xD8;
constexpr std::uint8_t APP0 = 0xE0;
constexpr std::uint8_t APP1 = 0xE1;
constexpr char JFIF_ID[] = "JFIF";  // with its zero byte: 5 bytes
constexpr int JFIF_ID_SIZE = 5;

const char *const EXIF_DESCRIPTION = "Anh the 3x4 chuan Ho so Dang vien - VELMORAN";
const char *const EXIF_PROGRAM_NAME = "VELMORAN";

// Big-endian, as JPEG segment fields are; the little-endian helpers serve the TIFF body.
void put_be16(QByteArray &out, unsigned v)
{
    out.append(char((v >> 8) & 0xFF));
    out.append(char(v & 0xFF));
}

void put_le16(QByteArray &out, unsigned v)
{
    out.append(char(v & 0xFF));
    out.append(char((v >> 8) & 0xFF));
}

void put_le32(QByteArray &out, std::uint32_t v)
{
    for (int shift = 0; shift < 32; shift += 8)
        out.append(char((v >> shift) & 0xFF));
}

std::uint8_t byte_at(const QByteArray &data, qsizetype i) { return static_cast<std::uint8_t>(data[i]); }

QByteArray jfif_segment(int dpi)
{
    QByteArray seg;
    seg.append(char(MARKER));
    seg.append(char(APP0));
    // 16 counts the length field (2), the identifier (5), the version (2), the unit (1), both
    // densities (4) and the thumbnail size (2).
    put_be16(seg, 16);
    seg.append(JFIF_ID, JFIF_ID_SIZE);
    seg.append(char(1));  // version 1.01
    seg.append(char(1));
    seg.append(char(1));  // density in dots per inch
    put_be16(seg, unsigned(dpi));
    put_be16(seg, unsigned(dpi));
    seg.append(char(0));  // no thumbnail
    seg.append(char(0));
    return seg;
}

enum TiffType : std::uint16_t { TIFF_ASCII = 2, TIFF_SHORT = 3, TIFF_RATIONAL = 5 };

struct TiffEntry {
    std::uint16_t tag;
    std::uint16_t type;
    std::uint32_t count;
    QByteArray value;
};

// The count is the byte length including the zero, so "AB" gives count 3.
TiffEntry ascii_entry(std::uint16_t tag, const char *text)
{
    QByteArray value(text, qsizetype(std::strlen(text) + 1));  // with the terminating zero
    return {tag, TIFF_ASCII, std::uint32_t(value.size()), value};
}

// A rational is eight bytes, so it always goes to the value area.
TiffEntry rational_entry(std::uint16_t tag, std::uint32_t numerator, std::uint32_t denominator)
{
    QByteArray value;
    put_le32(value, numerator);
    put_le32(value, denominator);
    return {tag, TIFF_RATIONAL, 1, value};
}

// Two bytes, padded to four inside the directory.
TiffEntry short_entry(std::uint16_t tag, std::uint16_t v)
{
    QByteArray value;
    put_le16(value, v);
    return {tag, TIFF_SHORT, 1, value};
}

// Little-endian TIFF body with one directory; values longer than four bytes
// go to the value area after it, each at an even offset.
QByteArray tiff_body(const std::vector<TiffEntry> &entries)
{
    // The eight-byte header: byte-order mark, the number 42, and the directory's offset.
    constexpr std::uint32_t DIRECTORY_OFFSET = 8;
    QByteArray head;
    head.append("II", 2);
    put_le16(head, 42);
    put_le32(head, DIRECTORY_OFFSET);

    QByteArray directory;
    QByteArray area;
    // The value area starts after the entry count, 12 bytes per entry and the next-directory link:
    // seven entries give 8 + 2 + 84 + 4 = 98.
    const std::uint32_t area_start = DIRECTORY_OFFSET + 2 + 12 * std::uint32_t(entries.size()) + 4;
    put_le16(directory, unsigned(entries.size()));
    for (const TiffEntry &e : entries) {
        put_le16(directory, e.tag);
        put_le16(directory, e.type);
        put_le32(directory, e.count);
        // A value of four bytes or less sits in the entry itself, zero-padded to four.
        if (e.value.size() <= 4) {
            directory.append(e.value);
            directory.append(QByteArray(4 - e.value.size(), '\0'));
            continue;
        }
        // Offsets count from the TIFF header. A 45-byte value at 98 ends at 143, so the next value
        // is placed at 144.
        if ((area_start + area.size()) % 2 != 0)
            area.append('\0');
        put_le32(directory, area_start + std::uint32_t(area.size()));
        area.append(e.value);
    }
    put_le32(directory, 0);  // no next directory
    return head + directory + area;
}

QByteArray exif_segment(int dpi)
{
    // Seven entries in rising tag order: a text, the dpi twice as a rational over 1, a short of 2,
    // and three copies of the program-name text.
    const std::vector<TiffEntry> entries = {
        ascii_entry(270, EXIF_DESCRIPTION),
        rational_entry(282, std::uint32_t(dpi), 1),
        rational_entry(283, std::uint32_t(dpi), 1),
        short_entry(296, 2),  // inches
        ascii_entry(305, EXIF_PROGRAM_NAME),
        ascii_entry(315, EXIF_PROGRAM_NAME),
        ascii_entry(33432, EXIF_PROGRAM_NAME),
    };
    const QByteArray body = tiff_body(entries);
    QByteArray seg;
    seg.append(char(MARKER));
    seg.append(char(APP1));
    // The length counts itself (2) and the six-byte Exif identifier along with the body.
    put_be16(seg, unsigned(body.size() + 8));
    seg.append("Exif\0\0", 6);
    seg.append(body);
    return seg;
}

// Where the encoder's stream goes on after FF D8 and its own JFIF APP0 (2 when
// there is none); nullopt when that APP0's length field does not fit the data.
std::optional<qsizetype> stream_after_own_jfif(const QByteArray &jpeg)
{
    // The encoder's own APP0 is recognised only right after SOI, in data of at least 20 bytes,
    // with the JFIF identifier at offset 6.
    const bool own_jfif = jpeg.size() >= 20 && byte_at(jpeg, 2) == MARKER && byte_at(jpeg, 3) == APP0
                          && std::memcmp(jpeg.constData() + 6, JFIF_ID, JFIF_ID_SIZE) == 0;
    if (!own_jfif)
        return qsizetype(2);
    // The length is big-endian at offsets 4 and 5: a length of 16 gives end 20, the first byte
    // after the segment.
    const qsizetype length = (qsizetype(byte_at(jpeg, 4)) << 8) | byte_at(jpeg, 5);
    const qsizetype end = 4 + length;  // marker at 2, length field counts itself
    // A length too short to hold the identifier, or one reaching past the data, marks the stream
    // as malformed.
    if (length < 2 + JFIF_ID_SIZE || end > jpeg.size())
        return std::nullopt;
    return end;
}

// --- Encoding ---

constexpr int JPEG_QUALITIES[] = {95, 85, 75, 65, 55, 45};
// Used only once, for the half-size retry.
constexpr int FALLBACK_QUALITY = 85;

// The image as a JPEG with our header, or empty when the encoder fails.
QByteArray encode_with_header(const cv::Mat &img, int quality, int dpi)
{
    std::string jpeg;
    // Only EngineError is caught; any other exception from the encoder propagates.
    try {
        jpeg = image_codec::encode_jpeg(img, quality);
    } catch (const EngineError &) {
        return {};
    }
    return embed_software_exif_metadata(QByteArray::fromStdString(jpeg), dpi);
}

}  // namespace

// --- Box arithmetic ---

cv::Rect portrait_box_from_face(const cv::Rect &face, cv::Size image, double face_ratio)
{
    // The negated test also rejects NaN.
    if (!(face_ratio > 0))
        throw std::invalid_argument("face_ratio must be positive");
    const int img_w = image.width;
    const int img_h = image.height;

    // Hair is taken as 28% of the face height above the face, and the head as 1.28 face heights.
    // The head fills face_ratio of the box height, the box is 3:4, and 6% of its height sits above
    // the hair. For face (400, 300, 200, 200) at ratio 0.5: hair_top is 244, the head is 256, the
    // box is 384 x 512, y is 214 and x is 308.
    const int hair_top = face.y - trunc_int(face.height * 0.28);
    const int head_h = trunc_int(face.height * 1.28);
    int box_h = trunc_int(head_h / face_ratio);
    int box_w = trunc_int(box_h * 0.75);
    const int top_margin = trunc_int(box_h * 0.06);
    int y = hair_top - top_margin;
    int x = trunc_int(face.x + face.width / 2.0 - box_w / 2.0);

    // The box first moves to fit vertically. A box too tall or too wide then shrinks to the image
    // while keeping 3:4, and the final clamps keep it inside.
    if (y < 0)
        y = 0;
    if (y + box_h > img_h)
        y = std::max(0, img_h - box_h);
    if (box_h > img_h) {
        box_h = img_h;
        box_w = trunc_int(box_h * 0.75);
    }
    if (box_w > img_w) {
        box_w = img_w;
        box_h = trunc_int(box_w / 0.75);
    }
    x = std::max(0, std::min(x, img_w - box_w));
    y = std::max(0, std::min(y, img_h - box_h));
    return {x, y, box_w, box_h};
}

cv::Rect centred_portrait_box(cv::Size image)
{
    // The box is 85% of the height at 3:4, or 90% of the width when that would be too wide: 1000 x
    // 1333 gives 849 x 1133 at (75, 100).
    int box_h = trunc_int(image.height * 0.85);
    int box_w = trunc_int(box_h * 0.75);
    if (box_w > image.width) {
        box_w = trunc_int(image.width * 0.9);
        box_h = trunc_int(box_w / 0.75);
    }
    return {(image.width - box_w) / 2, (image.height - box_h) / 2, box_w, box_h};
}

cv::Rect choose_largest_face(const std::vector<cv::Rect> &faces)
{
    // A total order, so the choice does not depend on the detector's listing order.
    const auto key = [](const cv::Rect &r) {
        // Largest area first (negated for min_element), with ties broken by smaller y, then x,
        // then width. faces must not be empty.
        return std::make_tuple(-std::int64_t(r.width) * r.height, r.y, r.x, r.width);
    };
    return *std::min_element(faces.begin(), faces.end(),
                             [&](const cv::Rect &a, const cv::Rect &b) { return key(a) < key(b); });
}

// --- Detection ---

FaceCropResult detect_face_crop_box(const cv::Mat &img_bgr, double face_ratio,
                                    const std::vector<FaceDetector> &detectors)
{
    // Both fallbacks report no face: an empty image gets the fixed box, and an image without faces
    // gets the centred box.
    if (img_bgr.empty())
        return {false, EMPTY_IMAGE_BOX};
    const std::vector<cv::Rect> faces = find_face_candidates(img_bgr, detectors);
    if (faces.empty())
        return {false, centred_portrait_box(img_bgr.size())};
    return {true, portrait_box_from_face(choose_largest_face(faces), img_bgr.size(), face_ratio)};
}

FaceCropResult detect_face_crop_box(const cv::Mat &img_bgr, double face_ratio)
{
    return detect_face_crop_box(img_bgr, face_ratio, portrait_face_cascades());
}

QString find_face_cascade_file(const QString &name)
{
    const QString in_resources = get_resource_path(name);
    // A cascade in the program's resources wins over one in the OpenCV folder; the result is empty
    // when neither is a file.
    if (QFileInfo(in_resources).isFile())
        return in_resources;
    const QString opencv_dir = QString::fromUtf8(VELMORAN_OPENCV_CASCADE_DIR);
    if (!opencv_dir.isEmpty()) {
        const QString in_opencv = opencv_dir + QLatin1Char('/') + name;
        if (QFileInfo(in_opencv).isFile())
            return in_opencv;
    }
    return {};
}

FaceDetector load_face_cascade(const QString &path)
{
    // Every failure (no path, an unreadable or empty file, no module, text that is not a cascade)
    // gives an empty FaceDetector.
    if (path.isEmpty())
        return {};
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const QByteArray xml = file.readAll();
    if (xml.isEmpty())
        return {};
    const CascadeModuleLoad load = cascade_module();
    if (!load)
        return {};
    // Shared, so every copy of the returned function uses the one classifier and its mutex.
    auto cascade = std::make_shared<LoadedCascade>();
    cascade->classifier.reset(load(xml.constData(), static_cast<std::size_t>(xml.size())));
    if (!cascade->classifier)
        return {};
    return [cascade](const cv::Mat &grey, cv::Size min_size) {
        // Serialises detection on this cascade across threads.
        const std::lock_guard lock(cascade->mutex);
        return cascade->classifier->detect(grey, DETECT_SCALE_FACTOR, DETECT_MIN_NEIGHBOURS, min_size);
    };
}

const std::vector<FaceDetector> &portrait_face_cascades()
{
    // One lazy detector per name in FACE_CASCADE_FILES, in that order; no file is read before the
    // first detection.
    static const std::vector<FaceDetector> detectors = [] {
        std::vector<FaceDetector> list;
        for (const char *name : FACE_CASCADE_FILES) {
            auto lazy = std::make_shared<LazyCascade>(QString::fromLatin1(name));
            list.emplace_back([lazy](const cv::Mat &grey, cv::Size min_size) { return lazy->detect(grey, min_size); });
        }
        return list;
    }();
    return detectors;
}

// --- JPEG ---

QByteArray embed_software_exif_metadata(const QByteArray &jpeg_bytes, int dpi)
{
    // Data not starting with FF D8 is returned unchanged, as is a stream whose own APP0 is
    // malformed.
    if (jpeg_bytes.size() < 4 || byte_at(jpeg_bytes, 0) != MARKER || byte_at(jpeg_bytes, 1) != SOI)
        return jpeg_bytes;
    const std::optional<qsizetype> rest = stream_after_own_jfif(jpeg_bytes);
    if (!rest)
        return jpeg_bytes;
    QByteArray out;
    const QByteArray jfif = jfif_segment(dpi);
    const QByteArray exif = exif_segment(dpi);
    out.reserve(2 + jfif.size() + exif.size() + jpeg_bytes.size() - *rest);
    // The output is SOI, then the new JFIF and Exif segments, then the encoder's stream with its
    // own JFIF dropped; when it has none, everything after SOI is kept.
    out.append(jpeg_bytes.constData(), 2);
    out.append(jfif);
    out.append(exif);
    out.append(jpeg_bytes.constData() + *rest, jpeg_bytes.size() - *rest);
    return out;
}

QByteArray encode_jpeg_under_max_bytes(const cv::Mat &crop_bgr, qsizetype max_bytes, int dpi)
{
    if (crop_bgr.empty())
        return {};
    // The first quality, from 95 down to 45, whose output fits max_bytes wins.
    for (int quality : JPEG_QUALITIES) {
        QByteArray jpeg = encode_with_header(crop_bgr, quality, dpi);
        if (!jpeg.isEmpty() && jpeg.size() <= max_bytes)
            return jpeg;
    }
    // When no quality fits, the image is halved (1000 x 1333 becomes 500 x 666) and encoded at 85
    // with no size check.
    const cv::Size half(crop_bgr.cols / 2, crop_bgr.rows / 2);
    // A side under 2 pixels halves to zero.
    if (half.empty())
        return {};  // nothing left to encode at half size
    cv::Mat smaller;
    cv::resize(crop_bgr, smaller, half, 0, 0, cv::INTER_AREA);
    return encode_with_header(smaller, FALLBACK_QUALITY, dpi);
}

// --- Files ---

DecodedPhoto decode_photo_bgr(const QString &path)
{
    try {
        return {{}, image_codec::read_bgr(path)};
    } catch (const EngineError &e) {
        // A read failure becomes the outcome, with an empty image.
        return {Outcome::of(e), {}};
    }
}

// Errors show here only as an empty image.
cv::Mat read_image_bgr(const QString &path) { return decode_photo_bgr(path).image; }
