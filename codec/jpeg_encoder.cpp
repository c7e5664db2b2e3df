#include "codec/jpeg_encoder.h"

#include "codec/jpeg_errors.h"

#include <algorithm>
#include <cstdlib>

namespace jpeg {

namespace {

using detail::ErrorManager;

// Plain C frame for libjpeg's longjmp: nothing here has a destructor.
// Returns 0 on success; the encoded bytes are malloc'd into *out.
int encode_raw(const std::uint8_t *pixels, int width, int height, int components, std::ptrdiff_t stride,
               const EncodeOptions &options, unsigned char **out, unsigned long *out_size, char *message)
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
    cinfo.image_width = static_cast<JDIMENSION>(width);
    cinfo.image_height = static_cast<JDIMENSION>(height);
    cinfo.input_components = components;
    cinfo.in_color_space = components == 1 ? JCS_GRAYSCALE : options.bgr ? JCS_EXT_BGR : JCS_RGB;
    jpeg_set_defaults(&cinfo);
    jpeg_set_quality(&cinfo, options.quality, TRUE);
    cinfo.optimize_coding = options.optimize ? TRUE : FALSE;
    if (options.dpi > 0) {
        cinfo.write_JFIF_header = TRUE;
        cinfo.density_unit = 1;   // dots per inch
        cinfo.X_density = static_cast<UINT16>(options.dpi);
        cinfo.Y_density = static_cast<UINT16>(options.dpi);
    }
    if (components == 3) {
        const int h = options.subsampling >= 1 ? 2 : 1;
        const int v = options.subsampling >= 2 ? 2 : 1;
        cinfo.comp_info[0].h_samp_factor = h;
        cinfo.comp_info[0].v_samp_factor = v;
        for (int c = 1; c < 3; ++c) {
            cinfo.comp_info[c].h_samp_factor = 1;
            cinfo.comp_info[c].v_samp_factor = 1;
        }
    }
    jpeg_start_compress(&cinfo, TRUE);
    while (cinfo.next_scanline < cinfo.image_height) {
        JSAMPROW row = const_cast<JSAMPROW>(pixels + static_cast<std::ptrdiff_t>(cinfo.next_scanline) * stride);
        jpeg_write_scanlines(&cinfo, &row, 1);
    }
    jpeg_finish_compress(&cinfo);
    jpeg_destroy_compress(&cinfo);
    return 0;
}

}  // namespace

std::string encode(const std::uint8_t *pixels, int width, int height, int components, std::ptrdiff_t stride,
                   const EncodeOptions &options)
{
    if (!pixels || width <= 0 || height <= 0 || (components != 1 && components != 3))
        throw encode_error("JPEG: unsupported picture");
    if (width > JPEG_MAX_DIMENSION || height > JPEG_MAX_DIMENSION)
        throw encode_error("JPEG: picture too large");
    EncodeOptions opts = options;
    if (opts.quality < 1)
        opts.quality = 1;
    if (opts.quality > 100)
        opts.quality = 100;
    opts.dpi = std::min(opts.dpi, 65535);   // the JFIF field's range
    unsigned char *out = nullptr;
    unsigned long out_size = 0;
    char message[JMSG_LENGTH_MAX];
    const int rc = encode_raw(pixels, width, height, components, stride, opts, &out, &out_size, message);
    if (rc != 0) {
        std::free(out);
        throw encode_error(std::string("JPEG: ") + message);
    }
    std::string bytes(reinterpret_cast<const char *>(out), out_size);
    std::free(out);
    return bytes;
}

}  // namespace jpeg
