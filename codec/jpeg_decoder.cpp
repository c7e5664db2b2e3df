#include "codec/jpeg_decoder.h"

#include "codec/jpeg_errors.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace jpeg {

namespace {

using detail::ErrorManager;

struct Request {
    const std::string *bytes;
    int min_width;
    int min_height;
};

// Reads the header and sets the scale and output colour; false when the JPEG
// is not grey or three-component colour.
bool prepare(jpeg_decompress_struct *cinfo, const Request &r)
{
    jpeg_mem_src(cinfo, reinterpret_cast<const unsigned char *>(r.bytes->data()),
                 static_cast<unsigned long>(r.bytes->size()));
    jpeg_read_header(cinfo, TRUE);
    if (cinfo->num_components != 1 && cinfo->num_components != 3)
        return false;
    cinfo->out_color_space = JCS_RGB;
    // 1/8, 1/4, 1/2 and full size only: libjpeg-turbo's vector code covers
    // those, and a full decode there costs less than 6/8 or 7/8 without it.
    unsigned n = 1;
    for (; n < 8; n *= 2) {
        const auto scaled = [n](JDIMENSION side) { return (side * n + 7) / 8; };
        if (scaled(cinfo->image_width) >= static_cast<JDIMENSION>(r.min_width) &&
            scaled(cinfo->image_height) >= static_cast<JDIMENSION>(r.min_height))
            break;
    }
    cinfo->scale_num = n;
    cinfo->scale_denom = 8;
    jpeg_calc_output_dimensions(cinfo);
    return true;
}

// Where each decoded row goes: row_for gives the buffer for row j, took is
// told when it is filled (may be null).
struct RowSink {
    unsigned char *(*row_for)(void *state, int j);
    void (*took)(void *state, int j);
    void *state;
};

// Plain C frame for libjpeg's longjmp: nothing here or in body has a destructor.
// Runs body on a decompressor whose header is read and scale set.
// Returns 1 on a libjpeg failure or warning (message set: a JPEG cut short
// decodes with a warning, its missing rows grey), 2 for a JPEG of another
// kind, else what body returns.
int with_prepared(const Request &r, int (*body)(jpeg_decompress_struct *, void *), void *state, char *message)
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
    int result = prepare(&cinfo, r) ? body(&cinfo, state) : 2;
    if (result == 0 && err.base.num_warnings > 0) {
        std::snprintf(message, JMSG_LENGTH_MAX, "%s", err.warning);
        result = 1;
    }
    jpeg_destroy_decompress(&cinfo);
    return result;
}

struct OutputSize {
    int width;
    int height;
};

int read_output_size(jpeg_decompress_struct *cinfo, void *state)
{
    auto *size = static_cast<OutputSize *>(state);
    size->width = static_cast<int>(cinfo->output_width);
    size->height = static_cast<int>(cinfo->output_height);
    return 0;
}

int output_size(const Request &r, int *width, int *height, char *message)
{
    OutputSize size{0, 0};
    const int result = with_prepared(r, read_output_size, &size, message);
    *width = size.width;
    *height = size.height;
    return result;
}

struct RowsJob {
    int height;
    const RowSink *sink;
};

int read_rows(jpeg_decompress_struct *cinfo, void *state)
{
    const auto *job = static_cast<RowsJob *>(state);
    if (static_cast<int>(cinfo->output_height) != job->height)
        return 2;
    jpeg_start_decompress(cinfo);
    while (cinfo->output_scanline < cinfo->output_height) {
        const int j = static_cast<int>(cinfo->output_scanline);
        JSAMPROW row = job->sink->row_for(job->sink->state, j);
        jpeg_read_scanlines(cinfo, &row, 1);
        if (job->sink->took)
            job->sink->took(job->sink->state, j);
    }
    jpeg_finish_decompress(cinfo);
    return 0;
}

int decode_rows(const Request &r, int height, const RowSink &sink, char *message)
{
    RowsJob job{height, &sink};
    return with_prepared(r, read_rows, &job, message);
}

// Rows straight into a picture.
struct WholePicture {
    unsigned char *pixels;
    std::size_t stride;
};
unsigned char *whole_row(void *state, int j)
{
    auto *p = static_cast<WholePicture *>(state);
    return p->pixels + static_cast<std::size_t>(j) * p->stride;
}

// Source-to-output taps along one axis for an area average: output i covers
// [i * r, (i + 1) * r) of the source, r = source / output (at least 1), so at
// most ceil(r) + 1 source samples touch it.
struct Taps {
    std::vector<int> first;        // first source sample of each output sample
    std::vector<int> count;
    std::vector<float> weight;     // max_taps a output sample, summing to 1
    int max_taps = 0;
};

Taps area_taps(int source, int output)
{
    Taps t;
    const double r = static_cast<double>(source) / output;
    t.max_taps = static_cast<int>(std::ceil(r)) + 1;
    t.first.resize(static_cast<std::size_t>(output));
    t.count.resize(static_cast<std::size_t>(output));
    t.weight.assign(static_cast<std::size_t>(output) * static_cast<std::size_t>(t.max_taps), 0.0f);
    for (int i = 0; i < output; ++i) {
        const double from = i * r, to = std::min<double>(source, (i + 1) * r);
        const int j0 = static_cast<int>(std::floor(from));
        int n = 0;
        for (int j = j0; j < to && n < t.max_taps; ++j, ++n)
            t.weight[static_cast<std::size_t>(i) * t.max_taps + n] =
                static_cast<float>((std::min<double>(j + 1, to) - std::max<double>(j, from)) / r);
        t.first[static_cast<std::size_t>(i)] = j0;
        t.count[static_cast<std::size_t>(i)] = n;
    }
    return t;
}

// What the streaming decode works in, made before its C frame.
struct AreaWork {
    const Taps *across;
    const Taps *down;
    unsigned char *row;       // one decoded row
    float *line;              // that row averaged across: output width x 3
    float *acc;               // down.max_taps accumulating output rows, output width x 3 each
    unsigned char *out;
    std::size_t out_stride;
    int out_width;
    int out_height;
    int next_out;             // the first output row not yet written
};

// Adds the decoded source row j to every output row it covers; writes the
// output rows it completes.
void take_row(AreaWork &w, int j, int *next_out)
{
    const Taps &a = *w.across;
    const int n3 = w.out_width * 3;
    for (int x = 0; x < w.out_width; ++x) {
        const float *wt = a.weight.data() + static_cast<std::size_t>(x) * a.max_taps;
        const unsigned char *src = w.row + static_cast<std::size_t>(a.first[static_cast<std::size_t>(x)]) * 3;
        float r = 0, g = 0, b = 0;
        for (int k = 0; k < a.count[static_cast<std::size_t>(x)]; ++k, src += 3) {
            r += wt[k] * src[0];
            g += wt[k] * src[1];
            b += wt[k] * src[2];
        }
        w.line[3 * x] = r;
        w.line[3 * x + 1] = g;
        w.line[3 * x + 2] = b;
    }
    const Taps &d = *w.down;
    // Output rows in a ring of down.max_taps accumulators, by row number.
    for (int y = *next_out; y < w.out_height && d.first[static_cast<std::size_t>(y)] <= j; ++y) {
        const int k = j - d.first[static_cast<std::size_t>(y)];
        if (k >= d.count[static_cast<std::size_t>(y)])
            continue;
        const float wt = d.weight[static_cast<std::size_t>(y) * d.max_taps + k];
        float *acc = w.acc + static_cast<std::size_t>(y % d.max_taps) * n3;
        if (k == 0)
            std::fill(acc, acc + n3, 0.0f);
        for (int i = 0; i < n3; ++i)
            acc[i] += wt * w.line[i];
        if (k == d.count[static_cast<std::size_t>(y)] - 1) {
            unsigned char *dst = w.out + static_cast<std::size_t>(y) * w.out_stride;
            for (int i = 0; i < n3; ++i)
                dst[i] = static_cast<unsigned char>(std::clamp(acc[i] + 0.5f, 0.0f, 255.0f));
            if (y == *next_out)
                ++*next_out;
        }
    }
}

unsigned char *area_row(void *state, int) { return static_cast<AreaWork *>(state)->row; }
void area_took(void *state, int j)
{
    auto *w = static_cast<AreaWork *>(state);
    take_row(*w, j, &w->next_out);
}

}  // namespace

cv::Mat decode_rgb_area(const std::string &bytes, int width, int height)
{
    if (width <= 0 || height <= 0)
        throw decode_error("JPEG: no size asked");
    const Request r{&bytes, width, height};
    char message[JMSG_LENGTH_MAX];
    int source_w = 0, source_h = 0;
    int rc = output_size(r, &source_w, &source_h, message);
    if (rc == 0 && (source_w < width || source_h < height))
        rc = 3;
    cv::Mat out;
    if (rc == 0) {
        const Taps across = area_taps(source_w, width);
        const Taps down = area_taps(source_h, height);
        std::vector<unsigned char> row(static_cast<std::size_t>(source_w) * 3 + 16);
        std::vector<float> line(static_cast<std::size_t>(width) * 3);
        std::vector<float> acc(static_cast<std::size_t>(width) * 3 * static_cast<std::size_t>(down.max_taps));
        out.create(height, width, CV_8UC3);
        AreaWork w{&across, &down, row.data(), line.data(), acc.data(), out.data, out.step, width, height, 0};
        rc = decode_rows(r, source_h, RowSink{area_row, area_took, &w}, message);
    }
    if (rc == 1)
        throw decode_error(std::string("JPEG: ") + message);
    if (rc == 2)
        throw decode_error("JPEG: neither grey nor colour");
    if (rc == 3)
        throw decode_error("JPEG: smaller than asked");
    return out;
}

cv::Mat decode_rgb_at_least(const std::string &bytes, int min_width, int min_height)
{
    const Request r{&bytes, min_width, min_height};
    char message[JMSG_LENGTH_MAX];
    int width = 0, height = 0;
    int rc = output_size(r, &width, &height, message);
    if (rc == 0 && (width <= 0 || height <= 0))
        rc = 2;
    cv::Mat out;
    if (rc == 0) {
        out.create(height, width, CV_8UC3);
        WholePicture whole{out.data, out.step};
        rc = decode_rows(r, height, RowSink{whole_row, nullptr, &whole}, message);
    }
    if (rc == 1)
        throw decode_error(std::string("JPEG: ") + message);
    if (rc == 2)
        throw decode_error("JPEG: neither grey nor colour");
    return out;
}

}  // namespace jpeg
