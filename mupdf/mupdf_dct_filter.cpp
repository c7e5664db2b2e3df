// MuPDF's DCTDecode filter, written here in place of the library's own by
// link interposition (as mupdf_store.cpp): the library's filter hands its
// reader at most 4 KB per call, one scan line straight and the rest of the
// call byte by byte through a line of its own, which costs about as much as
// decoding a scan's low-quality picture. This one decodes whole scan lines
// into a buffer of many. The decoded bytes, the colour transform rules, the
// scale, the tables stream, the warning at a premature end and the errors
// are the library's; the build stops on another MuPDF series (mupdf_store.cpp).

#include "mupdf/mupdf_internal.h"

#include <cstdio>

#include <jpeglib.h>

static_assert(FZ_VERSION_MAJOR == 1 && FZ_VERSION_MINOR == 21,
              "mupdf_dct_filter.cpp replaces MuPDF 1.21's fz_open_dctd; check it against this MuPDF's filter-dct.c");

namespace {

constexpr size_t kBufferBytes = 64 * 1024;

struct DctState {
    fz_context *ctx;
    fz_stream *chain;
    fz_stream *tables;      // JPEG tables read before the picture (may be null)
    fz_stream *current;     // the stream libjpeg reads from now
    int color_transform;    // -1: not given
    int l2factor;           // decode at 1 / 2^l2factor
    int started;
    size_t stride;          // bytes of one output line
    unsigned char *buffer;  // whole lines
    size_t capacity;
    jpeg_decompress_struct cinfo;
    jpeg_source_mgr source;
    jpeg_error_mgr errors;
};

DctState *state_of(j_common_ptr cinfo) { return static_cast<DctState *>(cinfo->client_data); }

// A libjpeg error is a MuPDF error of the read.
void on_jpeg_error(j_common_ptr cinfo)
{
    char message[JMSG_LENGTH_MAX];
    cinfo->err->format_message(cinfo, message);
    fz_throw(state_of(cinfo)->ctx, FZ_ERROR_GENERIC, "jpeg error: %s", message);
}

void init_source(j_decompress_ptr) {}
void term_source(j_decompress_ptr) {}

boolean fill_input(j_decompress_ptr cinfo)
{
    DctState *state = state_of(reinterpret_cast<j_common_ptr>(cinfo));
    fz_stream *in = state->current;
    in->rp = in->wp;
    size_t available = 0;
    fz_var(available);
    fz_try(state->ctx) available = fz_available(state->ctx, in, 1);
    fz_catch(state->ctx) return FALSE;
    cinfo->src->next_input_byte = in->rp;
    cinfo->src->bytes_in_buffer = available;
    if (available == 0) {
        static const JOCTET end_of_image[2] = {0xFF, JPEG_EOI};
        fz_warn(state->ctx, "premature end of file in jpeg");
        cinfo->src->next_input_byte = end_of_image;
        cinfo->src->bytes_in_buffer = 2;
    }
    return TRUE;
}

void skip_input(j_decompress_ptr cinfo, long count)
{
    jpeg_source_mgr *src = cinfo->src;
    if (count <= 0)
        return;
    while (static_cast<size_t>(count) > src->bytes_in_buffer) {
        count -= static_cast<long>(src->bytes_in_buffer);
        (void)src->fill_input_buffer(cinfo);
    }
    src->next_input_byte += count;
    src->bytes_in_buffer -= static_cast<size_t>(count);
}

// Points libjpeg at what is buffered of the current stream.
void read_from_current(DctState *state)
{
    state->source.next_input_byte = state->current->rp;
    state->source.bytes_in_buffer = static_cast<size_t>(state->current->wp - state->current->rp);
}

// Gives back to the current stream what libjpeg has not read.
void hand_back_input(DctState *state)
{
    if (state->cinfo.src)
        state->current->rp = state->current->wp - state->cinfo.src->bytes_in_buffer;
}

// The colour space the picture is coded in, by the filter's ColorTransform
// (default: transformed for three components) or the picture's Adobe marker.
void choose_coded_colours(DctState *state)
{
    jpeg_decompress_struct &cinfo = state->cinfo;
    int transform = state->color_transform;
    if (transform == -1)
        transform = cinfo.num_components == 3 ? 1 : 0;
    if (cinfo.saw_Adobe_marker)
        transform = cinfo.Adobe_transform;
    if (cinfo.num_components == 3)
        cinfo.jpeg_color_space = transform ? JCS_YCbCr : JCS_RGB;
    else if (cinfo.num_components == 4)
        cinfo.jpeg_color_space = transform ? JCS_YCCK : JCS_CMYK;
}

// The first read: headers, then the decoder started.
void start(fz_context *ctx, DctState *state)
{
    state->started = 1;
    // Stray white space before the picture is passed over.
    for (int c = fz_peek_byte(ctx, state->chain); c == '\n' || c == '\r' || c == ' ';
         c = fz_peek_byte(ctx, state->chain))
        (void)fz_read_byte(ctx, state->chain);
    jpeg_decompress_struct &cinfo = state->cinfo;
    jpeg_create_decompress(&cinfo);
    state->source.init_source = init_source;
    state->source.fill_input_buffer = fill_input;
    state->source.skip_input_data = skip_input;
    state->source.resync_to_restart = jpeg_resync_to_restart;
    state->source.term_source = term_source;
    cinfo.src = &state->source;
    if (state->tables) {
        state->current = state->tables;
        read_from_current(state);
        jpeg_read_header(&cinfo, FALSE);
        hand_back_input(state);
        state->current = state->chain;
    }
    read_from_current(state);
    jpeg_read_header(&cinfo, TRUE);
    choose_coded_colours(state);
    cinfo.scale_num = 8 / (1 << state->l2factor);
    cinfo.scale_denom = 8;
    jpeg_start_decompress(&cinfo);
    state->stride = static_cast<size_t>(cinfo.output_width) * static_cast<size_t>(cinfo.output_components);
    state->capacity = state->stride > kBufferBytes ? state->stride : kBufferBytes - kBufferBytes % state->stride;
    state->buffer = static_cast<unsigned char *>(fz_malloc(ctx, state->capacity));
}

// Decodes the lines that fill the buffer.
unsigned char *decode_lines(DctState *state)
{
    jpeg_decompress_struct &cinfo = state->cinfo;
    unsigned char *p = state->buffer;
    unsigned char *const end = state->buffer + state->capacity;
    while (cinfo.output_scanline < cinfo.output_height && p + state->stride <= end) {
        JSAMPROW row = p;
        jpeg_read_scanlines(&cinfo, &row, 1);
        p += state->stride;
    }
    return p;
}

int next_dct(fz_context *ctx, fz_stream *stm, size_t)
{
    DctState *state = static_cast<DctState *>(stm->state);
    fz_try(ctx)
    {
        if (!state->started)
            start(ctx, state);
        unsigned char *p = decode_lines(state);
        stm->rp = state->buffer;
        stm->wp = p;
        stm->pos += p - state->buffer;
    }
    fz_catch(ctx)
    {
        hand_back_input(state);
        fz_rethrow(ctx);
    }
    if (stm->rp == stm->wp)
        return EOF;
    return *stm->rp++;
}

void close_dct(fz_context *ctx, void *opaque)
{
    DctState *state = static_cast<DctState *>(opaque);
    if (state->started) {
        // Not jpeg_finish_decompress: a picture not read to its end is no fault here.
        fz_try(ctx) jpeg_abort(reinterpret_cast<j_common_ptr>(&state->cinfo));
        fz_catch(ctx)
        {
            // An error while stopping is of no account.
        }
        jpeg_destroy_decompress(&state->cinfo);
    }
    hand_back_input(state);
    fz_free(ctx, state->buffer);
    fz_drop_stream(ctx, state->chain);
    fz_drop_stream(ctx, state->tables);
    fz_free(ctx, state);
}

}  // namespace

extern "C" MU_REPLACES_LIBRARY fz_stream *fz_open_dctd(fz_context *ctx, fz_stream *chain, int color_transform,
                                                       int l2factor, fz_stream *jpegtables)
{
    auto *state = static_cast<DctState *>(fz_calloc(ctx, 1, sizeof(DctState)));
    state->ctx = ctx;
    state->color_transform = color_transform;
    state->l2factor = l2factor;
    state->chain = fz_keep_stream(ctx, chain);
    state->tables = fz_keep_stream(ctx, jpegtables);
    state->current = state->chain;
    state->cinfo.client_data = state;
    state->cinfo.err = jpeg_std_error(&state->errors);
    state->errors.error_exit = on_jpeg_error;
    return fz_new_stream(ctx, state, next_dct, close_dct);
}

namespace mu::detail {

void use_dct_filter() {}

}  // namespace mu::detail
