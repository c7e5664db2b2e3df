// velmoran-bench booklet-sample OUT.pdf SCANS [--dpi DPI]
// Writes a scan-like booklet: landscape A4 sheets as grey JPEG pictures, each
// holding two A5 pages ("PAGE n") in the order a nested booklet is scanned.
#include "bench/bench_command.h"
#include "bench/pdf_object_writer.h"
#include "codec/image_codec.h"

#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>


#include <string>
#include <vector>

namespace {

// Paper with a little grain, made once and reused for every sheet.
cv::Mat paper(int width, int height)
{
    // Normal noise around 236 with a spread of 5, clipped to 8 bits. run_sample makes it once and
    // clones it for each sheet.
    cv::Mat noise(height, width, CV_8UC1);
    cv::randn(noise, 236, 5);
    return noise;
}

// One half: a page number, lines of "text" and a frame.
void draw_page(cv::Mat &sheet, const cv::Rect &area, int number, cv::RNG &rng)
{
    // The margin is a twelfth of the half's width, and the frame is inset by half a margin on each
    // side.
    const int margin = area.width / 12;
    cv::rectangle(sheet, {area.x + margin / 2, area.y + margin / 2, area.width - margin, area.height - margin},
                  cv::Scalar(90), 3);
    // Text grows with the page. At 300 dpi a half is 1754 px wide, giving a scale of about 4.39
    // and a thickness of 9.
    const double scale = area.width / 400.0;
    cv::putText(sheet, "PAGE " + std::to_string(number), {area.x + margin, area.y + margin * 2},
                cv::FONT_HERSHEY_SIMPLEX, scale, cv::Scalar(20), static_cast<int>(scale * 2) + 1);
    // Forty line steps per page height. The lines start three margins down and stop one margin
    // above the bottom, each at least 2 px thick.
    const int line_gap = area.height / 40;
    for (int y = area.y + margin * 3; y < area.y + area.height - margin; y += line_gap) {
        const int length = rng.uniform(area.width / 3, area.width - 2 * margin);
        cv::line(sheet, {area.x + margin, y}, {area.x + margin + length, y}, cv::Scalar(rng.uniform(30, 80)),
                 std::max(2, line_gap / 4));
    }
}

int run_sample(const QStringList &args)
{
    if (args.size() < 2)
        return bench_fail("usage: booklet-sample OUT.pdf SCANS [--dpi DPI]");
    // Text that is not a number gives 0, which the range check below refuses.
    const int scans = args[1].toInt();
    int dpi = 300;
    // If --dpi is the last argument it has no value, and 300 is kept.
    if (const qsizetype i = args.indexOf("--dpi"); i >= 0 && i + 1 < args.size())
        dpi = args[i + 1].toInt();
    if (scans < 1 || dpi < 10 || dpi > 1200)
        return bench_fail("SCANS must be at least 1 and DPI between 10 and 1200");

    const BenchClock clock;
    const double width_pt = 842, height_pt = 595;   // landscape A4
    // Points are 1/72 inch. At 150 dpi this gives 1754 by 1239 pixels, with the fractions dropped.
    const int width_px = static_cast<int>(width_pt * dpi / 72), height_px = static_cast<int>(height_pt * dpi / 72);
    const cv::Mat base = paper(width_px, height_px);
    // A fixed seed makes every run draw the same lines.
    cv::RNG rng(7402);

    PdfObjectWriter pdf;
    // The page tree's number is reserved first, so each page can name its parent before the tree
    // itself is written.
    const int pages_num = pdf.reserve();
    std::vector<int> pages;
    const int n = 2 * scans;
    for (int i = 0; i < scans; ++i) {
        cv::Mat sheet = base.clone();
        // With n = 2 * scans, even sheets hold n-i and i+1, and odd sheets hold i+1 and n-i. For 2
        // scans: sheet 0 shows 4 | 1 and sheet 1 shows 2 | 3.
        const int left = i % 2 == 0 ? n - i : i + 1, right = i % 2 == 0 ? i + 1 : n - i;
        draw_page(sheet, {0, 0, width_px / 2, height_px}, left, rng);
        // The right half takes the remaining width, so an odd pixel width is still fully covered.
        draw_page(sheet, {width_px / 2, 0, width_px - width_px / 2, height_px}, right, rng);
        const std::string jpeg = image_codec::encode_jpeg(sheet, 80);

        const int image = pdf.reserve(), content = pdf.reserve(), page = pdf.reserve();
        // DCTDecode lets the JPEG bytes go in unchanged, and DeviceGray matches the one-channel
        // sheet.
        pdf.stream(image,
                   "/Type /XObject /Subtype /Image /Width " + std::to_string(width_px) + " /Height " +
                       std::to_string(height_px) + " /ColorSpace /DeviceGray /BitsPerComponent 8 /Filter /DCTDecode",
                   jpeg);
        // The image is scaled to 842 by 595 points, filling the MediaBox at any dpi.
        pdf.stream(content, "", "q 842 0 0 595 0 0 cm /Im0 Do Q");
        pdf.object(page, "<< /Type /Page /Parent " + std::to_string(pages_num) +
                             " 0 R /MediaBox [0 0 842 595] /Resources << /XObject << /Im0 " + std::to_string(image) +
                             " 0 R >> >> /Contents " + std::to_string(content) + " 0 R >>");
        pages.push_back(page);
    }
    std::string kids;
    for (int p : pages)
        kids += std::to_string(p) + " 0 R ";
    // The count equals the number of sheets, one page each.
    pdf.object(pages_num, "<< /Type /Pages /Kids [" + kids + "] /Count " + std::to_string(pages.size()) + " >>");
    const int root = pdf.reserve();
    pdf.object(root, "<< /Type /Catalog /Pages " + std::to_string(pages_num) + " 0 R >>");
    // The catalogue reserved last is the root given to finish.
    pdf.finish(root);
    if (const fsafe::Result written = bench_write_output(args[0], pdf.bytes()); !written)
        return bench_fail("cannot write " + args[0] + ": " + written.error);
    bench_print({{"output_path", args[0].toStdString()},
                 {"scans", scans},
                 {"dpi", dpi},
                 {"seconds", clock.seconds()}});
    return 0;
}

const BenchCommand command("booklet-sample", "OUT.pdf SCANS [--dpi DPI]", run_sample);

}  // namespace
