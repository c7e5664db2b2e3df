#pragma once
// Small image files made in the tests, in every format the codec reads:
// JPEG (with an EXIF orientation), PNG (grey, alpha, 16-bit, eXIf), TIFF (pages,
// orientation), BMP, GIF, PNM and WebP. Written by hand or by the libraries the
// product links, never by an image-codec module of OpenCV.

#include <opencv2/core.hpp>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace imgfix {

// A picture of 8-bit samples in rows: 1 grey, 2 grey + alpha, 3 RGB, 4 RGBA.
struct Raster {
    int width = 0;
    int height = 0;
    int channels = 3;
    std::vector<std::uint8_t> samples;

    std::uint8_t *at(int x, int y) { return samples.data() + (std::size_t(y) * width + x) * channels; }
    const std::uint8_t *at(int x, int y) const
    {
        return samples.data() + (std::size_t(y) * width + x) * channels;
    }
};

// Four flat quadrants (top-left red, top-right green, bottom-left blue,
// bottom-right yellow), so any turn or mirror shows. With alpha, the top half
// is opaque and the bottom half half-transparent; grey keeps the luminance.
Raster quadrants(int width, int height, int channels = 3);

// What a decoder gives for r: BGR, transparency laid over white.
cv::Mat expected_bgr(const Raster &r);

// Baseline JPEG (grey or RGB) with an EXIF APP1 holding the orientation when it is not 0.
std::string jpeg(const Raster &r, int exif_orientation = 0, int quality = 95);

// How libjpeg itself codes a picture, through its plain interface (no code of the product's).
struct LibjpegCoding {
    int in_space = 0;         // J_COLOR_SPACE of the pixels
    int coded_space = 0;      // J_COLOR_SPACE written
    int quality = 75;
    int subsampling = -1;     // 0 = 4:4:4, 1 = 4:2:2, 2 = 4:2:0; below 0: libjpeg's default
    bool optimize = false;    // optimised Huffman tables
};
// The JPEG libjpeg writes of pixels (1, 3 or 4 channels) so coded.
std::string libjpeg_encoded(const cv::Mat &pixels, const LibjpegCoding &coding);
// The same as the tables alone and the picture without them (as TIFF keeps a JPEG).
std::pair<std::string, std::string> libjpeg_abbreviated(const cv::Mat &pixels, const LibjpegCoding &coding);
// PNG of any channel count at depth 8 or 16 (the low byte of a 16-bit sample
// is noise a decoder must drop); an eXIf chunk with the orientation when not 0.
std::string png(const Raster &r, int depth = 8, int exif_orientation = 0);
// Uncompressed TIFF, one page per raster, each with the orientation tag when not 0.
std::string tiff(const std::vector<Raster> &pages, int orientation = 0);
// How a BMP states its colours: its information header (40 bytes, V3; 108,
// V4; 124, V5) and, from V4 on, its colour space type: calibrated RGB (0),
// kBmpSrgb (as ImageMagick and GIMP write), kBmpWindows, kBmpLinked (a profile
// named by its file) or kBmpEmbedded (a profile after the pixels, as
// Photoshop writes).
inline constexpr std::uint32_t kBmpSrgb = 0x73524742, kBmpWindows = 0x57696E20, kBmpLinked = 0x4C494E4B,
                               kBmpEmbedded = 0x4D424544;
struct BmpColours {
    int header = 40;
    std::uint32_t space = 0;
    std::string profile;   // the profile (embedded) or its file name (linked), V5 only
};
// 24-bit bottom-up BMP of an RGB raster.
std::string bmp(const Raster &r, const BmpColours &colours = {});
// A small ICC profile of an RGB display (its header and a description tag),
// describing itself as desc.
std::string icc_profile(const std::string &desc);
// The PNG with an iCCP chunk holding profile under name, after its header.
std::string with_png_profile(const std::string &png, const std::string &name, const std::string &profile);
// The JPEG with an APP2 ICC_PROFILE segment holding profile, after its start marker.
std::string with_jpeg_profile(const std::string &jpeg, const std::string &profile);
// Binary PNM: P5 for grey, P6 for RGB.
std::string pnm(const Raster &r);
// GIF of an RGB or RGBA raster with at most 255 colours; alpha 0 becomes the
// transparent index, other alpha is opaque. frames > 1 adds more frames, the
// later ones painted black.
std::string gif(const Raster &r, int frames = 1);
// Lossless WebP of an RGB or RGBA raster.
std::string webp(const Raster &r);

// raw compressed by zlib (a deflate stream, as PNG and PDF hold it).
std::string deflated(const std::string &raw);

// An EXIF orientation's TIFF body (little-endian, one entry).
std::string exif_orientation_body(int orientation);

}  // namespace imgfix
