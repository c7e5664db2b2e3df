#pragma once
// New PDF pages built from clips of existing pages, kept as vector content:
// each source page becomes one form XObject in the destination, shared by
// every clip drawn from it. Placing a whole page upright into a page of its
// displayed size is how a page loses its rotation attribute keeping its look.
//
// The destination may be a new document (clips of other documents are copied
// into it) or one of the sources itself: then nothing is copied, and once
// finished the document holds only the composed pages, so that saving it
// writes them and what they draw (pictures come straight from the file).

#include "mupdf/mupdf_core.h"

#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace mu {

// A page's boxes as stored in its dictionary, and how MuPDF displays it.
struct PageGeometry {
    PageBox media_box;        // PDF user space (y up), inherited; Letter when missing
    PageBox crop_box;         // PDF user space; the media box when missing or empty
    double rotation = 0;      // /Rotate as stored (inherited), not rounded
    PageBox displayed;        // the page as shown: cropped, turned, origin top-left
    double user_unit = 1;     // /UserUnit: points per unit of the page's space
};
PageGeometry page_geometry(const Document &doc, int page);

// One clip of a source page drawn onto a new page.
struct Placement {
    const Document *source = nullptr;
    int page = 0;
    PageBox clip;     // in the source page's displayed space (origin top-left, y down)
    PageBox target;   // in the new page (origin top-left, y down)
    int angle = 0;    // 0, 90, 180 or 270 degrees, counter-clockwise as viewed
};

// A source page that could not be drawn onto a composed page: which page
// (from 0), with MuPDF's failure (a content stream it refuses to unpack, ...).
class PlacementError : public MuError {
public:
    PlacementError(const MuError &cause, int source_page)
        : MuError(cause.code(), cause.why(), cause.detail()), source_page_(source_page)
    {
    }
    int source_page() const noexcept { return source_page_; }

private:
    int source_page_;
};

// Composes the pages of a destination PDF. Sources must stay open while it
// lives; the composer must be gone before the destination is closed.
class PageComposer {
public:
    explicit PageComposer(Document &destination);
    ~PageComposer();
    PageComposer(const PageComposer &) = delete;
    PageComposer &operator=(const PageComposer &) = delete;

    // Adds a width x height page (no rotation attribute) showing every
    // placement: the clip turned by its angle, scaled to fit its target keeping
    // proportions, centred there and cut to the clip. Returns its number among
    // the composed pages. Throws PlacementError for a source page that cannot
    // be drawn.
    int add_page(double width, double height, const std::vector<Placement> &placements);

    // Adds a copy of a source page that looks as the page is displayed but
    // has no rotation attribute and no crop box beyond its media box.
    int add_upright_page(const Document &source, int page);

    // Adds a copy of a source page as it stands: its boxes, rotation,
    // resources and contents (annotations are not copied).
    int add_page_copy(const Document &source, int page);

    // Makes the composed pages, in order, the destination's only pages, under
    // a catalogue of their own; the document information is dropped, and the
    // identifier unless the destination is encrypted (its key rests on it).
    // No page can be added afterwards.
    void finish();

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

// Replaces the document information entries given as (PDF key, UTF-8 text),
// e.g. ("Title", ...); creates /Info in the trailer when the document has none.
void set_document_info(Document &doc, const std::vector<std::pair<std::string, std::string>> &entries);

// A metadata value as MuPDF reports it ("info:Title", "format", ...); "" when absent.
std::string metadata(const Document &doc, const char *key);

}  // namespace mu
