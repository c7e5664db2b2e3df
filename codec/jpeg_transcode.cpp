/*
 * Re-encodes a grey or YCbCr JPEG without ever holding the whole picture. The source is decoded in
 * libjpeg's raw mode one 16-row band at a time, its chroma is averaged down to 4:2:0, and each
 * band goes straight into a baseline encoder. transcode reads the layout first and sizes the band
 * buffers from it. It then calls run_transcode, which owns both libjpeg objects inside a setjmp
 * frame and runs fill_band, halve_band and jpeg_write_raw_data in turn. When halve_band finds
 * every chroma sample within 127..129, transcode runs the whole pass again with the band marked
 * grey.
 */
#include "codec/jpeg_planes.h"

#include "codec/jpeg_errors.h"
#include "codec/jpeg_layout.h"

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

// With luma sampled 2x2, libjpeg's raw interface takes max_v_samp_factor * DCTSIZE = 16 luma rows
// per write call, and 8 rows of each chroma plane.
constexpr int kBandRows = 2 * DCTSIZE;   // the encoder's 4:2:0 strip: 16 luma rows, 8 chroma rows

// Buffers of one band, made before the C frame.
struct Band {
    unsigned char *y;               // kBandRows rows of y_width
    std::size_t y_width;
    unsigned char *chroma[2];       // kBandRows rows of chroma_width, as decoded
    std::size_t chroma_width;
    unsigned char *halved[2];       // DCTSIZE rows of halved_width: 4:2:0
    std::size_t halved_width;
    // The neutral check stops at these bounds, so the padding columns and rows that fill_band and
    // the encoder add never clear neutral.
    int image_chroma_width;         // ceil(width / 2), ceil(height / 2): what the neutral check looks at
    int image_chroma_height;
    int grey;                       // encode the luma only
};

// The band's chroma brought to 4:2:0 rows, and whether it is neutral there.
void halve_band(const Band &b, const Layout &l, int band_index, JSAMPROW *rows, int k, int *neutral)
{
    // A factor of 1 means the plane was decoded at full resolution in that direction, so pairs of
    // columns or rows are averaged. With neither, the decoded rows are already 4:2:0 and are
    // passed through unchanged.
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
                // x1 is clamped to the last stored column, so an odd width averages the edge
                // sample with itself. For example, horizontal-only halving gives (a0 + a1 + a0 +
                // a1 + 2) / 4, which is the pair's mean rounded half up.
                const std::size_t x0 = std::min(across ? 2 * x : x, last), x1 = std::min(across ? x0 + 1 : x0, last);
                d[x] = static_cast<unsigned char>((a[x0] + a[x1] + c[x0] + c[x1] + 2) / 4);
            }
            rows[r] = d;
        }
        // band_index * DCTSIZE + r is the chroma row within the whole picture. Once one sample
        // falls outside 127..129, the remaining bands skip the scan.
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
    // Each jpeg_read_raw_data call returns one iMCU row of max_v_samp_factor * 8 luma rows. A
    // source sampled 2x2 fills the band in one call, and a 1x1 source needs two.
    const int strip = d->max_v_samp_factor * DCTSIZE;
    while (filled < kBandRows && d->output_scanline < d->output_height) {
        for (int k = 0; k < d->num_components; ++k) {
            const int n = l.strip_rows[k];
            // Chroma is stored at its decoded height, so its write position is the luma row count
            // divided by that component's vertical factor.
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
    // Copying the last real row into the rest of the band lets the final, partial band still be
    // passed as a full 16-row write.
    for (int r = filled; r < kBandRows; ++r)
        std::memcpy(b.y + r * b.y_width, b.y + (filled - 1) * b.y_width, b.y_width);
    if (d->num_components == 3) {
        // have and want count chroma rows at the decoded height. For example, a vertical factor of
        // 2 with 8 luma rows read gives have 4 and want 8.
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
    // Turning optimisation off gives the standard Huffman tables, so the encode takes a single
    // pass and needs no stored coefficients.
    c->optimize_coding = FALSE;
    c->raw_data_in = TRUE;
    // Raw input requires the caller to supply each component at its own sampling. These factors
    // fix that to 16x16 MCUs with chroma at half size each way.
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
    // made is volatile so that its value, as set after setjmp, still holds when either longjmp
    // lands.
    volatile int made = 0;   // 1: d created, 2: c too
    d.err = detail::install(derr);
    c.err = detail::install(cerr);
    if (setjmp(derr.jump)) {
        std::snprintf(message, JMSG_LENGTH_MAX, "%s", derr.message);
        // A decoder error can arrive after the compressor exists, so both objects are released
        // here.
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
    // Asking for the stored colour space means libjpeg does no colour conversion.
    d.out_color_space = d.jpeg_color_space;
    jpeg_start_decompress(&d);
    jpeg_mem_dest(&c, out, out_size);
    start_encoder(&c, l, b.grey, quality);
    *neutral = d.num_components == 3;
    JSAMPROW y_rows[kBandRows], chroma_rows[2][DCTSIZE];
    for (int band = 0; c.next_scanline < c.image_height; ++band) {
        // An empty band means the decoder ran dry before the encoder had every row. The check
        // after the loop turns that into an error.
        if (fill_band(&d, b, l) == 0)
            break;   // data cut short: warned about, refused below
        for (int r = 0; r < kBandRows; ++r)
            y_rows[r] = b.y + static_cast<std::size_t>(r) * b.y_width;
        if (b.grey) {
            // A grey encode has a vertical factor of 1, so each raw write takes exactly DCTSIZE
            // rows. The 16-row band goes in as two halves, stopping at the picture's height.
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
    // jpeg_finish_decompress raises an error while output rows remain unread, so a decode that
    // stopped early is aborted instead.
    if (d.output_scanline < d.output_height)
        jpeg_abort_decompress(&d);
    else
        jpeg_finish_decompress(&d);
    int result = 0;
    // Any decoder warning refuses the output, even when every row was written.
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
        throw decode_error(std::string("JPEG: ") + message);
    if (!layout.planes_fit || std::int64_t(layout.width) * layout.height > max_pixels)
        return std::nullopt;
    if (layout.width > JPEG_MAX_DIMENSION || layout.height > JPEG_MAX_DIMENSION)
        throw encode_error("JPEG: picture too large");
    const bool colour = layout.components == 3;
    const std::size_t y_width = static_cast<std::size_t>(layout.padded_width[0]);
    const std::size_t chroma_width = colour ? static_cast<std::size_t>(layout.padded_width[1]) : 0;
    // This rounds ceil(width / 2) up to a whole block. For example, a width of 1001 gives 501
    // chroma columns, padded to 504.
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
    // The buffer starts at least as large as the input, or 64 KiB. A re-encode usually fits in
    // that, so libjpeg need not allocate its own.
    std::vector<unsigned char> buffer(std::max<std::size_t>(bytes.size(), 65536));
    for (;;) {
        unsigned char *out = buffer.data();
        unsigned long out_size = static_cast<unsigned long>(buffer.size());
        int neutral = 0;
        const int rc = run_transcode(bytes, layout, band, q, &out, &out_size, &neutral, message);
        // When the output outgrows the buffer, jpeg_mem_dest switches to memory it mallocs. That
        // memory is copied out and freed here, before any throw.
        const bool libjpeg_owns = out != buffer.data();
        std::string encoded = rc == 0 ? std::string(reinterpret_cast<const char *>(out), out_size) : std::string();
        if (libjpeg_owns)
            std::free(out);
        if (rc != 0)
            throw decode_error(std::string("JPEG: ") + message);
        // The second pass decodes again from the start. neutral stays set because halve_band is
        // not called when band.grey is 1, so the loop then returns.
        if (neutral && !band.grey) {   // a grey photo stored as colour: once more, its luma only
            band.grey = 1;
            continue;
        }
        return Transcoded{std::move(encoded), layout.width, layout.height, band.grey ? 1 : 3};
    }
}

}  // namespace jpeg
