#pragma once
// Letting go of what MuPDF keeps of a document between pages.

#include "mupdf/mupdf_core.h"

namespace mu {

// Drops what the shared store holds for the document (decoded and loaded
// pictures, parsed fonts, objects), so a job that draws every page once holds
// no more than the page it draws. Only for a document of the calling thread:
// store keys never match across documents, so no other thread holds what is
// dropped.
void forget_stored(const Document &doc);

}  // namespace mu
