/*
 * Encodes 8-bit grey, RGB or BGR rows to JPEG through libjpeg. Every public entry point funnels
 * into encode_within, which checks the picture, clamps quality and density, and runs encode_raw, a
 * plain C frame that libjpeg's error exit longjmps back into. encode_raw's return code becomes the
 * bytes, no result (an optimised encode that gave up over the limit), the row source's own
 * exception rethrown, or an encode_error. With options.scratch set, use_scratch swaps libjpeg's
 * block-array functions so that request_blocks, realize_arrays and access_blocks, called by
 * libjpeg in that order, place the whole-picture coefficient arrays in the scratch's reused
 * Memory.
 */
#include "codec/jpeg_encoder.h"

#include "codec/jpeg_errors.h"
#include "codec/jpeg_symbol_counts.h"

#include <jerror.h>

#include <algorithm>
#include <cstdlib>
#include <exception>
#include <new>
#include <optional>
#include <vector>

namespace jpeg {

// Coefficient blocks kept across encodes, and the row pointers into them.
struct EncodeScratch::Memory {
    // Grows only: realize_arrays replaces it when one encode needs more than block_count blocks,
    // and otherwise reuses it as it is.
    std::unique_ptr<JBLOCK[]> blocks;
    std::size_t block_count = 0;
    // One pointer for each block row of every array of the current encode, resized on each encode.
    std::vector<JBLOCKROW> rows;
};

// Defined here, where Memory is complete, because std::unique_ptr needs the complete type to
// destroy its object or to replace it on move assignment.
EncodeScratch::EncodeScratch() : memory_(std::make_unique<Memory>()) {}
EncodeScratch::~EncodeScratch() = default;
EncodeScratch::EncodeScratch(EncodeScratch &&) noexcept = default;
EncodeScratch &EncodeScratch::operator=(EncodeScratch &&) noexcept = default;

namespace {

using detail::ErrorManager;

// libjpeg's whole-picture coefficient arrays placed in an EncodeScratch: its
// memory manager's block-array functions are replaced for one encode; every
// other request goes to libjpeg's own. The arrays live in memory all at once,
// so an access is a row pointer.
struct BlockArray {
    JDIMENSION blocks_per_row = 0;
    JDIMENSION rows = 0;
    bool pre_zero = false;
    JBLOCKARRAY row_pointers = nullptr;   // set when the arrays are realized
};

// Per-encode state, reached through cinfo.client_data.
struct ScratchArrays {
    EncodeScratch::Memory *memory = nullptr;
    // libjpeg's own realize function, called first so that the arrays not replaced here are still
    // realized.
    void (*own_realize)(j_common_ptr) = nullptr;
    // Room for the arrays one encode may request; request_blocks refuses any request beyond it.
    BlockArray arrays[MAX_COMPONENTS * 2];
    int count = 0;
};

ScratchArrays *arrays_of(j_common_ptr cinfo) { return static_cast<ScratchArrays *>(cinfo->client_data); }

// Records the request in the next free slot and hands back that slot's address as the array
// handle, which libjpeg treats as opaque and passes back to access_blocks to be read as a
// BlockArray. Any pool but JPOOL_IMAGE, or a request once all slots are used, exits through
// libjpeg's error path. The last argument is ignored because the whole array is always in memory.
jvirt_barray_ptr request_blocks(j_common_ptr cinfo, int pool_id, boolean pre_zero, JDIMENSION blocks_per_row,
                                JDIMENSION rows, JDIMENSION)
{
    ScratchArrays *state = arrays_of(cinfo);
    if (pool_id != JPOOL_IMAGE || state->count == static_cast<int>(std::size(state->arrays)))
        ERREXIT1(cinfo, JERR_BAD_POOL_ID, pool_id);
    BlockArray &array = state->arrays[state->count++];
    array = BlockArray{blocks_per_row, rows, pre_zero != FALSE, nullptr};
    return reinterpret_cast<jvirt_barray_ptr>(&array);
}

// Runs once all arrays are requested: it sums their blocks and rows, grows the shared block memory
// if this picture needs more, then lays the arrays out back to back. Example: arrays of 10 x 4 and
// 5 x 2 blocks need 50 blocks and 6 row pointers; the first array's rows point at blocks 0, 10, 20
// and 30, the second's at 40 and 45.
void realize_arrays(j_common_ptr cinfo)
{
    ScratchArrays *state = arrays_of(cinfo);
    state->own_realize(cinfo);
    EncodeScratch::Memory &memory = *state->memory;
    std::size_t blocks = 0;
    std::size_t rows = 0;
    for (int i = 0; i < state->count; ++i) {
        blocks += static_cast<std::size_t>(state->arrays[i].blocks_per_row) * state->arrays[i].rows;
        rows += state->arrays[i].rows;
    }
    if (blocks > memory.block_count) {
        // Freeing the old blocks before allocating keeps both from being held at once; on failure
        // block_count drops to 0, so no later encode relies on a null buffer.
        memory.blocks.reset();
        memory.blocks.reset(new (std::nothrow) JBLOCK[blocks]);
        memory.block_count = memory.blocks ? blocks : 0;
        if (!memory.blocks)
            ERREXIT1(cinfo, JERR_OUT_OF_MEMORY, 10);
    }
    // A bad_alloc must become libjpeg's error exit, since no C++ exception may unwind through
    // encode_raw's frame.
    try {
        memory.rows.resize(rows);
    } catch (const std::bad_alloc &) {
        ERREXIT1(cinfo, JERR_OUT_OF_MEMORY, 11);
    }
    JBLOCKROW next_block = memory.blocks.get();
    JBLOCKROW *next_row = memory.rows.data();
    for (int i = 0; i < state->count; ++i) {
        BlockArray &array = state->arrays[i];
        array.row_pointers = next_row;
        for (JDIMENSION r = 0; r < array.rows; ++r, next_block += array.blocks_per_row)
            *next_row++ = next_block;
        // Reused memory still holds the previous picture's coefficients, so arrays libjpeg asked
        // to have zeroed are cleared here; an array's blocks are contiguous, so one fill covers
        // blocks_per_row x rows x DCTSIZE2 coefficients.
        if (array.pre_zero && array.rows > 0)
            std::fill_n(&array.row_pointers[0][0][0],
                        static_cast<std::size_t>(array.blocks_per_row) * array.rows * DCTSIZE2, JCOEF{0});
    }
}

// Returns the row pointers from start_row on; an access before realize_arrays has set them, or one
// past the array's last row, exits through libjpeg's error path. The writable flag is ignored
// because every row is plain memory.
JBLOCKARRAY access_blocks(j_common_ptr cinfo, jvirt_barray_ptr ptr, JDIMENSION start_row, JDIMENSION num_rows,
                          boolean)
{
    const auto *array = reinterpret_cast<const BlockArray *>(ptr);
    if (!array->row_pointers || start_row + num_rows > array->rows)
        ERREXIT(cinfo, JERR_BAD_VIRTUAL_ACCESS);
    return array->row_pointers + start_row;
}

// Routes cinfo's block arrays into state's scratch memory (after jpeg_create_compress).
void use_scratch(jpeg_compress_struct &cinfo, ScratchArrays &state)
{
    cinfo.client_data = &state;
    // Saved before being replaced, since realize_arrays calls it.
    state.own_realize = cinfo.mem->realize_virt_arrays;
    cinfo.mem->request_virt_barray = request_blocks;
    cinfo.mem->realize_virt_arrays = realize_arrays;
    cinfo.mem->access_virt_barray = access_blocks;
}

// The row y of rows, or null with what it threw kept in failure: nothing may
// unwind through encode_raw's frame.
const std::uint8_t *row_of(const image_codec::RowSource &rows, int y, std::exception_ptr &failure) noexcept
{
    try {
        return rows(y);
    } catch (...) {
        failure = std::current_exception();
        return nullptr;
    }
}

// Plain C frame for libjpeg's longjmp: nothing here has a destructor.
// Returns 0 on success (the encoded bytes malloc'd into *out), 1 on a failure,
// 2 when an optimised encode gave up, sure to come to more than give_up_above
// bytes, 3 when rows threw (kept in failure).
int encode_raw(const image_codec::RowSource &rows, int width, int height, int components,
               const EncodeOptions &options, std::size_t give_up_above, unsigned char **out,
               unsigned long *out_size, char *message, std::exception_ptr &failure)
{
    jpeg_compress_struct cinfo;
    ErrorManager err;
    ScratchArrays scratch;
    detail::SymbolCounts counts;
    cinfo.err = detail::install(err);
    counts.give_up_above = give_up_above;
    // A libjpeg error, a give-up recorded in counts included, lands here; whatever output was
    // already allocated is left for encode_within to free.
    if (setjmp(err.jump)) {
        std::snprintf(message, JMSG_LENGTH_MAX, "%s", err.message);
        jpeg_destroy_compress(&cinfo);
        return counts.gave_up ? 2 : 1;
    }
    jpeg_create_compress(&cinfo);
    // Must follow jpeg_create_compress, which sets up the memory manager whose functions
    // use_scratch swaps.
    if (options.scratch) {
        scratch.memory = &options.scratch->memory();
        use_scratch(cinfo, scratch);
    }
    jpeg_mem_dest(&cinfo, out, out_size);
    cinfo.image_width = static_cast<JDIMENSION>(width);
    cinfo.image_height = static_cast<JDIMENSION>(height);
    cinfo.input_components = components;
    // JCS_EXT_BGR lets libjpeg read blue-green-red rows directly, with no channel swap here.
    cinfo.in_color_space = components == 1 ? JCS_GRAYSCALE : options.bgr ? JCS_EXT_BGR : JCS_RGB;
    jpeg_set_defaults(&cinfo);
    // TRUE keeps the quantisation tables within baseline limits.
    jpeg_set_quality(&cinfo, options.quality, TRUE);
    cinfo.optimize_coding = options.optimize ? TRUE : FALSE;
    if (options.dpi > 0) {
        cinfo.write_JFIF_header = TRUE;
        cinfo.density_unit = 1;   // dots per inch
        cinfo.X_density = static_cast<UINT16>(options.dpi);
        cinfo.Y_density = static_cast<UINT16>(options.dpi);
    }
    // Subsampling is set through the luma factors, with chroma at 1 x 1: 0 gives luma 1 x 1
    // (4:4:4), 1 gives 2 x 1 (4:2:2), 2 or more gives 2 x 2 (4:2:0).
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
    // Comes after jpeg_start_compress; a give-up reaches the setjmp above with counts.gave_up set,
    // which is what makes encode_raw return 2.
    detail::count_symbols_quickly(&cinfo, counts);
    // Rows are asked for one at a time and in order, so none is requested after a give-up or a
    // throw.
    while (cinfo.next_scanline < cinfo.image_height) {
        JSAMPROW row = const_cast<JSAMPROW>(row_of(rows, static_cast<int>(cinfo.next_scanline), failure));
        // The row source threw: stop before handing libjpeg a null row, with the exception kept in
        // failure.
        if (!row) {
            jpeg_destroy_compress(&cinfo);
            return 3;
        }
        jpeg_write_scanlines(&cinfo, &row, 1);
    }
    jpeg_finish_compress(&cinfo);
    jpeg_destroy_compress(&cinfo);
    return 0;
}

// The encoded bytes; none when the encode gave up above give_up_above bytes.
std::optional<std::string> encode_within(const image_codec::RowSource &rows, int width, int height, int components,
                                         const EncodeOptions &options, std::size_t give_up_above)
{
    // An empty row source, one made from a null pixel pointer included, is refused here.
    if (!rows || width <= 0 || height <= 0 || (components != 1 && components != 3))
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
    std::exception_ptr failure;
    const int rc = encode_raw(rows, width, height, components, opts, give_up_above, &out, &out_size, message, failure);
    if (rc != 0) {
        // jpeg_mem_dest may already have allocated the output, so it is freed on every failure.
        std::free(out);
        if (rc == 3)
            std::rethrow_exception(failure);
        if (rc == 2)
            return std::nullopt;
        throw encode_error(std::string("JPEG: ") + message);
    }
    // Copied out because the buffer came from malloc and must be released with free.
    std::string bytes(reinterpret_cast<const char *>(out), out_size);
    std::free(out);
    return bytes;
}

// The rows of pixels, stride bytes apart (none without pixels).
image_codec::RowSource rows_of(const std::uint8_t *pixels, std::ptrdiff_t stride)
{
    // An empty RowSource, which encode_within refuses as an unsupported picture.
    if (!pixels)
        return {};
    return image_codec::rows_at(pixels, stride);
}

}  // namespace

std::string encode(const std::uint8_t *pixels, int width, int height, int components, std::ptrdiff_t stride,
                   const EncodeOptions &options)
{
    // give_up_above 0 is a value encode_unless_larger never passes, since it raises its own limit
    // to at least 1.
    return *encode_within(rows_of(pixels, stride), width, height, components, options, 0);
}

std::optional<std::string> encode_unless_larger(const std::uint8_t *pixels, int width, int height, int components,
                                                std::ptrdiff_t stride, const EncodeOptions &options,
                                                std::size_t limit)
{
    return encode_unless_larger(rows_of(pixels, stride), width, height, components, options, limit);
}

std::optional<std::string> encode_unless_larger(const image_codec::RowSource &rows, int width, int height,
                                                int components, const EncodeOptions &options, std::size_t limit)
{
    // A limit of 0 is raised to 1, leaving 0 as the value only encode passes.
    return encode_within(rows, width, height, components, options, std::max<std::size_t>(limit, 1));
}

}  // namespace jpeg
