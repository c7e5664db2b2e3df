/*
 * Reads a JPEG's header through libjpeg and, when buffers are given, decodes its components raw
 * (without colour conversion or upsampling) into them. The planes decoder calls run_decode twice:
 * first with no targets, to fill a Layout whose padded sizes tell how large each buffer must be,
 * then with targets made to those sizes. fits_planes decides whether the raw path applies at all,
 * and read_layout records per-component sizes only for pictures that fit.
 */
#include "codec/jpeg_layout.h"

#include "codec/jpeg_errors.h"

#include <cstdio>

namespace jpeg::detail {

namespace {

// Accepts grey pictures, and three-component YCbCr whose luma carries the largest sampling
// factors, whose two chroma components share factors, and whose chroma is 1 or 2 times coarser
// each way. Example: luma 2 x 2 with chroma 1 x 1 passes with h = v = 2; luma 3 x 1 with chroma 2
// x 1 fails, since 3 / 2 = 1 and 1 x 2 is not 3.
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
    // The strip buffers in run_decode hold at most kMaxStripRows rows a component, so luma may
    // have at most two block rows in each iMCU row.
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
        // Raw output fills whole blocks across and whole iMCU rows down, so target buffers sized
        // from these padded values hold every row libjpeg writes.
        l->padded_width[k] = static_cast<int>(comp.width_in_blocks) * DCTSIZE;
        l->strip_rows[k] = comp.v_samp_factor * DCTSIZE;
        l->padded_height[k] = imcu_rows * l->strip_rows[k];
        l->width_of[k] = static_cast<int>(comp.downsampled_width);
        l->height_of[k] = static_cast<int>(comp.downsampled_height);
        l->across[k] = c.max_h_samp_factor / comp.h_samp_factor;
        l->down[k] = c.max_v_samp_factor / comp.v_samp_factor;
    }
}

}  // namespace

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
        // With raw_data_out, the same colour space in and out gives the components as stored: no
        // colour conversion and no upsampling.
        cinfo.out_color_space = cinfo.jpeg_color_space;
        jpeg_start_decompress(&cinfo);
        JSAMPROW rows[kMaxComponents][kMaxStripRows];
        JSAMPARRAY strips[kMaxComponents];
        const int strip = cinfo.max_v_samp_factor * DCTSIZE;
        // Each pass reads one iMCU row of strip = max_v_samp_factor x 8 luma rows, and component
        // k's rows go at row x its own strip_rows. Example: 4:2:0 reads 16 luma rows and 8 rows of
        // each chroma a pass.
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
    // Warnings (data cut short, corrupt data) count as failures too, reported with the first
    // warning's text.
    if (err.base.num_warnings > 0) {
        std::snprintf(message, JMSG_LENGTH_MAX, "%s", err.warning);
        result = 1;
    }
    jpeg_destroy_decompress(&cinfo);
    return result;
}

}  // namespace jpeg::detail
