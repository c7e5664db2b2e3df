/*
 * Decodes a JPEG to its raw Y, Cb and Cr planes, works on them, and encodes such planes back
 * without going through RGB. decode_planes runs the layout reader twice (header, then raw strips
 * into padded buffers), crops to the picture and brings chroma to half the luma size each way.
 * drop_neutral_chroma and oriented work on those Planes, and encode_planes writes them as grey or
 * 4:2:0 YCbCr, padding the edges itself. exif_orientation reads an orientation from the Exif
 * segment, defaulting to 1.
 */
#include "codec/jpeg_planes.h"

#include "codec/jpeg_errors.h"
#include "codec/jpeg_layout.h"
#include "codec/orientation.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace jpeg {

namespace {

using detail::ErrorManager;
using detail::kMaxComponents;
using detail::kMaxStripRows;
using detail::Layout;
using detail::run_decode;
using detail::Targets;

// src averaged over pairs across and/or down: each output sample the mean of
// the (up to four) samples it covers, rounded.
cv::Mat halve(const cv::Mat &src, bool across, bool down)
{
    // With neither direction asked, src itself comes back, sharing its data.
    if (!across && !down)
        return src;
    // Odd sizes round up, and the last column or row is paired with itself: 5 columns give 3, the
    // third being the mean of column 4 with itself.
    const int w = across ? (src.cols + 1) / 2 : src.cols;
    const int h = down ? (src.rows + 1) / 2 : src.rows;
    cv::Mat out(h, w, CV_8UC1);
    for (int y = 0; y < h; ++y) {
        const int y0 = down ? 2 * y : y;
        const int y1 = down ? std::min(y0 + 1, src.rows - 1) : y0;
        const std::uint8_t *a = src.ptr<std::uint8_t>(y0);
        const std::uint8_t *b = src.ptr<std::uint8_t>(y1);
        std::uint8_t *d = out.ptr<std::uint8_t>(y);
        for (int x = 0; x < w; ++x) {
            const int x0 = across ? 2 * x : x;
            const int x1 = across ? std::min(x0 + 1, src.cols - 1) : x0;
            // The +2 rounds the sum of four to nearest: samples 1, 2, 2, 2 give (7 + 2) / 4 = 2.
            d[x] = static_cast<std::uint8_t>((a[x0] + a[x1] + b[x0] + b[x1] + 2) / 4);
        }
    }
    return out;
}

}  // namespace

std::optional<Planes> decode_planes(const std::string &bytes, std::int64_t max_pixels, int *orientation)
{
    char message[JMSG_LENGTH_MAX];
    Layout layout;
    // First pass, header only: it tells whether the raw path fits and how large the padded buffers
    // must be.
    if (run_decode(bytes, &layout, nullptr, message) != 0)
        throw decode_error(std::string("JPEG: ") + message);
    // No planes, and no error, when the layout does not fit raw decoding or the picture exceeds
    // max_pixels; the full-size buffers are then never made.
    if (!layout.planes_fit || std::int64_t(layout.width) * layout.height > max_pixels)
        return std::nullopt;
    cv::Mat padded[kMaxComponents];
    Targets targets{};
    for (int k = 0; k < layout.components; ++k) {
        // Buffers take the padded sizes from the layout, since libjpeg writes whole blocks and
        // whole iMCU rows.
        padded[k].create(layout.padded_height[k], layout.padded_width[k], CV_8UC1);
        targets.data[k] = padded[k].data;
        targets.stride[k] = padded[k].step;
    }
    if (run_decode(bytes, &layout, &targets, message) != 0)
        throw decode_error(std::string("JPEG: ") + message);
    Planes planes;
    // The view crops away the padding without copying and keeps the padded buffer alive.
    planes.y = padded[0](cv::Rect(0, 0, layout.width, layout.height));
    if (layout.components == 3) {
        cv::Mat *chroma[2] = {&planes.cb, &planes.cr};
        for (int k = 1; k < 3; ++k)
            *chroma[k - 1] = halve(padded[k](cv::Rect(0, 0, layout.width_of[k], layout.height_of[k])),
                                   layout.across[k] == 1, layout.down[k] == 1);
    }
    if (orientation)
        *orientation = exif_orientation(bytes);
    return planes;
}

// Releases both chroma planes when every Cb and Cr sample lies within 127..129, at most one step
// from the neutral 128; a single plane outside that range keeps both.
void drop_neutral_chroma(Planes &planes)
{
    if (planes.grey())
        return;
    for (const cv::Mat *c : {&planes.cb, &planes.cr}) {
        double low = 0, high = 0;
        cv::minMaxLoc(*c, &low, &high);
        if (low < 127 || high > 129)
            return;
    }
    planes.cb.release();
    planes.cr.release();
}

// Each plane is turned by the same orientation, so chroma stays aligned with luma.
Planes oriented(const Planes &planes, int orientation)
{
    Planes out;
    out.y = orient::upright(planes.y, orientation);
    if (!planes.grey()) {
        out.cb = orient::upright(planes.cb, orientation);
        out.cr = orient::upright(planes.cr, orientation);
    }
    return out;
}

namespace {

// A plane to encode: rows of width samples, padded by repeating the last
// sample and the last row to the blocks libjpeg reads.
struct Source {
    const unsigned char *data;
    std::size_t stride;
    int width;
    int height;
    // Null when the plane's width is already a multiple of 8.
    unsigned char *scratch;   // strip rows x padded width, for rows that need padding
    int padded_width;
};

// Plain C frame for libjpeg's longjmp: nothing here has a destructor.
// Returns 0 on success; the encoded bytes are malloc'd into *out.
int run_encode(const Source *sources, int components, int quality, unsigned char **out, unsigned long *out_size,
               char *message)
{
    jpeg_compress_struct cinfo;
    ErrorManager err;
    cinfo.err = detail::install(err);
    if (setjmp(err.jump)) {
        std::snprintf(message, JMSG_LENGTH_MAX, "%s", err.message);
        jpeg_destroy_compress(&cinfo);
        return 1;
    }
    jpeg_create_compress(&cinfo);
    jpeg_mem_dest(&cinfo, out, out_size);
    cinfo.image_width = static_cast<JDIMENSION>(sources[0].width);
    cinfo.image_height = static_cast<JDIMENSION>(sources[0].height);
    cinfo.input_components = components;
    cinfo.in_color_space = components == 1 ? JCS_GRAYSCALE : JCS_YCbCr;
    jpeg_set_defaults(&cinfo);
    jpeg_set_quality(&cinfo, quality, TRUE);
    // Raw data in: samples are taken as given, with no colour conversion or downsampling by
    // libjpeg.
    cinfo.optimize_coding = FALSE;
    cinfo.raw_data_in = TRUE;
    // Luma 2 x 2 over chroma 1 x 1 is 4:2:0, matching the half-size chroma that encode_planes
    // checks for.
    if (components == 3) {
        cinfo.comp_info[0].h_samp_factor = 2;
        cinfo.comp_info[0].v_samp_factor = 2;
        for (int k = 1; k < 3; ++k) {
            cinfo.comp_info[k].h_samp_factor = 1;
            cinfo.comp_info[k].v_samp_factor = 1;
        }
    }
    jpeg_start_compress(&cinfo, TRUE);
    JSAMPROW rows[kMaxComponents][kMaxStripRows];
    JSAMPARRAY strips[kMaxComponents];
    // 16 rows a strip for YCbCr, 8 for grey.
    const int strip = cinfo.max_v_samp_factor * DCTSIZE;
    for (int row = 0; cinfo.next_scanline < cinfo.image_height; ++row) {
        for (int k = 0; k < components; ++k) {
            const Source &s = sources[k];
            const int n = cinfo.comp_info[k].v_samp_factor * DCTSIZE;
            for (int r = 0; r < n; ++r) {
                // Rows past the plane's end repeat its last row to fill the final iMCU row: a luma
                // plane 100 high is read in 7 strips of 16, rows 100 to 111 all copying row 99.
                const int y = std::min(row * n + r, s.height - 1);
                const unsigned char *line = s.data + static_cast<std::size_t>(y) * s.stride;
                // A width that is already whole blocks is handed over in place.
                if (s.padded_width == s.width) {
                    rows[k][r] = const_cast<JSAMPROW>(line);
                    continue;
                }
                // Otherwise the row is copied into scratch with its last sample repeated to the
                // block edge; the scratch holds one strip and is reused on every strip.
                unsigned char *copy = s.scratch + static_cast<std::size_t>(r) * s.padded_width;
                std::memcpy(copy, line, static_cast<std::size_t>(s.width));
                std::memset(copy + s.width, line[s.width - 1], static_cast<std::size_t>(s.padded_width - s.width));
                rows[k][r] = copy;
            }
            strips[k] = rows[k];
        }
        jpeg_write_raw_data(&cinfo, strips, static_cast<JDIMENSION>(strip));
    }
    jpeg_finish_compress(&cinfo);
    jpeg_destroy_compress(&cinfo);
    return 0;
}

}  // namespace

std::string encode_planes(const Planes &planes, int quality)
{
    const cv::Mat *mats[kMaxComponents] = {&planes.y, &planes.cb, &planes.cr};
    const int components = planes.grey() ? 1 : 3;
    const int width = planes.y.cols, height = planes.y.rows;
    if (width <= 0 || height <= 0)
        throw encode_error("JPEG: unsupported picture");
    if (width > JPEG_MAX_DIMENSION || height > JPEG_MAX_DIMENSION)
        throw encode_error("JPEG: picture too large");
    Source sources[kMaxComponents];
    std::vector<unsigned char> scratch[kMaxComponents];
    for (int k = 0; k < components; ++k) {
        const cv::Mat &m = *mats[k];
        // Chroma must be half the luma size rounded up each way, as decode_planes produces: luma
        // 101 x 75 needs chroma 51 x 38.
        const int expected_w = k == 0 ? width : (width + 1) / 2;
        const int expected_h = k == 0 ? height : (height + 1) / 2;
        if (m.type() != CV_8UC1 || m.cols != expected_w || m.rows != expected_h)
            throw encode_error("JPEG: planes of unexpected sizes");
        // Width rounded up to whole blocks of 8: 51 becomes 56, needing a scratch strip of 56 x 16
        // bytes.
        const int padded = (m.cols + DCTSIZE - 1) / DCTSIZE * DCTSIZE;
        if (padded != m.cols)
            scratch[k].resize(static_cast<std::size_t>(padded) * kMaxStripRows);
        sources[k] = {m.data, m.step, m.cols, m.rows, scratch[k].data(), padded};
    }
    unsigned char *out = nullptr;
    unsigned long out_size = 0;
    char message[JMSG_LENGTH_MAX];
    const int rc = run_encode(sources, components, std::clamp(quality, 1, 100), &out, &out_size, message);
    if (rc != 0) {
        // The output may already be allocated, so it is freed on failure too.
        std::free(out);
        throw encode_error(std::string("JPEG: ") + message);
    }
    std::string bytes(reinterpret_cast<const char *>(out), out_size);
    std::free(out);
    return bytes;
}

// Walks the marker segments before the picture's data, looking for an APP1 segment with the Exif
// signature, and reads from its first IFD the entry whose tag and type the loop tests; any
// structure it cannot follow, or a value outside 1..8, gives 1.
int exif_orientation(const std::string &bytes)
{
    const auto *p = reinterpret_cast<const unsigned char *>(bytes.data());
    const std::size_t n = bytes.size();
    // Not starting with the start-of-image marker: there is no Exif to look for.
    if (n < 4 || p[0] != 0xFF || p[1] != 0xD8)
        return 1;
    std::size_t pos = 2;
    while (pos + 4 <= n && p[pos] == 0xFF) {
        const unsigned marker = p[pos + 1];
        if (marker == 0xDA || marker == 0xD9)   // the picture's data or its end: no more headers
            break;
        // Segment lengths are big-endian and count their own two bytes, so the next marker sits at
        // pos + 2 + length.
        const std::size_t length = (std::size_t(p[pos + 2]) << 8) | p[pos + 3];
        const std::size_t body = pos + 4, end = pos + 2 + length;
        if (length < 2 || end > n)
            break;
        if (marker == 0xE1 && length >= 8 + 14 && std::memcmp(p + body, "Exif\0\0", 6) == 0) {
            const unsigned char *t = p + body + 6;
            const std::size_t size = end - (body + 6);
            // II means little-endian and MM big-endian for every value read below.
            const bool little = t[0] == 'I' && t[1] == 'I';
            if (!little && !(t[0] == 'M' && t[1] == 'M'))
                return 1;
            const auto u16 = [&](std::size_t at) {
                return little ? unsigned(t[at]) | unsigned(t[at + 1]) << 8 : unsigned(t[at]) << 8 | unsigned(t[at + 1]);
            };
            const auto u32 = [&](std::size_t at) {
                return little ? std::size_t(u16(at)) | std::size_t(u16(at + 2)) << 16
                              : std::size_t(u16(at)) << 16 | std::size_t(u16(at + 2));
            };
            // The first IFD's offset counts from the TIFF header, like every offset in it; entries
            // are 12 bytes after a 2-byte count, and the loop stops at the count or at the
            // segment's end, whichever comes first.
            const std::size_t ifd = u32(4);
            if (ifd + 2 > size)
                return 1;
            const unsigned count = u16(ifd);
            for (unsigned i = 0; i < count && ifd + 2 + (i + 1) * 12 <= size; ++i) {
                const std::size_t entry = ifd + 2 + i * 12;
                if (u16(entry) == 0x0112 && u16(entry + 2) == 3) {
                    // The value is read from byte 8 of the entry, in the header's byte order.
                    const unsigned value = u16(entry + 8);
                    return value >= 1 && value <= 8 ? static_cast<int>(value) : 1;
                }
            }
            return 1;
        }
        pos = end;
    }
    return 1;
}

}  // namespace jpeg
