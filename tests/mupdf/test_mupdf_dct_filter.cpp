// The JPEG decoding filter that stands in for the library's own: for every
// kind of picture a PDF holds, whole, cut short or broken, at every scale,
// it gives the library's bytes, warnings and errors.

#include "mupdf/mupdf_core.h"
#include "support/image_fixtures.h"

#include <gtest/gtest.h>

#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#include <string>
#include <vector>

#include <dlfcn.h>
#include <jpeglib.h>
#include <mupdf/fitz.h>   // the two filters are driven as the library drives them

namespace {

using OpenDct = fz_stream *(fz_context *, fz_stream *, int, int, fz_stream *);

// Encodes pixels with libjpeg: in_space says what the Mat's channels hold, coded_space what the
// JPEG stores, so CMYK in and YCCK coded gives a YCCK file.
std::string jpeg_of(const cv::Mat &pixels, J_COLOR_SPACE in_space, J_COLOR_SPACE coded_space, int quality)
{
    return imgfix::libjpeg_encoded(pixels, {.in_space = in_space, .coded_space = coded_space, .quality = quality});
}

// What one decode gives: the output bytes, the error text (empty when it succeeded) and the
// warnings issued during it.
struct Decoded {
    std::string bytes;
    std::string error;
    std::vector<std::string> warnings;
};

// Where the diagnostic sink puts lines; set only while decode_with runs, so lines outside a decode
// are dropped.
std::vector<std::string> *g_warnings = nullptr;

// What a filter opened by open gives for jpeg (after tables, when given), read to its end.
Decoded decode_with(OpenDct *open, const std::string &jpeg, const std::string &tables, int color_transform,
                    int l2factor)
{
    Decoded out;
    g_warnings = &out.warnings;
    fz_context *ctx = mu::context();
    // Declared outside the guard so a buffer read successfully can be copied out afterwards; on
    // any error it stays null and the bytes stay empty.
    fz_buffer *read = nullptr;
    try {
        mu::guard(ctx, [&](fz_context *c) {
            fz_stream *memory =
                fz_open_memory(c, reinterpret_cast<const unsigned char *>(jpeg.data()), jpeg.size());
            fz_stream *table_stream = nullptr;
            fz_stream *dct = nullptr;
            // Keeps the two streams' values valid in fz_always after fz_try has thrown.
            fz_var(table_stream);
            fz_var(dct);
            fz_try(c)
            {
                if (!tables.empty())
                    table_stream =
                        fz_open_memory(c, reinterpret_cast<const unsigned char *>(tables.data()), tables.size());
                // The table stream is null when no tables are given.
                dct = open(c, memory, color_transform, l2factor, table_stream);
                read = fz_read_all(c, dct, 0);
            }
            fz_always(c)
            {
                fz_drop_stream(c, dct);
                fz_drop_stream(c, table_stream);
                fz_drop_stream(c, memory);
            }
            // Passed on so the guard turns it into a MuError whose text becomes out.error.
            fz_catch(c) fz_rethrow(c);
        });
    } catch (const mu::MuError &e) {
        out.error = e.what();
    }
    if (read) {
        unsigned char *data = nullptr;
        const size_t n = fz_buffer_storage(ctx, read, &data);
        out.bytes.assign(reinterpret_cast<const char *>(data), n);
        mu::guard(ctx, [&](fz_context *c) { fz_drop_buffer(c, read); });
    }
    fz_flush_warnings(ctx);   // repeats are counted across reads otherwise
    g_warnings = nullptr;
    return out;
}

TEST(DctFilter, GivesTheLibrarysBytesWarningsAndErrors)
{
    // RTLD_NEXT finds the library's fz_open_dctd behind this program's, so both are driven with
    // the same input.
    auto *library = reinterpret_cast<OpenDct *>(dlsym(RTLD_NEXT, "fz_open_dctd"));
    ASSERT_NE(library, nullptr);
    ASSERT_NE(library, &fz_open_dctd) << "this program's filter stands in for the library's";
    mu::set_diagnostic_sink([](mu::DiagLevel, const std::string &line) {
        if (g_warnings)
            g_warnings->push_back(line);
    });

    // A fixed seed gives both filters the same pictures on every run.
    cv::RNG rng(11);
    cv::Mat colour(173, 251, CV_8UC3), grey(90, 130, CV_8UC1), cmyk(64, 80, CV_8UC4);
    for (cv::Mat *m : {&colour, &grey, &cmyk}) {
        rng.fill(*m, cv::RNG::UNIFORM, 0, 256);
        cv::GaussianBlur(*m, *m, cv::Size(5, 5), 2);
    }
    const std::string rgb = jpeg_of(colour, JCS_RGB, JCS_YCbCr, 80);
    // The same colour picture written as a stream of tables and an image without them.
    const auto [tables, abbreviated] =
        imgfix::libjpeg_abbreviated(colour, {.in_space = JCS_RGB, .coded_space = JCS_YCbCr, .quality = 80});
    struct Case {
        const char *name;
        std::string jpeg;
        std::string tables = {};
        bool whole = false;   // decodes without an error
    };
    const std::vector<Case> cases = {
        {"colour", rgb, {}, true},
        {"grey", jpeg_of(grey, JCS_GRAYSCALE, JCS_GRAYSCALE, 70), {}, true},
        {"cmyk", jpeg_of(cmyk, JCS_CMYK, JCS_CMYK, 75), {}, true},
        {"ycck", jpeg_of(cmyk, JCS_CMYK, JCS_YCCK, 75), {}, true},
        {"rgb coded as is", jpeg_of(colour, JCS_RGB, JCS_RGB, 90), {}, true},
        {"white space first", "\n\r " + rgb, {}, true},
        {"cut short", rgb.substr(0, rgb.size() / 2)},
        {"header only", rgb.substr(0, 300)},
        {"no picture", "\xFF\xD8 not a picture at all"},
        {"empty", ""},
        {"tables apart", abbreviated, tables, true},
        {"tables missing", abbreviated}};
    // Twelve cases by three transforms by three scales: 108 comparisons, each decoded by both
    // filters.
    for (const Case &c : cases)
        for (const int transform : {-1, 0, 1})
            for (const int l2factor : {0, 1, 3}) {
                SCOPED_TRACE(std::string(c.name) + " transform " + std::to_string(transform) + " l2factor " +
                             std::to_string(l2factor));
                const Decoded own = decode_with(&fz_open_dctd, c.jpeg, c.tables, transform, l2factor);
                const Decoded theirs = decode_with(library, c.jpeg, c.tables, transform, l2factor);
                // Error texts must match exactly, including both being empty.
                EXPECT_EQ(own.error, theirs.error);
                // Whole cases must also decode cleanly and give bytes, so two equally empty
                // results do not pass.
                if (c.whole) {
                    EXPECT_TRUE(own.error.empty() && !own.bytes.empty()) << own.error;
                }
                EXPECT_EQ(own.warnings, theirs.warnings);
                EXPECT_EQ(own.bytes.size(), theirs.bytes.size());
                // Compared with == so a mismatch does not print the decoded bytes.
                EXPECT_TRUE(own.bytes == theirs.bytes);
            }
    // The sink is removed so later diagnostics do not reach a lambda that relies on g_warnings.
    mu::set_diagnostic_sink({});
}

}  // namespace
