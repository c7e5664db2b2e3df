/*
 * Builds PDFs with quirks in their page content or resources, one 200 x 300 point page per label.
 * The shared pages helper draws each label after a prefix. Each public function chooses only that
 * prefix and the resource dictionary. Some first add a shared object and splice its number into
 * the resources, so every page refers to the same object.
 */
#include "support/odd_fixtures.h"

#include "support/pdf_builder.h"


namespace odd {

namespace {

constexpr double kWidth = 200, kHeight = 300;

// The label is drawn with /F1 at (20, 100) in 24 points, so any resource dictionary passed in must
// define a font /F1.
std::string label_content(const std::string &label) { return pdf_text_content(label, 20, 100, 24); }

// One page per label: content = before + the label, with the resources given.
std::string pages(PdfBuilder &pdf, const std::vector<std::string> &labels, const std::string &before,
                  const std::string &resources)
{
    // Pages follow the order of labels; an empty list still builds, giving a page tree with no
    // kids and /Count 0.
    for (const std::string &label : labels)
        pdf.add_page(kWidth, kHeight, before + label_content(label), resources);
    return pdf.build();
}

}  // namespace

std::string no_font_set_pdf(const std::vector<std::string> &labels)
{
    PdfBuilder pdf;
    // The prefix shows "(x)" in its own text object with no Tf before it, ahead of the label's
    // text object, which does set /F1.
    return pages(pdf, labels, "BT (x) Tj ET ", pdf_helvetica_resources());
}

std::string transfer_function_pdf(const std::vector<std::string> &labels)
{
    PdfBuilder pdf;
    // The form is added once and its number is spliced into every page's ExtGState as the
    // luminosity mask's /G group.
    const int mask = pdf.add_stream("/Type /XObject /Subtype /Form /BBox [0 0 200 300] "
                                    "/Group << /S /Transparency /CS /DeviceGray >>",
                                    "0.5 g 0 0 100 100 re f");
    return pages(pdf, labels, "/G1 gs 0 0 100 100 re f ",
                 "<< /Font << /F1 << /Type /Font /Subtype /Type1 /BaseFont /Helvetica >> >> /ExtGState << /G1 "
                 "<< /SMask << /Type /Mask /S /Luminosity /G " +
                     std::to_string(mask) +
                     " 0 R /TR << /FunctionType 2 /Domain [0 1] /C0 [0] /C1 [1] /N 1 >> >> >> >> >>");
}

std::string unknown_font_type_pdf(const std::vector<std::string> &labels)
{
    PdfBuilder pdf;
    // An indirect font object rather than an inline dictionary, so all pages resolve /F1 to this
    // one object.
    const int font = pdf.add("<< /Type /Font /Subtype /Unknown /BaseFont /Helvetica >>");
    return pages(pdf, labels, "", "<< /Font << /F1 " + std::to_string(font) + " 0 R >> >>");
}

std::string stray_predictor_pdf(const std::vector<std::string> &labels)
{
    PdfBuilder pdf;
    // The dictionary has /DecodeParms but no /Filter, and the data is written raw.
    const int form = pdf.add_stream("/Type /XObject /Subtype /Form /BBox [0 0 200 300] /Resources " +
                                        pdf_helvetica_resources() + " /DecodeParms << /Predictor 12 /Columns 5 >>",
                                    "BT /F1 12 Tf 20 250 Td (FORM) Tj ET 0 0 50 50 re f");
    return pages(pdf, labels, "/X1 Do ",
                 "<< /Font << /F1 << /Type /Font /Subtype /Type1 /BaseFont /Helvetica >> >> /XObject << /X1 " +
                     std::to_string(form) + " 0 R >> >>");
}

}  // namespace odd
