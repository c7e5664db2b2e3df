#include "codec/jpeg_planes.h"

#include "codec/jpeg_errors.h"
#include "codec/orientation.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace jpeg {

namespace {

using detail::ErrorManager;

constexpr int kMaxComponents = 3;
constexpr int kMaxStripRows = 2 * DCTSIZE;   // a strip of one iMCU row, at most 2 x 8 rows a component

// What the header says, read in a plain C frame.
struct Layout {
    int width = 0;
    int height = 0;
    int components = 0;
    bool planes_fit = false;       // grey, or YCbCr with chroma 1 or 2 times coarser each way
    int padded_width[kMaxComponents] = {};   // width_in_blocks x 8
    int padded_height[kMaxComponents] = {};  // iMCU rows x rows a component has in one
    int strip_rows[kMaxComponents] = {};     // v_samp_factor x 8
    int width_of[kMaxComponents] = {};       // downsampled size of each component
    int height_of[kMaxComponents] = {};
    int across[kMaxComponents] = {};         // luma samples a chroma sample covers across
    int down[kMaxComponents] = {};
};

bool fits_planes(const jpeg_decompress_struct &c)
{
    if (c.num_components == 1)
        return c.jpeg_color_space == JCS_GRAYSCALE;
    if (c.num_components != 3 || c.jpeg_color_space != JCS_YCbCr)
        return false;
    const jpeg_component_info *comp = c.comp_info;
    if (comp[0].h_samp_factor != c.max_h_samp_factor || comp[0].v_samp_factor != c.max_v_samp_factor)
        return false;
    for (int k = 1; k < 3; ++k) {
        if (comp[k].h_samp_factor != comp[1].h_samp_factor || comp[k].v_samp_factor != comp[1].v_samp_factor)
            return false;
        const int h = c.max_h_samp_factor / comp[k].h_samp_factor;
        const int v = c.max_v_samp_factor / comp[k].v_samp_factor;
        if (h * comp[k].h_samp_factor != c.max_h_samp_factor || v * comp[k].v_samp_factor != c.max_v_samp_factor ||
            h > 2 || v > 2)
            return false;
    }
    return c.max_v_samp_factor <= 2;
}

void read_layout(const jpeg_decompress_struct &c, Layout *l)
{
    l->width = static_cast<int>(c.image_width);
    l->height = static_cast<int>(c.image_height);
    l->components = c.num_components;
    l->planes_fit = fits_planes(c);
    if (!l->planes_fit)
        return;
    const int imcu_rows = static_cast<int>(c.total_iMCU_rows);
    for (int k = 0; k < c.num_components; ++k) {
        const jpeg_component_info &comp = c.comp_info[k];
        l->padded_width[k] = static_cast<int>(comp.width_in_blocks) * DCTSIZE;
        l->strip_rows[k] = comp.v_samp_factor * DCTSIZE;
        l->padded_height[k] = imcu_rows * l->strip_rows[k];
        l->width_of[k] = static_cast<int>(comp.downsampled_width);
        l->height_of[k] = static_cast<int>(comp.downsampled_height);
        l->across[k] = c.max_h_samp_factor / comp.h_samp_factor;
        l->down[k] = c.max_v_samp_factor / comp.v_samp_factor;
    }
}

// Where the planes go: padded buffers, one a component, made before the C frame.
struct Targets {
    unsigned char *data[kMaxComponents];
    std::size_t stride[kMaxComponents];
};

// Plain C frame for libjpeg's longjmp: nothing here has a destructor. Reads the
// header into *layout and, when targets is given, the planes into them.
// Returns 0, or 1 with message set on a failure or a warning.
int run_decode(const std::string &bytes, Layout *layout, const Targets *targets, char *message)
{
    jpeg_decompress_struct cinfo;
    ErrorManager err;
    cinfo.err = detail::install(err);
    if (setjmp(err.jump)) {
        std::snprintf(message, JMSG_LENGTH_MAX, "%s", err.message);
        jpeg_destroy_decompress(&cinfo);
        return 1;
    }
    jpeg_create_decompress(&cinfo);
    jpeg_mem_src(&cinfo, reinterpret_cast<const unsigned char *>(bytes.data()),
                 static_cast<unsigned long>(bytes.size()));
    jpeg_read_header(&cinfo, TRUE);
    read_layout(cinfo, layout);
    if (targets && layout->planes_fit) {
        cinfo.raw_data_out = TRUE;
        cinfo.out_color_space = cinfo.jpeg_color_space;
        jpeg_start_decompress(&cinfo);
        JSAMPROW rows[kMaxComponents][kMaxStripRows];
        JSAMPARRAY strips[kMaxComponents];
        const int strip = cinfo.max_v_samp_factor * DCTSIZE;
        for (int row = 0; cinfo.output_scanline < cinfo.output_height; ++row) {
            for (int k = 0; k < cinfo.num_components; ++k) {
                const int n = layout->strip_rows[k];
                for (int r = 0; r < n; ++r)
                    rows[k][r] = targets->data[k] + static_cast<std::size_t>(row * n + r) * targets->stride[k];
                strips[k] = rows[k];
            }
            if (jpeg_read_raw_data(&cinfo, strips, static_cast<JDIMENSION>(strip)) == 0)
                break;   // data cut short: warned about, refused below
        }
        jpeg_finish_decompress(&cinfo);
    }
    int result = 0;
    if (err.base.num_warnings > 0) {
        std::snprintf(message, JMSG_LENGTH_MAX, "%s", err.warning);
        result = 1;
    }
    jpeg_destroy_decompress(&cinfo);
    return result;
}

// src averaged over pairs across and/or down: each output sample the mean of
// the (up to four) samples it covers, rounded.
cv::Mat halve(const cv::Mat &src, bool across, bool down)
{
    if (!across && !down)
        return src;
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
    if (run_decode(bytes, &layout, nullptr, message) != 0)
        throw DecodeError(std::string("JPEG: ") + message);
    if (!layout.planes_fit || std::int64_t(layout.width) * layout.height > max_pixels)
        return std::nullopt;
    cv::Mat padded[kMaxComponents];
    Targets targets{};
    for (int k = 0; k < layout.components; ++k) {
        padded[k].create(layout.padded_height[k], layout.padded_width[k], CV_8UC1);
        targets.data[k] = padded[k].data;
        targets.stride[k] = padded[k].step;
    }
    if (run_decode(bytes, &layout, &targets, message) != 0)
        throw DecodeError(std::string("JPEG: ") + message);
    Planes planes;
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
    cinfo.optimize_coding = FALSE;
    cinfo.raw_data_in = TRUE;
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
    const int strip = cinfo.max_v_samp_factor * DCTSIZE;
    for (int row = 0; cinfo.next_scanline < cinfo.image_height; ++row) {
        for (int k = 0; k < components; ++k) {
            const Source &s = sources[k];
            const int n = cinfo.comp_info[k].v_samp_factor * DCTSIZE;
            for (int r = 0; r < n; ++r) {
                const int y = std::min(row * n + r, s.height - 1);
                const unsigned char *line = s.data + static_cast<std::size_t>(y) * s.stride;
                if (s.padded_width == s.width) {
                    rows[k][r] = const_cast<JSAMPROW>(line);
                    continue;
                }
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
        throw EncodeError("JPEG: unsupported picture");
    if (width > JPEG_MAX_DIMENSION || height > JPEG_MAX_DIMENSION)
        throw EncodeError("JPEG: picture too large");
    Source sources[kMaxComponents];
    std::vector<unsigned char> scratch[kMaxComponents];
    for (int k = 0; k < components; ++k) {
        const cv::Mat &m = *mats[k];
        const int expected_w = k == 0 ? width : (width + 1) / 2;
        const int expected_h = k == 0 ? height : (height + 1) / 2;
        if (m.type() != CV_8UC1 || m.cols != expected_w || m.rows != expected_h)
            throw EncodeError("JPEG: planes of unexpected sizes");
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
        std::free(out);
        throw EncodeError(std::string("JPEG: ") + message);
    }
    std::string bytes(reinterpret_cast<const char *>(out), out_size);
    std::free(out);
    return bytes;
}

int exif_orientation(const std::string &bytes)
{
    const auto *p = reinterpret_cast<const unsigned char *>(bytes.data());
    const std::size_t n = bytes.size();
    if (n < 4 || p[0] != 0xFF || p[1] != 0xD8)
        return 1;
    std::size_t pos = 2;
    while (pos + 4 <= n && p[pos] == 0xFF) {
        const unsigned marker = p[pos + 1];
        if (marker == 0xDA || marker == 0xD9)   // the picture's data or its end: no more headers
            break;
        const std::size_t length = (std::size_t(p[pos + 2]) << 8) | p[pos + 3];
        const std::size_t body = pos + 4, end = pos + 2 + length;
        if (length < 2 || end > n)
            break;
        if (marker == 0xE1 && length >= 8 + 14 && std::memcmp(p + body, "Exif\0\0", 6) == 0) {
            const unsigned char *t = p + body + 6;
            const std::size_t size = end - (body + 6);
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
            const std::size_t ifd = u32(4);
            if (ifd + 2 > size)
                return 1;
            const unsigned count = u16(ifd);
            for (unsigned i = 0; i < count && ifd + 2 + (i + 1) * 12 <= size; ++i) {
                const std::size_t entry = ifd + 2 + i * 12;
                if (u16(entry) == 0x0112 && u16(entry + 2) == 3) {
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

namespace jpeg {

namespace {

constexpr int kBandRows = 2 * DCTSIZE;   // the encoder's 4:2:0 strip: 16 luma rows, 8 chroma rows

// Buffers of one band, made before the C frame.
struct Band {
    unsigned char *y;               // kBandRows rows of y_width
    std::size_t y_width;
    unsigned char *chroma[2];       // kBandRows rows of chroma_width, as decoded
    std::size_t chroma_width;
    unsigned char *halved[2];       // DCTSIZE rows of halved_width: 4:2:0
    std::size_t halved_width;
    int image_chroma_width;         // ceil(width / 2), ceil(height / 2): what the neutral check looks at
    int image_chroma_height;
    int grey;                       // encode the luma only
};

// The band's chroma brought to 4:2:0 rows, and whether it is neutral there.
void halve_band(const Band &b, const Layout &l, int band_index, JSAMPROW *rows, int k, int *neutral)
{
    const int across = l.across[k + 1] == 1, down = l.down[k + 1] == 1;
    const std::size_t last = b.chroma_width - 1;
    for (int r = 0; r < DCTSIZE; ++r) {
        const unsigned char *a = b.chroma[k] + static_cast<std::size_t>(down ? 2 * r : r) * b.chroma_width;
        const unsigned char *c = down ? a + b.chroma_width : a;
        if (!across && !down) {
            rows[r] = const_cast<JSAMPROW>(a);
        } else {
            unsigned char *d = b.halved[k] + static_cast<std::size_t>(r) * b.halved_width;
            for (std::size_t x = 0; x < b.halved_width; ++x) {
                const std::size_t x0 = std::min(across ? 2 * x : x, last), x1 = std::min(across ? x0 + 1 : x0, last);
                d[x] = static_cast<unsigned char>((a[x0] + a[x1] + c[x0] + c[x1] + 2) / 4);
            }
            rows[r] = d;
        }
        if (*neutral && band_index * DCTSIZE + r < b.image_chroma_height)
            for (int x = 0; x < b.image_chroma_width; ++x)
                if (rows[r][x] < 127 || rows[r][x] > 129) {
                    *neutral = 0;
                    break;
                }
    }
}

// Reads source iMCU rows into the band until it holds kBandRows luma rows or
// the picture ends; repeats the last row read into the rest. Returns the rows read.
int fill_band(jpeg_decompress_struct *d, const Band &b, const Layout &l)
{
    int filled = 0;
    JSAMPROW rows[kMaxComponents][kMaxStripRows];
    JSAMPARRAY strips[kMaxComponents];
    const int strip = d->max_v_samp_factor * DCTSIZE;
    while (filled < kBandRows && d->output_scanline < d->output_height) {
        for (int k = 0; k < d->num_components; ++k) {
            const int n = l.strip_rows[k];
            const int at = k == 0 ? filled : filled / l.down[k];
            unsigned char *base = k == 0 ? b.y : b.chroma[k - 1];
            const std::size_t width = k == 0 ? b.y_width : b.chroma_width;
            for (int r = 0; r < n; ++r)
                rows[k][r] = base + static_cast<std::size_t>(at + r) * width;
            strips[k] = rows[k];
        }
        if (jpeg_read_raw_data(d, strips, static_cast<JDIMENSION>(strip)) == 0)
            break;
        filled += strip;
    }
    if (filled == 0)
        return 0;
    for (int r = filled; r < kBandRows; ++r)
        std::memcpy(b.y + r * b.y_width, b.y + (filled - 1) * b.y_width, b.y_width);
    if (d->num_components == 3) {
        const int have = filled / l.down[1], want = kBandRows / l.down[1];
        for (int k = 0; k < 2; ++k)
            for (int r = have; r < want; ++r)
                std::memcpy(b.chroma[k] + r * b.chroma_width, b.chroma[k] + (have - 1) * b.chroma_width,
                            b.chroma_width);
    }
    return filled;
}

void start_encoder(jpeg_compress_struct *c, const Layout &l, int grey, int quality)
{
    c->image_width = static_cast<JDIMENSION>(l.width);
    c->image_height = static_cast<JDIMENSION>(l.height);
    c->input_components = grey ? 1 : 3;
    c->in_color_space = grey ? JCS_GRAYSCALE : JCS_YCbCr;
    jpeg_set_defaults(c);
    jpeg_set_quality(c, quality, TRUE);
    c->optimize_coding = FALSE;
    c->raw_data_in = TRUE;
    if (!grey) {
        c->comp_info[0].h_samp_factor = 2;
        c->comp_info[0].v_samp_factor = 2;
        for (int k = 1; k < 3; ++k) {
            c->comp_info[k].h_samp_factor = 1;
            c->comp_info[k].v_samp_factor = 1;
        }
    }
    jpeg_start_compress(c, TRUE);
}

// Plain C frame for libjpeg's longjmps: nothing here has a destructor.
// Decodes bytes and encodes band after band. Returns 0 (*neutral says whether
// the chroma was neutral everywhere), or 1 with message set on a failure or a
// decoding warning. The encoded bytes are in *out (the caller's buffer or one
// libjpeg malloc'd).
int run_transcode(const std::string &bytes, const Layout &l, const Band &b, int quality, unsigned char **out,
                  unsigned long *out_size, int *neutral, char *message)
{
    jpeg_decompress_struct d;
    jpeg_compress_struct c;
    ErrorManager derr, cerr;
    volatile int made = 0;   // 1: d created, 2: c too
    d.err = detail::install(derr);
    c.err = detail::install(cerr);
    if (setjmp(derr.jump)) {
        std::snprintf(message, JMSG_LENGTH_MAX, "%s", derr.message);
        if (made == 2)
            jpeg_destroy_compress(&c);
        jpeg_destroy_decompress(&d);
        return 1;
    }
    jpeg_create_decompress(&d);
    made = 1;
    if (setjmp(cerr.jump)) {
        std::snprintf(message, JMSG_LENGTH_MAX, "%s", cerr.message);
        jpeg_destroy_compress(&c);
        jpeg_destroy_decompress(&d);
        return 1;
    }
    jpeg_create_compress(&c);
    made = 2;
    jpeg_mem_src(&d, reinterpret_cast<const unsigned char *>(bytes.data()), static_cast<unsigned long>(bytes.size()));
    jpeg_read_header(&d, TRUE);
    d.raw_data_out = TRUE;
    d.out_color_space = d.jpeg_color_space;
    jpeg_start_decompress(&d);
    jpeg_mem_dest(&c, out, out_size);
    start_encoder(&c, l, b.grey, quality);
    *neutral = d.num_components == 3;
    JSAMPROW y_rows[kBandRows], chroma_rows[2][DCTSIZE];
    for (int band = 0; c.next_scanline < c.image_height; ++band) {
        if (fill_band(&d, b, l) == 0)
            break;   // data cut short: warned about, refused below
        for (int r = 0; r < kBandRows; ++r)
            y_rows[r] = b.y + static_cast<std::size_t>(r) * b.y_width;
        if (b.grey) {
            for (int half = 0; half < 2 && c.next_scanline < c.image_height; ++half) {
                JSAMPARRAY planes[1] = {y_rows + half * DCTSIZE};
                jpeg_write_raw_data(&c, planes, DCTSIZE);
            }
            continue;
        }
        for (int k = 0; k < 2; ++k)
            halve_band(b, l, band, chroma_rows[k], k, neutral);
        JSAMPARRAY planes[3] = {y_rows, chroma_rows[0], chroma_rows[1]};
        jpeg_write_raw_data(&c, planes, kBandRows);
    }
    if (d.output_scanline < d.output_height)
        jpeg_abort_decompress(&d);
    else
        jpeg_finish_decompress(&d);
    int result = 0;
    if (derr.base.num_warnings > 0 || c.next_scanline < c.image_height) {
        std::snprintf(message, JMSG_LENGTH_MAX, "%s", derr.warning[0] ? derr.warning : "data cut short");
        jpeg_abort_compress(&c);
        result = 1;
    } else {
        jpeg_finish_compress(&c);
    }
    jpeg_destroy_compress(&c);
    jpeg_destroy_decompress(&d);
    return result;
}

}  // namespace

std::optional<Transcoded> transcode(const std::string &bytes, int quality, std::int64_t max_pixels)
{
    char message[JMSG_LENGTH_MAX];
    Layout layout;
    if (run_decode(bytes, &layout, nullptr, message) != 0)
        throw DecodeError(std::string("JPEG: ") + message);
    if (!layout.planes_fit || std::int64_t(layout.width) * layout.height > max_pixels)
        return std::nullopt;
    if (layout.width > JPEG_MAX_DIMENSION || layout.height > JPEG_MAX_DIMENSION)
        throw EncodeError("JPEG: picture too large");
    const bool colour = layout.components == 3;
    const std::size_t y_width = static_cast<std::size_t>(layout.padded_width[0]);
    const std::size_t chroma_width = colour ? static_cast<std::size_t>(layout.padded_width[1]) : 0;
    const std::size_t halved_width = static_cast<std::size_t>(((layout.width + 1) / 2 + DCTSIZE - 1) / DCTSIZE * DCTSIZE);
    std::vector<unsigned char> y(y_width * kBandRows), chroma(2 * chroma_width * kBandRows),
        halved(colour ? 2 * halved_width * DCTSIZE : 0);
    Band band{y.data(),
              y_width,
              {chroma.data(), chroma.data() + chroma_width * kBandRows},
              chroma_width,
              {halved.data(), halved.data() + halved_width * DCTSIZE},
              halved_width,
              (layout.width + 1) / 2,
              (layout.height + 1) / 2,
              colour ? 0 : 1};
    const int q = std::clamp(quality, 1, 100);
    std::vector<unsigned char> buffer(std::max<std::size_t>(bytes.size(), 65536));
    for (;;) {
        unsigned char *out = buffer.data();
        unsigned long out_size = static_cast<unsigned long>(buffer.size());
        int neutral = 0;
        const int rc = run_transcode(bytes, layout, band, q, &out, &out_size, &neutral, message);
        const bool libjpeg_owns = out != buffer.data();
        std::string encoded = rc == 0 ? std::string(reinterpret_cast<const char *>(out), out_size) : std::string();
        if (libjpeg_owns)
            std::free(out);
        if (rc != 0)
            throw DecodeError(std::string("JPEG: ") + message);
        if (neutral && !band.grey) {   // a grey photo stored as colour: once more, its luma only
            band.grey = 1;
            continue;
        }
        return Transcoded{std::move(encoded), layout.width, layout.height, band.grey ? 1 : 3};
    }
}

}  // namespace jpeg
