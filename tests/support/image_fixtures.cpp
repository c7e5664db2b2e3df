/*
 * Encodes Raster pixels into image files for tests, mostly by laying out container bytes by hand.
 * PNG, TIFF, BMP, PNM and GIF are written with small little- and big-endian writers. JPEG goes
 * through the program's own encoder or through libjpeg, and WebP through libwebp's lossless
 * encoder. quadrants makes a four-colour test picture with optional alpha. expected_bgr gives the
 * pixels a decoder should yield once that picture is blended over white. EXIF orientation and ICC
 * profiles are spliced into finished files right after the signature or header.
 */
#include "support/image_fixtures.h"

#include "codec/jpeg_encoder.h"

#include <opencv2/core.hpp>

#include <jpeglib.h>
#include <webp/encode.h>
#include <zlib.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <stdexcept>

namespace imgfix {

namespace {

void put_le16(std::string &out, unsigned v)
{
    out += char(v & 0xFF);
    out += char((v >> 8) & 0xFF);
}

void put_le32(std::string &out, std::uint32_t v)
{
    for (int shift = 0; shift < 32; shift += 8)
        out += char((v >> shift) & 0xFF);
}

void put_be16(std::string &out, unsigned v)
{
    out += char((v >> 8) & 0xFF);
    out += char(v & 0xFF);
}

void put_be32(std::string &out, std::uint32_t v)
{
    for (int shift = 24; shift >= 0; shift -= 8)
        out += char((v >> shift) & 0xFF);
}

// The colour samples of a pixel as RGB, and its alpha (255 without one).
void rgba_of(const Raster &r, int x, int y, std::uint8_t rgb[3], std::uint8_t &alpha)
{
    const std::uint8_t *p = r.at(x, y);
    // One or two channels mean grey with optional alpha, so the single grey sample fills R, G and
    // B. Alpha is the last sample when there are 2 or 4 channels. With channels 2, p[0] is grey
    // and p[1] alpha.
    const bool grey = r.channels <= 2;
    for (int k = 0; k < 3; ++k)
        rgb[k] = grey ? p[0] : p[k];
    alpha = (r.channels == 2 || r.channels == 4) ? p[r.channels - 1] : 255;
}

std::string png_chunk(const char *type, const std::string &data)
{
    std::string chunk;
    put_be32(chunk, std::uint32_t(data.size()));
    const std::string body = std::string(type, 4) + data;
    chunk += body;
    // The CRC covers the type and the data but not the length, as PNG requires.
    put_be32(chunk, std::uint32_t(crc32(0, reinterpret_cast<const Bytef *>(body.data()), uInt(body.size()))));
    return chunk;
}

}  // namespace

std::string deflated(const std::string &raw)
{
    // compressBound gives room for the worst case. compress writes the real packed size back into
    // size, and the string is trimmed to it.
    uLongf size = compressBound(uLong(raw.size()));
    std::string packed(size, '\0');
    compress(reinterpret_cast<Bytef *>(packed.data()), &size, reinterpret_cast<const Bytef *>(raw.data()),
             uLong(raw.size()));
    packed.resize(size);
    return packed;
}

Raster quadrants(int width, int height, int channels)
{
    // Index = 2 for the bottom half plus 1 for the right half: top-left red, top-right green,
    // bottom-left blue, bottom-right yellow.
    static const std::uint8_t colours[4][3] = {{255, 0, 0}, {0, 255, 0}, {0, 0, 255}, {255, 255, 0}};
    Raster r{width, height, channels, std::vector<std::uint8_t>(std::size_t(width) * height * channels)};
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            // With odd sizes the extra row or column goes to the bottom or right half: height 5
            // gives rows 2 to 4 as bottom.
            const bool bottom = y >= height / 2;
            const bool right = x >= width / 2;
            const std::uint8_t *c = colours[(bottom ? 2 : 0) + (right ? 1 : 0)];
            std::uint8_t *p = r.at(x, y);
            if (channels <= 2) {
                // Integer luma weights with +500 for rounding: red gives (76245 + 500) / 1000 =
                // 76, green 150, blue 29, yellow 226.
                p[0] = std::uint8_t((299 * c[0] + 587 * c[1] + 114 * c[2] + 500) / 1000);
            } else {
                p[0] = c[0];
                p[1] = c[1];
                p[2] = c[2];
            }
            if (channels == 2 || channels == 4)
                p[channels - 1] = !bottom ? 255 : right ? 0 : 128;
        }
    }
    return r;
}

cv::Mat expected_bgr(const Raster &r)
{
    cv::Mat out(r.height, r.width, CV_8UC3);
    for (int y = 0; y < r.height; ++y) {
        for (int x = 0; x < r.width; ++x) {
            std::uint8_t rgb[3], alpha;
            rgba_of(r, x, y, rgb, alpha);
            cv::Vec3b &px = out.at<cv::Vec3b>(y, x);
            for (int k = 0; k < 3; ++k)
                px[2 - k] = std::uint8_t((rgb[k] * alpha + 255 * (255 - alpha) + 127) / 255);
        }
    }
    return out;
}

std::string exif_orientation_body(int orientation)
{
    // A minimal TIFF-structured directory: little-endian, magic 42, first directory at offset 8,
    // one 12-byte entry. The SHORT value sits in the 4-byte value field, padded with two zero
    // bytes.
    std::string body = "II";
    put_le16(body, 42);
    put_le32(body, 8);
    put_le16(body, 1);        // one entry
    put_le16(body, 0x0112);   // Orientation
    put_le16(body, 3);        // SHORT
    put_le32(body, 1);
    put_le16(body, unsigned(orientation));
    put_le16(body, 0);
    put_le32(body, 0);        // no next directory
    return body;
}

std::string jpeg(const Raster &r, int exif_orientation, int quality)
{
    if (r.channels != 1 && r.channels != 3)
        throw std::invalid_argument("jpeg fixture: grey or RGB only");
    const std::string stream = jpeg::encode(r.samples.data(), r.width, r.height, r.channels,
                                            std::ptrdiff_t(r.width) * r.channels, {quality, 2, false});
    // Orientation 0 means the encoder's stream is returned without an EXIF segment.
    if (exif_orientation == 0)
        return stream;
    const std::string payload = std::string("Exif\0\0", 6) + exif_orientation_body(exif_orientation);
    std::string app1 = "\xFF\xE1";
    // The APP1 length counts itself (+2) and the payload but not the marker. The segment goes
    // right after the two SOI bytes, ahead of everything the encoder wrote.
    put_be16(app1, unsigned(payload.size() + 2));
    return stream.substr(0, 2) + app1 + payload + stream.substr(2);
}

namespace {

// libjpeg's coding of pixels; with tables given, the tables are written there
// alone and the picture without them (an abbreviated picture, as TIFF holds one).
std::string libjpeg_coded(const cv::Mat &pixels, const LibjpegCoding &coding, std::string *tables)
{
    jpeg_compress_struct cinfo;
    jpeg_error_mgr err;
    cinfo.err = jpeg_std_error(&err);
    jpeg_create_compress(&cinfo);
    unsigned char *out = nullptr;
    unsigned long size = 0;
    cinfo.image_width = static_cast<JDIMENSION>(pixels.cols);
    cinfo.image_height = static_cast<JDIMENSION>(pixels.rows);
    cinfo.input_components = pixels.channels();
    // in_space and coded_space are cast straight to J_COLOR_SPACE, so callers pass libjpeg's own
    // enumerator values.
    cinfo.in_color_space = static_cast<J_COLOR_SPACE>(coding.in_space);
    jpeg_set_defaults(&cinfo);
    jpeg_set_colorspace(&cinfo, static_cast<J_COLOR_SPACE>(coding.coded_space));
    // TRUE limits quantisation table entries to baseline range (8 bits).
    jpeg_set_quality(&cinfo, coding.quality, TRUE);
    cinfo.optimize_coding = coding.optimize ? TRUE : FALSE;
    // This runs after jpeg_set_colorspace, which resets component sampling. The first component
    // gets 1x1 for 0, 2x1 for 1 and 2x2 for 2. A negative value keeps libjpeg's settings, and
    // non-RGB input is left alone.
    if (coding.subsampling >= 0 && pixels.channels() == 3) {
        cinfo.comp_info[0].h_samp_factor = coding.subsampling >= 1 ? 2 : 1;
        cinfo.comp_info[0].v_samp_factor = coding.subsampling >= 2 ? 2 : 1;
    }
    // take copies the buffer that jpeg_mem_dest allocated with malloc, frees it and resets out and
    // size. The next jpeg_mem_dest call then starts a fresh buffer instead of writing into a freed
    // one.
    const auto take = [&] {
        std::string bytes(reinterpret_cast<const char *>(out), size);
        std::free(out);
        out = nullptr;
        size = 0;
        return bytes;
    };
    if (tables) {
        jpeg_mem_dest(&cinfo, &out, &size);
        // jpeg_write_tables marks the tables as sent. Starting with write_all_tables FALSE then
        // leaves them out of the picture, giving the abbreviated form.
        jpeg_write_tables(&cinfo);
        *tables = take();
    }
    jpeg_mem_dest(&cinfo, &out, &size);
    jpeg_start_compress(&cinfo, tables ? FALSE : TRUE);
    while (cinfo.next_scanline < cinfo.image_height) {
        // Rows are handed to libjpeg as they lie in the Mat. pixels must be 8-bit, with channels()
        // matching input_components and in_space.
        JSAMPROW row = const_cast<JSAMPROW>(pixels.ptr(static_cast<int>(cinfo.next_scanline)));
        jpeg_write_scanlines(&cinfo, &row, 1);
    }
    jpeg_finish_compress(&cinfo);
    jpeg_destroy_compress(&cinfo);
    return take();
}

}  // namespace

std::string libjpeg_encoded(const cv::Mat &pixels, const LibjpegCoding &coding)
{
    return libjpeg_coded(pixels, coding, nullptr);
}

std::pair<std::string, std::string> libjpeg_abbreviated(const cv::Mat &pixels, const LibjpegCoding &coding)
{
    std::string tables;
    // The pair holds the tables stream first, then the abbreviated picture.
    std::string picture = libjpeg_coded(pixels, coding, &tables);
    return {tables, picture};
}

std::string png(const Raster &r, int depth, int exif_orientation)
{
    // Index is the channel count: 1 grey (0), 2 grey with alpha (4), 3 RGB (2), 4 RGBA (6); index
    // 0 is unused.
    static const int colour_type[] = {0, 0, 4, 2, 6};   // by channel count
    const int bytes_per_sample = depth / 8;
    std::string raw;
    for (int y = 0; y < r.height; ++y) {
        raw += '\0';   // no filter
        for (int i = 0; i < r.width * r.channels; ++i) {
            const std::uint8_t v = r.samples[std::size_t(y) * r.width * r.channels + i];
            raw += char(v);
            // At depth 16 the raster value is the high byte and the low byte a position pattern.
            // Taking high bytes gives the raster back; at i = 1, y = 2 the low byte is (37 + 22) &
            // 0xFF = 59.
            if (bytes_per_sample == 2)
                raw += char((i * 37 + y * 11) & 0xFF);
        }
    }
    const std::string packed = deflated(raw);

    std::string header;
    put_be32(header, std::uint32_t(r.width));
    put_be32(header, std::uint32_t(r.height));
    header += char(depth);
    header += char(colour_type[r.channels]);
    header += std::string(3, '\0');   // deflate, adaptive filters, no interlace
    std::string out = "\x89PNG\r\n\x1A\n";
    out += png_chunk("IHDR", header);
    // eXIf goes between IHDR and IDAT when an orientation is given.
    if (exif_orientation != 0)
        out += png_chunk("eXIf", exif_orientation_body(exif_orientation));
    out += png_chunk("IDAT", packed);
    out += png_chunk("IEND", "");
    return out;
}

std::string tiff(const std::vector<Raster> &pages, int orientation)
{
    std::string out = "II";
    put_le16(out, 42);
    // The header's first-directory offset is written as 0 and patched once the first directory's
    // position is known. link_at then follows each directory's next-offset field so pages chain in
    // order.
    const std::size_t first_ifd_at = out.size();
    put_le32(out, 0);
    std::size_t link_at = first_ifd_at;   // where the offset of the next directory goes
    for (const Raster &r : pages) {
        const std::uint32_t data_at = std::uint32_t(out.size());
        out.append(reinterpret_cast<const char *>(r.samples.data()), r.samples.size());
        // Pixel data is padded to an even length, so the BitsPerSample array and the directory
        // start on a word boundary.
        if (out.size() % 2)
            out += '\0';
        const std::uint32_t bits_at = std::uint32_t(out.size());
        for (int c = 0; c < r.channels; ++c)
            put_le16(out, 8);
        const bool alpha = r.channels == 2 || r.channels == 4;
        // tag -> (type, count, value or offset)
        std::map<int, std::array<std::uint32_t, 3>> entries{
            {256, {4, 1, std::uint32_t(r.width)}},
            {257, {4, 1, std::uint32_t(r.height)}},
            {258, {3, std::uint32_t(r.channels), r.channels <= 2 ? 8u | (r.channels == 2 ? 8u << 16 : 0u) : bits_at}},
            {259, {3, 1, 1}},                                   // no compression
            {262, {3, 1, r.channels <= 2 ? 1u : 2u}},           // black is zero, or RGB
            {273, {4, 1, data_at}},
            {277, {3, 1, std::uint32_t(r.channels)}},
            {278, {4, 1, std::uint32_t(r.height)}},
            {279, {4, 1, std::uint32_t(r.samples.size())}},
            {284, {3, 1, 1}},                                   // chunky
        };
        // The map keeps entries sorted by tag as TIFF directories require, so Orientation (274)
        // and ExtraSamples (338) added here still land in order.
        if (orientation != 0)
            entries[274] = {3, 1, std::uint32_t(orientation)};
        if (alpha)
            entries[338] = {3, 1, 2};                           // unassociated alpha
        const std::uint32_t ifd_at = std::uint32_t(out.size());
        // Writes ifd_at little-endian into the 4 bytes at link_at. That is the header field for
        // page 1 and the previous directory's last field for later pages.
        for (int k = 0; k < 4; ++k)
            out[link_at + k] = char((ifd_at >> (8 * k)) & 0xFF);
        put_le16(out, unsigned(entries.size()));
        for (const auto &[tag, e] : entries) {
            put_le16(out, unsigned(tag));
            put_le16(out, e[0]);
            put_le32(out, e[1]);
            put_le32(out, e[2]);
        }
        link_at = out.size();
        put_le32(out, 0);
    }
    return out;
}

std::string bmp(const Raster &r, const BmpColours &colours)
{
    // BMP rows are padded to a multiple of 4 bytes: width 5 gives 15 bytes of pixels, rounded to
    // 16.
    const int row_bytes = (r.width * 3 + 3) / 4 * 4;
    const std::uint32_t pixels = std::uint32_t(row_bytes) * r.height;
    const std::uint32_t header = std::uint32_t(colours.header);
    std::string out = "BM";
    // File size is the 14-byte file header plus the info header, the pixel rows and the profile
    // appended at the end.
    put_le32(out, std::uint32_t(14 + header + pixels + colours.profile.size()));
    put_le32(out, 0);
    put_le32(out, 14 + header);
    put_le32(out, header);
    put_le32(out, std::uint32_t(r.width));
    put_le32(out, std::uint32_t(r.height));   // bottom-up
    put_le16(out, 1);
    put_le16(out, 24);
    // Compression, image size, two resolutions, colours used and important colours; with the
    // earlier fields this completes a 40-byte header.
    for (int i = 0; i < 6; ++i)
        put_le32(out, 0);                     // no compression, default sizes and palette
    // The 108-byte header adds masks (16), colour space (4), end points (36) and gamma (12) to the
    // 40 bytes. The 124-byte one adds 16 more below.
    if (header >= 108) {
        for (std::uint32_t mask : {0x00FF0000u, 0x0000FF00u, 0x000000FFu, 0xFF000000u})
            put_le32(out, mask);
        put_le32(out, colours.space);
        out.append(36 + 12, '\0');            // no end points or gamma
    }
    if (header >= 124) {
        put_le32(out, 4);                     // rendering intent: pictures
        // The profile offset counts from the start of the info header, so header + pixels lands
        // exactly where the profile is appended.
        put_le32(out, colours.profile.empty() ? 0 : header + pixels);   // from the start of this header
        put_le32(out, std::uint32_t(colours.profile.size()));
        put_le32(out, 0);
    }
    // Rows are written last to first because the positive height means bottom-up. Each pixel is
    // written B, G, R, which needs at least 3 channels.
    for (int y = r.height - 1; y >= 0; --y) {
        for (int x = 0; x < r.width; ++x) {
            const std::uint8_t *p = r.at(x, y);
            out += char(p[2]);
            out += char(p[1]);
            out += char(p[0]);
        }
        out.append(std::size_t(row_bytes - r.width * 3), '\0');
    }
    out += colours.profile;
    return out;
}

std::string icc_profile(const std::string &desc)
{
    // The 'desc' tag: its ASCII text with the (empty) Unicode and ScriptCode parts after it.
    std::string tag = "desc";
    put_be32(tag, 0);
    put_be32(tag, std::uint32_t(desc.size() + 1));
    tag += desc + '\0';
    // After the ASCII text come the Unicode language code and count (4 + 4), then the ScriptCode
    // code (2) and count (1), then a 67-byte ScriptCode field, all empty.
    tag.append(4 + 4 + 2 + 1 + 67, '\0');
    // Tag data starts after the 128-byte header, the 4-byte tag count and one 12-byte tag table
    // entry.
    const std::uint32_t tag_at = 128 + 4 + 12;
    std::string out;
    put_be32(out, std::uint32_t(tag_at + tag.size()));
    out += "none";                            // preferred CMM
    put_be32(out, 0x02100000);                // version 2.1
    out += "mntrRGB XYZ ";
    out.append(12, '\0');                     // date
    out += "acsp";
    // Pads the header to 128 bytes; fields not written, such as rendering intent and illuminant,
    // stay zero.
    out.append(128 - out.size(), '\0');
    put_be32(out, 1);                         // one tag
    out += "desc";
    put_be32(out, tag_at);
    put_be32(out, std::uint32_t(tag.size()));
    return out + tag;
}

std::string with_png_profile(const std::string &png, const std::string &name, const std::string &profile)
{
    const std::size_t after_header = 8 + 25;
    // iCCP data is the profile name, a null separator, compression method 0 (deflate), then the
    // deflated profile; the chunk sits right after IHDR.
    return png.substr(0, after_header) + png_chunk("iCCP", name + '\0' + '\0' + deflated(profile)) +
           png.substr(after_header);
}

std::string with_jpeg_profile(const std::string &jpeg, const std::string &profile)
{
    // "ICC_PROFILE" with its null, then chunk 1 of 1 total. The whole profile goes into this one
    // APP2 segment, so its size plus 16 must fit the 16-bit length field.
    const std::string body = std::string("ICC_PROFILE\0", 12) + '\1' + '\1' + profile;
    std::string segment = "\xFF\xE2";
    put_be16(segment, unsigned(body.size() + 2));
    return jpeg.substr(0, 2) + segment + body + jpeg.substr(2);
}

std::string pnm(const Raster &r)
{
    // One channel gives P5 (grey); any other count gives P6 with samples copied as they are, so
    // the raster must then hold exactly 3 channels.
    std::string out = (r.channels == 1 ? "P5\n" : "P6\n") + std::to_string(r.width) + " " +
                      std::to_string(r.height) + "\n255\n";
    out.append(reinterpret_cast<const char *>(r.samples.data()), r.samples.size());
    return out;
}

namespace {

// Image data of one GIF frame: 8-bit indices as 9-bit codes, with a clear code
// often enough that the code width never grows.
std::string gif_image_data(const std::vector<std::uint8_t> &indices)
{
    std::string bytes;
    std::uint32_t bits = 0;
    int bit_count = 0;
    // put appends one 9-bit code least significant bit first, as GIF's LZW packs them, and moves
    // each completed byte out.
    const auto put = [&](unsigned code) {
        bits |= std::uint32_t(code) << bit_count;
        bit_count += 9;
        while (bit_count >= 8) {
            bytes += char(bits & 0xFF);
            bits >>= 8;
            bit_count -= 8;
        }
    };
    constexpr unsigned CLEAR = 256, END = 257;
    for (std::size_t i = 0; i < indices.size(); ++i) {
        // After a clear the decoder's table starts at 258 and grows one entry per code after the
        // first. 250 codes per clear reach at most 507, below the 512 that would widen codes to 10
        // bits.
        if (i % 250 == 0)
            put(CLEAR);
        put(indices[i]);
    }
    put(END);
    // The final partial byte is written with its unused high bits zero.
    if (bit_count > 0)
        bytes += char(bits & 0xFF);
    // Minimum code size 8 makes 256 the clear code and 257 the end code, with 9-bit codes at the
    // start.
    std::string out(1, char(8));   // minimum code size
    // Data goes in sub-blocks of at most 255 bytes, each preceded by its length and ended by a
    // zero-length block.
    for (std::size_t at = 0; at < bytes.size(); at += 255) {
        const std::string block = bytes.substr(at, 255);
        out += char(block.size());
        out += block;
    }
    out += '\0';
    return out;
}

}  // namespace

std::string gif(const Raster &r, int frames)
{
    constexpr int TRANSPARENT = 255;
    std::vector<std::array<std::uint8_t, 3>> palette;
    std::vector<std::uint8_t> indices;
    bool any_transparent = false;
    for (int y = 0; y < r.height; ++y) {
        for (int x = 0; x < r.width; ++x) {
            std::uint8_t rgb[3], alpha;
            rgba_of(r, x, y, rgb, alpha);
            if (alpha == 0) {
                indices.push_back(TRANSPARENT);
                any_transparent = true;
                continue;
            }
            const std::array<std::uint8_t, 3> c{rgb[0], rgb[1], rgb[2]};
            std::size_t i = 0;
            while (i < palette.size() && palette[i] != c)
                ++i;
            if (i == palette.size())
                palette.push_back(c);
            // Index 255 is kept for transparent pixels, so a 256th distinct opaque colour throws;
            // up to 255 colours (0 to 254) fit.
            if (i >= TRANSPARENT)
                throw std::invalid_argument("gif fixture: too many colours");
            indices.push_back(std::uint8_t(i));
        }
    }
    // The table is padded to 256 black entries, so indices 254 and 255 are black unless a picture
    // colour took 254.
    palette.resize(256, {0, 0, 0});

    std::string out = "GIF89a";
    put_le16(out, unsigned(r.width));
    put_le16(out, unsigned(r.height));
    out += char(0xF7);   // global table of 256 colours
    // Background colour index 0 and no pixel aspect ratio.
    out += '\0';
    out += '\0';
    for (const auto &c : palette)
        out.append(reinterpret_cast<const char *>(c.data()), 3);
    for (int f = 0; f < frames; ++f) {
        out += "\x21\xF9\x04";   // graphic control: transparency flag and index
        out += char(any_transparent ? 1 : 0);
        // Delay 10 in hundredths of a second; the next byte is the transparent index 255, then the
        // block terminator.
        put_le16(out, 10);
        out += char(TRANSPARENT);
        out += '\0';
        // Image descriptor: each frame covers the whole screen from (0, 0), with no local colour
        // table and no interlace.
        out += ',';
        put_le16(out, 0);
        put_le16(out, 0);
        put_le16(out, unsigned(r.width));
        put_le16(out, unsigned(r.height));
        out += '\0';
        // Later frames: black (palette index of a colour absent from the picture).
        out += gif_image_data(f == 0 ? indices : std::vector<std::uint8_t>(indices.size(), 254));
    }
    out += ';';
    return out;
}

std::string webp(const Raster &r)
{
    if (r.channels != 3 && r.channels != 4)
        throw std::invalid_argument("webp fixture: RGB or RGBA only");
    std::uint8_t *encoded = nullptr;
    const int stride = r.width * r.channels;
    // Lossless encoders with the raster's row stride. A zero size means failure, and the buffer
    // libwebp allocated is released with WebPFree after copying.
    const std::size_t size = r.channels == 4
                                 ? WebPEncodeLosslessRGBA(r.samples.data(), r.width, r.height, stride, &encoded)
                                 : WebPEncodeLosslessRGB(r.samples.data(), r.width, r.height, stride, &encoded);
    if (size == 0)
        throw std::runtime_error("webp fixture: encoding failed");
    std::string out(reinterpret_cast<const char *>(encoded), size);
    WebPFree(encoded);
    return out;
}

}  // namespace imgfix
