// velmoran-bench genscan: writes a scan-like PDF (one JPEG per page, paper
// shading, lines of text, stamps and photos, scanner blur and noise) for the
// compression benchmark.

#include "base/thread_pool.h"
#include "bench/bench_command.h"
#include "bench/pdf_object_writer.h"
#include "codec/jpeg_encoder.h"

#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

namespace {

// Defaults give 20 colour A4 pages at 300 dpi, JPEG quality 88 and noise sigma 5. genscan
// overrides them only from its arguments.
struct ScanOptions {
    int pages = 20;
    bool a3 = false;
    bool grey = false;
    // With mixed, odd page indexes (1, 3, 5...) are grey, while grey alone makes every page grey.
    bool mixed = false;      // colour and grey pages in turn
    int dpi = 300;
    int quality = 88;
    double noise = 5.0;
    unsigned seed = 1;
    // Adds a widget annotation that page 1 lists in /Annots and the catalog lists in /AcroForm
    // /Fields.
    bool signature = false;  // an empty signature field on page 1
};

// One encoded page: the JPEG bytes, its pixel size, and whether it holds one grey plane, which
// picks /DeviceGray or /DeviceRGB in the image dictionary.
struct ScanPage {
    std::string jpeg;
    int width = 0;
    int height = 0;
    bool grey = false;
};

// Draws 2 to 9 lowercase letters, because both bounds of uniform_int_distribution are inclusive.
std::string random_word(std::mt19937 &rng)
{
    std::uniform_int_distribution<int> length(2, 9);
    std::uniform_int_distribution<int> letter(0, 25);
    std::string word;
    for (int i = length(rng); i > 0; --i)
        word += static_cast<char>('a' + letter(rng));
    return word;
}

// Fills lines from top down to bottom, one every 52*unit pixels. Paragraphs run 4 to 9 lines, with
// one empty line between them. At 300 dpi on A4 (2481 px wide) the margin is 248 px on each side.
void draw_text_block(cv::Mat &page, std::mt19937 &rng, int dpi, int top, int bottom, const cv::Scalar &ink)
{
    const double unit = dpi / 300.0;
    const int margin = page.cols / 10;
    const int line_height = static_cast<int>(52 * unit);
    std::uniform_int_distribution<int> paragraph(4, 9);
    int lines_left = paragraph(rng);
    for (int y = top; y < bottom; y += line_height) {
        // When the count reaches zero, this line stays empty as the paragraph gap and the next
        // paragraph's length is drawn.
        if (lines_left-- == 0) {
            lines_left = paragraph(rng);
            continue;
        }
        int x = margin;
        while (true) {
            const std::string word = random_word(rng);
            int base = 0;
            const cv::Size size = cv::getTextSize(word, cv::FONT_HERSHEY_SIMPLEX, 1.05 * unit, 2, &base);
            // A word that would cross the right margin ends the line and is dropped, not carried
            // to the next line.
            if (x + size.width > page.cols - margin)
                break;
            cv::putText(page, word, cv::Point(x, y), cv::FONT_HERSHEY_SIMPLEX, 1.05 * unit, ink,
                        std::max(1, static_cast<int>(2 * unit)), cv::LINE_AA);
            x += size.width + static_cast<int>(22 * unit);
        }
    }
}

// Fills box with a 6x5 grid of random colours, enlarged smoothly, plus grain of sigma 12, then
// frames it. The box must lie inside the page, since its pixels are written through page(box).
void draw_photo(cv::Mat &page, std::mt19937 &rng, const cv::Rect &box)
{
    cv::Mat small(6, 5, CV_8UC3);
    cv::randu(small, cv::Scalar(40, 40, 40), cv::Scalar(220, 210, 200));
    cv::Mat photo;
    cv::resize(small, photo, box.size(), 0, 0, cv::INTER_CUBIC);
    cv::Mat grain(box.size(), CV_16SC3);
    cv::randn(grain, cv::Scalar::all(0), cv::Scalar::all(12));
    // Adding the grain in signed 16-bit lets values go below 0 or above 255. The conversion back
    // to 8 bits then saturates them instead of letting them wrap.
    photo.convertTo(photo, CV_16SC3);
    photo += grain;
    // The sizes and type match, so convertTo writes straight into the page's pixels under box.
    photo.convertTo(page(box), CV_8UC3);
    cv::rectangle(page, box, cv::Scalar(60, 60, 60), 2);
    (void)rng;
}

// Places a stamp at random in the lower right part of the page: x between 1/2 and 4/5 of the
// width, y between 2/3 and 7/8 of the height. It has two rings of radius 150*unit and 124*unit, in
// red in OpenCV's BGR order.
void draw_stamp(cv::Mat &page, std::mt19937 &rng, int dpi)
{
    const double unit = dpi / 300.0;
    std::uniform_int_distribution<int> dx(page.cols / 2, page.cols * 4 / 5);
    std::uniform_int_distribution<int> dy(page.rows * 2 / 3, page.rows * 7 / 8);
    const cv::Point centre(dx(rng), dy(rng));
    const cv::Scalar red(40, 40, 200);
    const int radius = static_cast<int>(150 * unit);
    cv::circle(page, centre, radius, red, static_cast<int>(7 * unit), cv::LINE_AA);
    cv::circle(page, centre, radius - static_cast<int>(26 * unit), red, static_cast<int>(3 * unit), cv::LINE_AA);
    cv::putText(page, "CHI BO", centre - cv::Point(static_cast<int>(80 * unit), 0), cv::FONT_HERSHEY_DUPLEX,
                1.3 * unit, red, static_cast<int>(3 * unit), cv::LINE_AA);
}

// Each page gets its own generator seeded from seed*7919+index, so pages can be built in parallel
// in any order with the same result. Seed 1, page 3 gives 7922.
ScanPage make_page(const ScanOptions &options, int index)
{
    std::mt19937 rng(options.seed * 7919u + static_cast<unsigned>(index));
    const double inches_w = options.a3 ? 11.69 : 8.27;
    const double inches_h = options.a3 ? 16.54 : 11.69;
    // A4 at 300 dpi gives 8.27*300 = 2481 by 11.69*300 = 3507 pixels.
    const int w = static_cast<int>(inches_w * options.dpi);
    const int h = static_cast<int>(inches_h * options.dpi);
    const bool grey = options.grey || (options.mixed && index % 2 == 1);

    // Paper with uneven light.
    cv::Mat shade_small(6, 5, CV_32FC1);
    // One shading field of about ±9 levels, enlarged to the whole page and added to all three
    // planes alike.
    cv::randu(shade_small, -9.0, 9.0);
    cv::Mat shade;
    cv::resize(shade_small, shade, cv::Size(w, h), 0, 0, cv::INTER_CUBIC);
    cv::Mat page(h, w, CV_8UC3, cv::Scalar(232, 240, 244));
    {
        std::vector<cv::Mat> planes;
        cv::split(page, planes);
        for (auto &plane : planes) {
            cv::Mat f;
            plane.convertTo(f, CV_32F);
            // The shade is added in float so negative values do not wrap. convertTo saturates them
            // back to 0..255.
            f += shade;
            f.convertTo(plane, CV_8U);
        }
        cv::merge(planes, page);
    }

    const cv::Scalar ink(70, 45, 35);
    const double unit = options.dpi / 300.0;
    // The thickness is kept at least 1 so low dpi values still draw strokes.
    cv::putText(page, "CONG HOA XA HOI CHU NGHIA VIET NAM", cv::Point(w / 6, static_cast<int>(220 * unit)),
                cv::FONT_HERSHEY_DUPLEX, 1.6 * unit, ink, std::max(1, static_cast<int>(3 * unit)), cv::LINE_AA);
    int top = static_cast<int>(360 * unit);
    // Pages 0, 5, 10... get a photo, and the text starts 80*unit below it.
    if (index % 5 == 0) {
        const cv::Rect photo(w / 10, top, static_cast<int>(354 * unit), static_cast<int>(472 * unit));
        draw_photo(page, rng, photo);
        top += photo.height + static_cast<int>(80 * unit);
    }
    // Pages 1, 5, 9... get an 8-row, 4-column grid of 90*unit rows across the middle 80% of the
    // width. Page 5 gets both the photo and the grid.
    if (index % 4 == 1) {
        // A form grid.
        const int rows = 8;
        const int cell = static_cast<int>(90 * unit);
        for (int r = 0; r <= rows; ++r)
            cv::line(page, cv::Point(w / 10, top + r * cell), cv::Point(w * 9 / 10, top + r * cell), ink, 2);
        for (int c = 0; c <= 4; ++c) {
            const int x = w / 10 + c * (w * 8 / 10) / 4;
            cv::line(page, cv::Point(x, top), cv::Point(x, top + rows * cell), ink, 2);
        }
        top += rows * cell + static_cast<int>(80 * unit);
    }
    // Text stops 260*unit above the bottom edge.
    draw_text_block(page, rng, options.dpi, top, h - static_cast<int>(260 * unit), ink);
    // Stamps go only on colour pages whose index is a multiple of 3.
    if (!grey && index % 3 == 0)
        draw_stamp(page, rng, options.dpi);

    // Scanner optics and sensor noise.
    cv::GaussianBlur(page, page, cv::Size(3, 3), 0.7);
    cv::Mat noisy;
    // The noise is added in signed 16-bit and saturated back to 8 bits, as in the paper shading.
    page.convertTo(noisy, CV_16SC3);
    cv::Mat noise(page.size(), CV_16SC3);
    cv::randn(noise, cv::Scalar::all(0), cv::Scalar::all(options.noise));
    noisy += noise;
    noisy.convertTo(page, CV_8UC3);

    ScanPage out;
    out.width = w;
    out.height = h;
    out.grey = grey;
    cv::Mat pixels;
    // The page is drawn in OpenCV's BGR order and reordered to RGB, matching the /DeviceRGB its
    // image object declares.
    if (grey)
        cv::cvtColor(page, pixels, cv::COLOR_BGR2GRAY);
    else
        cv::cvtColor(page, pixels, cv::COLOR_BGR2RGB);
    // Grey pages pass subsampling 0 and colour pages 2, with optimize off.
    out.jpeg = jpeg::encode(pixels.data, pixels.cols, pixels.rows, pixels.channels(),
                            static_cast<std::ptrdiff_t>(pixels.step),
                            {.quality = options.quality, .subsampling = grey ? 0 : 2, .optimize = false});
    return out;
}

int genscan(const QStringList &args)
{
    ScanOptions options;
    QString out_path;
    for (int i = 0; i < args.size(); ++i) {
        const QString &a = args[i];
        // A missing value gives an empty string. toInt then yields 0, so a trailing "--pages"
        // fails the check below, while a trailing "--noise" gives noise 0. Any other argument
        // becomes the output path, and a later one replaces an earlier one.
        auto next = [&]() { return i + 1 < args.size() ? args[++i] : QString(); };
        if (a == QLatin1String("--pages"))
            options.pages = next().toInt();
        else if (a == QLatin1String("--a3"))
            options.a3 = true;
        else if (a == QLatin1String("--grey"))
            options.grey = true;
        else if (a == QLatin1String("--mixed"))
            options.mixed = true;
        else if (a == QLatin1String("--dpi"))
            options.dpi = next().toInt();
        else if (a == QLatin1String("--quality"))
            options.quality = next().toInt();
        else if (a == QLatin1String("--noise"))
            options.noise = next().toDouble();
        else if (a == QLatin1String("--seed"))
            options.seed = next().toUInt();
        else if (a == QLatin1String("--signature"))
            options.signature = true;
        else
            out_path = a;
    }
    if (out_path.isEmpty() || options.pages < 1 || options.dpi < 50 || options.dpi > 1200 || options.quality < 1 ||
        options.quality > 100)
        return bench_fail(QStringLiteral("usage: genscan OUT.pdf [--pages N] [--a3] [--grey|--mixed] [--dpi D] "
                                         "[--quality Q] [--noise S] [--seed N] [--signature]"));
    BenchClock clock;

    std::vector<ScanPage> pages(static_cast<std::size_t>(options.pages));
    // Each index writes only its own slot and seeds its own generator, so the parallel order does
    // not change the file.
    pool::for_each_index(pages.size(), [&](std::size_t i) { pages[i] = make_page(options, static_cast<int>(i)); });

    PdfObjectWriter pdf;
    // The catalog and the page tree get their numbers first, so each page can name its parent
    // before the tree object is written.
    const int catalog = pdf.reserve();
    const int tree = pdf.reserve();
    std::vector<int> page_nums;
    int widget = 0;
    // The page box in points (A4 595x842, A3 842x1191). The image is scaled to fill it whatever
    // its pixel size.
    const double width_pt = options.a3 ? 842 : 595;
    const double height_pt = options.a3 ? 1191 : 842;
    std::size_t image_bytes = 0;
    for (std::size_t i = 0; i < pages.size(); ++i) {
        const ScanPage &page = pages[i];
        const int image = pdf.reserve();
        const int contents = pdf.reserve();
        const int page_num = pdf.reserve();
        page_nums.push_back(page_num);
        pdf.stream(image,
                   "/Type /XObject /Subtype /Image /Width " + std::to_string(page.width) + " /Height " +
                       std::to_string(page.height) + " /BitsPerComponent 8 /ColorSpace " +
                       (page.grey ? "/DeviceGray" : "/DeviceRGB") + " /Filter /DCTDecode",
                   page.jpeg);
        char content[96];
        // The cm matrix stretches the image's unit square to the whole page box before Im0 is
        // drawn.
        std::snprintf(content, sizeof content, "q %g 0 0 %g 0 0 cm /Im0 Do Q", width_pt, height_pt);
        pdf.stream(contents, "", content);
        std::string annots;
        // The widget number is reserved only for page 1. A non-zero widget later adds the AcroForm
        // to the catalog.
        if (options.signature && i == 0) {
            widget = pdf.reserve();
            annots = " /Annots [" + std::to_string(widget) + " 0 R]";
        }
        char box[64];
        std::snprintf(box, sizeof box, "[0 0 %g %g]", width_pt, height_pt);
        pdf.object(page_num, "<< /Type /Page /Parent " + std::to_string(tree) + " 0 R /MediaBox " + box +
                                 " /Resources << /XObject << /Im0 " + std::to_string(image) + " 0 R >> >> /Contents " +
                                 std::to_string(contents) + " 0 R" + annots + " >>");
        if (widget && i == 0)
            pdf.object(widget, "<< /Type /Annot /Subtype /Widget /FT /Sig /T (Signature1) /F 4 /Rect [380 60 560 130] "
                               "/P " + std::to_string(page_num) + " 0 R >>");
        image_bytes += page.jpeg.size();
    }
    std::string kids;
    for (int num : page_nums)
        kids += std::to_string(num) + " 0 R ";
    // Kids follow the order page_nums was filled, which is page order, and /Count is their number.
    pdf.object(tree, "<< /Type /Pages /Kids [" + kids + "] /Count " + std::to_string(page_nums.size()) + " >>");
    pdf.object(catalog, "<< /Type /Catalog /Pages " + std::to_string(tree) + " 0 R" +
                            (widget ? " /AcroForm << /Fields [" + std::to_string(widget) + " 0 R] >>" : "") + " >>");
    pdf.finish(catalog);
    if (const fsafe::Result written = bench_write_output(out_path, pdf.bytes()); !written)
        return bench_fail(QStringLiteral("cannot write ") + out_path + QStringLiteral(": ") + written.error);

    nlohmann::ordered_json out;
    out["output"] = out_path.toStdString();
    out["pages"] = options.pages;
    // Only the JPEG streams are summed, not the whole PDF's size.
    out["image_bytes"] = image_bytes;
    out["seconds"] = clock.seconds();
    bench_print(out);
    return 0;
}

const BenchCommand genscan_command(
    "genscan", "OUT.pdf [--pages N] [--a3] [--grey|--mixed] [--dpi D] [--quality Q] [--noise S] [--seed N] [--signature]",
    genscan);

}  // namespace
