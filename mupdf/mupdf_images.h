#pragma once
// Image-level operations of the MuPDF layer: listing a page's images, finding
// where they are drawn, decoding any stored image, replacing an image stream
// and making a page of one JPEG.

#include "mupdf/mupdf_core.h"

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <vector>

struct fz_image;

namespace mu {

// One image XObject reachable from a page's resources (forms included).
struct PageImage {
    int num = 0;                 // object number
    int width = 0;
    int height = 0;
    bool has_smask = false;      // soft mask (transparency)
    bool is_stencil = false;     // /ImageMask
    std::size_t stored_size = 0; // raw stream length
};

// The page's images in resource order, each object once.
std::vector<PageImage> list_page_images(const Document &doc, int page);

// The bytes of an image stream as stored (decrypted, still encoded), when it
// is stored under one DCT, JPX or Flate filter: a save that leaves it alone
// writes these bytes. Nothing for a stream stored otherwise.
std::optional<std::string> stored_image_bytes(const Document &doc, int num);

// The linear part of the matrix that draws an image's unit square on the page, in points.
struct ImagePlacement {
    double a = 0, b = 0, c = 0, d = 0;
    double width() const;   // length of the first column: the image's width on the page
    double height() const;  // length of the second column
};

// For each image (by position in images), the first matrix it is drawn with
// by the page's content, or nothing when it is not drawn.
std::vector<std::optional<ImagePlacement>> find_image_placements(const Document &doc, int page,
                                                           const std::vector<PageImage> &images);

// A page drawn by nothing but one 8-bit grey or RGB JPEG that fills it, as a
// scan is stored: the JPEG's bytes, and how its pixels stand on the page drawn
// at dpi (transposed first, then mirrored).
struct SoleJpeg {
    std::string jpeg;
    int width = 0;          // the JPEG's own pixels
    int height = 0;
    bool transpose = false;
    bool flip_x = false;
    bool flip_y = false;
    int page_width = 0;     // pixels of the page drawn at dpi
    int page_height = 0;
};
// Nothing when the page draws anything else (text, paths, shadings, masks,
// groups, annotations), the image does not fill it, is turned off a quarter,
// has a mask, a decode array, a colour key or colour management of its own.
std::optional<SoleJpeg> sole_page_jpeg(const Document &doc, int page, double dpi);
// Whether the page is drawn so (its JPEG filling it to a point).
bool is_sole_jpeg_page(const Document &doc, int page);

// A loaded image, holding its encoded data. Like every object of this layer it
// stays on the thread that loaded it: decoded and dropped there.
class Image {
public:
    Image() = default;
    Image(fz_context *ctx, fz_image *image) : image_(ctx, image) {}

    fz_context *ctx() const { return image_.ctx(); }
    fz_image *raw() const { return image_.get(); }
    bool empty() const { return image_.get() == nullptr; }

private:
    detail::Owned<fz_image, detail::drop_image> image_;
};

Image load_image(const Document &doc, int num);

// Decodes an image into 8-bit grey (for grey
// images) or RGB, laid over white where it is transparent. min_width and
// min_height allow a decoder to skip detail (a JPEG decoded at 1/2, 1/4 ...)
// while staying at least that large; 0 asks for the full size. An image MuPDF
// decodes only with a warning of damage (data missing) throws DamagedError.
Pixmap decode_image(const Image &image, int min_width = 0, int min_height = 0);

// The rows of a stored JPEG, as decode_image gives them, each decoded as it is
// read: what is never read is never decoded. Only for a JPEG whose decoded
// pixels are its stream's bytes as they come (8-bit grey or RGB, no decode
// array, colour key or image mask); decode_image serves every other. Like an
// Image, it stays on the thread that opened it.
class ImageRows {
public:
    // Nothing when the image is not such a JPEG, or when decode_image with
    // these least sizes would decode it smaller than its own.
    static std::optional<ImageRows> open(const Image &image, int min_width = 0, int min_height = 0);
    ImageRows(ImageRows &&other) noexcept;
    ImageRows &operator=(ImageRows &&other) noexcept;
    ImageRows(const ImageRows &) = delete;
    ImageRows &operator=(const ImageRows &) = delete;
    ~ImageRows();

    int width() const { return width_; }
    int height() const { return height_; }
    int components() const { return components_; }
    // The next row, width() x components() bytes, valid until the next call.
    // Throws where decode_image would: MuError, or DamagedError when the
    // JPEG ends early or MuPDF warned while it was read.
    const unsigned char *next();

private:
    struct Reading;
    explicit ImageRows(std::unique_ptr<Reading> reading, int width, int height, int components);

    std::unique_ptr<Reading> reading_;
    int width_ = 0;
    int height_ = 0;
    int components_ = 0;
};

// Replaces an image object's stream by a baseline JPEG and rewrites its
// dictionary to match; a soft mask stays, a decode array, decode parameters
// and a colour-key mask go. components: 1 grey, 3 RGB.
void replace_image_stream(Document &doc, int num, const std::string &jpeg, int width, int height, int components);

// True when MuPDF's image loaders know the file's format (by its first bytes).
bool recognises_image_file(const std::string &path);

// The PDF MuPDF makes of an image file: one page per image (a multi-page TIFF
// gives several), each image at its own resolution, its orientation applied.
// An image MuPDF reads only with a warning throws DamagedError.
Document image_file_to_pdf(const std::string &path);

// Appends a page of width x height points drawn entirely by the picture,
// stored losslessly (deflated RGB).
void append_picture_page(Document &doc, const BgrxView &picture, double width, double height);

// Appends a page of width x height points drawn entirely by one JPEG.
void append_jpeg_page(Document &doc, const std::string &jpeg, int pixel_width, int pixel_height, int components,
                      double width, double height);
// The same with the JPEG drawn into placed (points, origin at the bottom left).
void append_jpeg_page_at(Document &doc, const std::string &jpeg, int pixel_width, int pixel_height, int components,
                         double width, double height, const PageBox &placed);

}  // namespace mu
