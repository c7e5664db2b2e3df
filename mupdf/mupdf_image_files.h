#pragma once
// Image files (JPEG, PNG, TIFF, BMP, GIF, PNM) read by MuPDF's own loaders.

#include "mupdf/mupdf_images.h"

#include <cstddef>
#include <string>

namespace mu {

// An image file held in memory, its first picture known by its header and
// decoded only on request. The bytes must outlive it; it is used on the thread
// that opened it, so its picture is loaded, decoded and dropped on one context.
class ImageFile {
public:
    // Throws MuError when the bytes are no image MuPDF reads, DamagedError
    // when reading its header warns of damage (a PNG cut short).
    static ImageFile open(const std::string &bytes);

    int width() const;
    int height() const;
    // The EXIF orientation of the picture, 1 (upright) to 8.
    int exif_orientation() const;
    // Pictures in the file: a TIFF's pages, else 1.
    int picture_count() const;
    // The first picture as 8-bit grey or RGB, laid over white where it is
    // transparent; not turned by its orientation. Throws MuError; DamagedError
    // when MuPDF warns of damage while decoding (pixels missing).
    Pixmap decode() const;

private:
    ImageFile(const std::string &bytes, Image image) : bytes_(&bytes), image_(std::move(image)) {}
    const std::string *bytes_;
    Image image_;
};

// A PNG of 8-bit RGB rows, stride bytes apart, stating dpi dots per inch in
// its pHYs chunk. Throws MuError.
std::string encode_png_rgb(const unsigned char *rgb, int width, int height, std::ptrdiff_t stride, int dpi);

}  // namespace mu
