#pragma once
// PDFs made in the tests whose pages read as they stand, one page of 200 x
// 300 points per label (the label drawn in Helvetica): some MuPDF reads with
// a warning that tells of no damage, one that a save turns unreadable.

#include <string>
#include <vector>

namespace odd {

// Text shown before any font is set, then the label: MuPDF warns "cannot draw
// text since font and size not set" on every page.
std::string no_font_set_pdf(const std::vector<std::string> &labels);

// A soft mask with a transfer function, which MuPDF ignores with a warning on every page.
std::string transfer_function_pdf(const std::vector<std::string> &labels);

// The label in one font object all pages share, of a type MuPDF does not know:
// it warns while it loads the font, so only for the first page read while
// the font is kept loaded.
std::string unknown_font_type_pdf(const std::vector<std::string> &labels);

// Each page draws one shared form stored without a filter but with a PNG
// predictor in its /DecodeParms, which a reader ignores: the pages read
// clean. A save that compresses the form keeps the predictor, and the copy
// of the form reads as garbage.
std::string stray_predictor_pdf(const std::vector<std::string> &labels);

}  // namespace odd
