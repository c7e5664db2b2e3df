/*
 * Builds synthetic scan images and small PDFs through PdfBuilder for tests. scan_jpeg draws bars
 * on paper, adds Gaussian grain and encodes a JPEG; padded_jpeg pads a flat JPEG to an exact byte
 * count so stored sizes can be controlled. fixture_pdf assembles a document in two passes. First
 * it writes the page objects, each with a reserved annotation array. Then it adds the annotations,
 * fields and outline items that need those page numbers, filling reserved slots with set before
 * build. encrypted_pdf and zero_page_pdf give edge-case documents.
 */
#include "support/scan_fixtures.h"

#include "codec/jpeg_encoder.h"
#include "support/pdf_builder.h"

#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#include <cstdio>
#include <random>

std::string scan_jpeg(int width, int height, bool colour, int quality, double noise, unsigned seed)
{
    // Light paper (238) on which bars of ink value 50 are drawn.
    cv::Mat page(height, width, CV_8UC1, cv::Scalar(238));
    std::mt19937 rng(seed);
    // Bar lengths fall between a quarter and 80 % of the width and repeat for a given seed.
    std::uniform_int_distribution<int> length(width / 4, width * 8 / 10);
    // Bars are height / 70 thick but never under 8 pixels, one every two thicknesses from 1/12 to
    // 11/12 of the height; height 1754 gives 25-pixel bars every 50 rows.
    const int line = std::max(8, height / 70);
    for (int y = height / 12; y < height * 11 / 12; y += line * 2)
        cv::rectangle(page, cv::Rect(width / 10, y, length(rng), line), cv::Scalar(50), cv::FILLED);
    cv::Mat noisy;
    // Grain is added in signed 16-bit so negative noise cannot wrap; converting back to 8-bit
    // saturates to 0..255.
    page.convertTo(noisy, CV_16S);
    cv::Mat grain(page.size(), CV_16S);
    cv::randn(grain, 0, noise);
    noisy += grain;
    noisy.convertTo(page, CV_8U);
    cv::Mat pixels = page;
    // Colour pages add a weaker grain (half the sigma) per channel on top of the noisy grey, so
    // the three planes differ slightly.
    if (colour) {
        cv::Mat tint(height, width, CV_8UC3);
        cv::Mat planes[3];
        for (int c = 0; c < 3; ++c) {
            cv::Mat extra(page.size(), CV_16S);
            cv::randn(extra, 0, noise / 2);
            cv::Mat p;
            page.convertTo(p, CV_16S);
            p += extra;
            p.convertTo(planes[c], CV_8U);
        }
        cv::merge(planes, 3, tint);
        pixels = tint;
    }
    // The Mat's step is passed so rows are read at its own stride.
    return jpeg::encode(pixels.data, pixels.cols, pixels.rows, pixels.channels(),
                        static_cast<std::ptrdiff_t>(pixels.step), jpeg::EncodeOptions{quality, colour ? 2 : 0, false});
}

std::string padded_jpeg(int width, int height, std::size_t total, unsigned char pad)
{
    cv::Mat flat(height, width, CV_8UC1, cv::Scalar(200));
    // A single flat grey value encodes to a small JPEG at quality 50.
    std::string jpeg = jpeg::encode(flat.data, width, height, 1, static_cast<std::ptrdiff_t>(flat.step),
                                    jpeg::EncodeOptions{50, 0, false});
    // Nothing is trimmed, so a JPEG already at least total bytes long is returned as is and can
    // exceed total.
    if (jpeg.size() < total)
        jpeg.append(total - jpeg.size(), static_cast<char>(pad));
    return jpeg;
}

std::string scan_drawn_twice_pdf(std::size_t picture_bytes)
{
    PdfBuilder pdf;
    // The dictionary's size matches padded_jpeg's 1240 x 1754 grey picture; picture_bytes sets the
    // stored stream length.
    const int picture = pdf.add_stream("/Type /XObject /Subtype /Image /Width 1240 /Height 1754 /BitsPerComponent 8 "
                                       "/ColorSpace /DeviceGray /Filter /DCTDecode",
                                       padded_jpeg(1240, 1754, picture_bytes));
    const int content = pdf.add_stream("", "q 595 0 0 842 0 0 cm /Im0 Do Q");
    // Both pages reference the same content stream and image object, so the picture is stored once
    // in the file.
    return build_pages_alike(pdf, 2, 595, 842, [&](PdfBuilder &) {
        return "/Contents " + std::to_string(content) + " 0 R /Resources << /XObject << /Im0 " +
               std::to_string(picture) + " 0 R >> >>";
    });
}

FixturePage jpeg_page(std::string jpeg, int pixel_width, int pixel_height, bool colour, double width, double height)
{
    FixturePage page;
    page.jpeg = std::move(jpeg);
    page.pixel_width = pixel_width;
    page.pixel_height = pixel_height;
    page.colour = colour;
    page.width = width;
    page.height = height;
    return page;
}

namespace {

std::string ref(int num) { return std::to_string(num) + " 0 R"; }

// Backslash-escapes the three characters that would otherwise end or break a PDF literal string.
std::string escaped(const std::string &text)
{
    std::string out;
    for (char c : text) {
        if (c == '(' || c == ')' || c == '\\')
            out += '\\';
        out += c;
    }
    return out;
}

}  // namespace

std::string fixture_pdf(const std::vector<FixturePage> &pages, const FixtureOptions &options)
{
    PdfBuilder pdf;
    std::vector<int> page_nums;
    std::vector<int> annots_nums;
    // One Helvetica font object shared as /F1 by every page's resources.
    const int font = pdf.add("<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>");
    for (const FixturePage &page : pages) {
        std::string content;
        std::string xobjects;
        char buf[160];
        // Pages without a JPEG get no image object and no /XObject entry.
        if (!page.jpeg.empty()) {
            const int image = pdf.add_stream(
                "/Type /XObject /Subtype /Image /Width " + std::to_string(page.pixel_width) + " /Height " +
                    std::to_string(page.pixel_height) + " /BitsPerComponent 8 /ColorSpace " +
                    (page.colour ? "/DeviceRGB" : "/DeviceGray") + " /Filter /DCTDecode",
                page.jpeg);
            // Scales the image's unit square to the page size in points; %g keeps the numbers
            // short.
            std::snprintf(buf, sizeof buf, "q %g 0 0 %g 0 0 cm /Im0 Do Q\n", page.width, page.height);
            content += buf;
            xobjects = " /XObject << /Im0 " + ref(image) + " >>";
        }
        if (!page.text.empty())
            content += pdf_text_content(page.text, 50, page.height / 2, 14);
        // The annotation array is reserved now because its entries must name the page, whose
        // number is known only after add_page; the second loop fills it.
        const int annots = pdf.reserve();
        annots_nums.push_back(annots);
        const std::string resources = "<< /Font << /F1 " + ref(font) + " >>" + xobjects + " >>";
        page_nums.push_back(pdf.add_page(page.width, page.height, content, resources, "/Annots " + ref(annots)));
    }

    std::vector<int> fields;
    for (std::size_t i = 0; i < pages.size(); ++i) {
        const FixturePage &page = pages[i];
        std::string list;
        if (page.note)
            list += ref(pdf.add("<< /Type /Annot /Subtype /Text /Rect [20 20 44 44] /Contents (Ghi chu) /P " +
                                ref(page_nums[i]) + " >>")) +
                    " ";
        // link_to must be below pages.size(), since it indexes page_nums directly.
        if (page.link_to >= 0)
            list += ref(pdf.add("<< /Type /Annot /Subtype /Link /Rect [50 700 200 720] /Border [0 0 0] /Dest [" +
                                ref(page_nums[static_cast<std::size_t>(page.link_to)]) + " /Fit] >>")) +
                    " ";
        if (page.text_field) {
            // The parent is reserved first so the widget can name it as /Parent and the parent can
            // then list the widget in /Kids.
            const int parent = pdf.reserve();
            const int widget = pdf.add("<< /Type /Annot /Subtype /Widget /Parent " + ref(parent) +
                                       " /T (ten) /Rect [50 600 300 630] /F 4 /P " + ref(page_nums[i]) + " >>");
            pdf.set(parent, "<< /FT /Tx /T (dang_vien) /V (Nguyen Van A) /DA (/Helv 12 Tf 0 g) /Kids [" +
                                ref(widget) + "] >>");
            fields.push_back(parent);
            list += ref(widget) + " ";
        }
        // The signature widget is its own field and appears on the first page only.
        if (options.signature_field && i == 0) {
            const int sig = pdf.add("<< /Type /Annot /Subtype /Widget /FT /Sig /T (ChuKy1) /Rect [380 60 560 130] "
                                    "/F 4 /P " +
                                    ref(page_nums[i]) + " >>");
            fields.push_back(sig);
            list += ref(sig) + " ";
        }
        // Every page's array is filled, as [] when it has no annotations.
        pdf.set(annots_nums[i], "[" + list + "]");
    }

    std::string catalog_extra;
    // /AcroForm is written only when some page has a text field or the signature field is
    // requested.
    if (!fields.empty()) {
        std::string list;
        for (int f : fields)
            list += ref(f) + " ";
        catalog_extra += " /AcroForm << /Fields [" + list + "] /DA (/Helv 0 Tf 0 g) >>";
    }
    if (options.outline && !pages.empty()) {
        // All items are reserved before any is written so each can refer to its neighbours; three
        // pages give items linked 1, 2, 3 by /Prev and /Next with /Count 3.
        const int outlines = pdf.reserve();
        std::vector<int> items;
        for (std::size_t i = 0; i < pages.size(); ++i)
            items.push_back(pdf.reserve());
        for (std::size_t i = 0; i < items.size(); ++i) {
            std::string body = "<< /Title (Trang " + std::to_string(i + 1) + ") /Parent " + ref(outlines) +
                               " /Dest [" + ref(page_nums[i]) + " /Fit]";
            if (i > 0)
                body += " /Prev " + ref(items[i - 1]);
            if (i + 1 < items.size())
                body += " /Next " + ref(items[i + 1]);
            pdf.set(items[i], body + " >>");
        }
        pdf.set(outlines, "<< /Type /Outlines /First " + ref(items.front()) + " /Last " + ref(items.back()) +
                              " /Count " + std::to_string(items.size()) + " >>");
        catalog_extra += " /Outlines " + ref(outlines);
    }
    std::string trailer_extra;
    // The title goes in a document information dictionary referenced from the trailer.
    if (!options.title.empty())
        trailer_extra = "/Info " + ref(pdf.add("<< /Title (" + escaped(options.title) + ") >>"));
    return pdf.build(catalog_extra, trailer_extra);
}

std::string encrypted_pdf()
{
    PdfBuilder pdf;
    pdf.add_page(595, 842, pdf_text_content("secret", 50, 400, 24), pdf_helvetica_resources());
    // Revision 2 of the standard handler expects 32-byte /O and /U entries, written here as 64 hex
    // digits each.
    const std::string o(64, 'A');
    const std::string u(64, 'B');
    // /V 1 /R 2 with /Length 40 selects 40-bit RC4; the trailer also carries the /ID array, whose
    // first element the standard handler uses in its key.
    const int encrypt = pdf.add("<< /Filter /Standard /V 1 /R 2 /Length 40 /P -4 /O <" + o + "> /U <" + u + "> >>");
    return pdf.build("", "/Encrypt " + ref(encrypt) +
                             " /ID [<0123456789ABCDEF0123456789ABCDEF> <0123456789ABCDEF0123456789ABCDEF>]");
}

std::string zero_page_pdf()
{
    // No pages are added, so the page tree stays empty.
    PdfBuilder pdf;
    return pdf.build();
}
