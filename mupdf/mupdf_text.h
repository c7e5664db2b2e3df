#pragma once
// Text of PDF pages.

#include "mupdf/mupdf_core.h"

#include <string>

namespace mu {

// The text of a page as MuPDF extracts it, lines separated by newlines. With
// visible_only, glyphs drawn outside the clip in force where they are drawn
// (hidden parts of a placed page) are left out.
std::string page_text(const Document &doc, int page, bool visible_only = false);

}  // namespace mu
