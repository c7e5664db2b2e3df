#pragma once
// Page-level operations of the MuPDF layer: copying pages between documents
// with their annotations, links and form widgets; one-page measures; content
// and signature tests; page rotation.

#include "mupdf/mupdf_core.h"
#include "mupdf/mupdf_page_index.h"

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

namespace mu {

// Copies pages of src into dst. Objects shared by several copied pages are
// copied once. The page dictionary keeps its boxes, rotation, resources,
// contents, transparency group and annotations.
class PageCopier {
public:
    enum class Links {
        // References to pages that are not copied become null; form widgets are
        // detached from their field tree (they carry their inherited field keys).
        Detached,
        // Every page of src will get a stand-in in dst: references to pages land
        // on their stand-ins; form fields keep their tree.
        AllPages,
    };

    PageCopier(const Document &src, Document &dst, Links links, std::shared_ptr<const PageTable> table = {});
    ~PageCopier();
    PageCopier(const PageCopier &) = delete;
    PageCopier &operator=(const PageCopier &) = delete;

    // Appends a copy of src page to dst; each page at most once per copier.
    void append_page(int src_page);
    bool has_placed(int src_page) const;
    // Appends page other_page of other as the stand-in of src page src_page.
    void append_page_from(const Document &other, int other_page, int src_page);
    // Copies the document information, and (Links::AllPages) the outline, the
    // named destinations and the form of src into dst.
    void copy_document_parts();
    // Adds the defaults of src's form (/DR resources, /DA, /Q,
    // /NeedAppearances) to dst's form where dst has none of that name, so
    // that the widgets copied find the fonts their appearances name.
    void copy_form_defaults();

private:
    struct State;
    std::unique_ptr<State> s_;
};

// Makes every page (and tree node) written straight into a /Kids array an
// object of its own, in memory: MuPDF reads such a page, but page tables,
// copiers and page lists find pages by their object numbers.
void own_page_objects(Document &doc);

// Rebuilds a PDF's page list in place, so that a save writes the chosen pages
// straight from the file instead of from copies in memory. The new list takes
// pages of the document's own (each at most once) and pages appended to its
// page tree meanwhile (by a PageCopier, append_picture_page ...). finish()
// makes the list the document's only pages under a catalogue of their own,
// whose form keeps the fields of those pages (rebuild_form), and turns every
// reference to a page left out into null; a save with garbage collection then
// writes only what the chosen pages use.
class PageListBuilder {
public:
    explicit PageListBuilder(Document &doc);
    ~PageListBuilder();
    PageListBuilder(const PageListBuilder &) = delete;
    PageListBuilder &operator=(const PageListBuilder &) = delete;

    // Pages the document had when the builder was made.
    int original_count() const;
    // Puts own page `page` next; false (nothing done) when it was taken before.
    bool take_original(int page);
    // Puts next the pages appended to the page tree since the last call; returns how many.
    int take_appended();
    int count() const;
    // Installs the new list; the document information and identifier are dropped.
    void finish();

private:
    struct State;
    std::unique_ptr<State> s_;
};

// Bytes pdf_write would produce for doc with these options (nothing kept).
std::size_t written_size(const Document &doc, const PdfWriteOptions &options);

// Options of the page measure: garbage collection 4 and deflated streams.
PdfWriteOptions page_measure_options();

// A new document that holds one page of doc alone (annotations included).
Document extract_page(const Document &doc, int page, const std::shared_ptr<const PageTable> &table = {});

// Size of the one-page document of one page.
std::size_t measure_page(const Document &doc, int page, const std::shared_ptr<const PageTable> &table = {});

// True when the page has a text word, an annotation or a form widget.
bool page_has_content_to_preserve(const Document &doc, int page);
// True when any page holds a form widget whose field type is signature.
bool has_signature_widget(const Document &doc);
// Removes every signature widget from every page, and signature fields from
// the form. Returns how many widgets were removed.
int delete_signature_widgets(Document &doc);

// One entry of a page's /Annots.
struct AnnotInfo {
    std::string subtype;       // "Link", "Text", "Widget", ...
    std::string field_name;    // full name of a widget's field
    std::string field_type;    // "Tx", "Sig", ... (inherited)
    std::string field_value;
    int link_page = -1;        // 0-based page a link goes to
};
std::vector<AnnotInfo> list_annotations(const Document &doc, int page);

// Brings the document's interactive form in line with its pages: /AcroForm
// lists the fields that have a widget on a page, each field tree cut to the
// branches that lead to one, with the form's defaults (/DA, /DR, /Q,
// /NeedAppearances, /SigFlags) and its calculation order of the fields kept;
// an XFA form goes. Without any widget the form goes.
void rebuild_form(Document &doc);

// What a document's /AcroForm lists.
struct FormField {
    std::string name;   // full name
    int widgets = 0;
};
struct FormSummary {
    bool present = false;
    std::vector<FormField> fields;                // terminal fields, in tree order
    std::vector<std::string> calculation_order;   // full names in /CO
    std::vector<std::string> fonts;               // names in /DR /Font
    std::string default_appearance;               // /DA
};
FormSummary form_summary(const Document &doc);

// Raw /Rotate of a page (inherited), not rounded to a quarter turn.
int page_rotation(const Document &doc, int page);
void set_page_rotation(Document &doc, int page, int rotate);

// Draws into the page's content the annotations and form widgets a viewer
// shows on it, each with the appearance it shows now, and takes them off the
// page (the form is not rebuilt here). Returns how many were drawn in.
int flatten_annotations(Document &doc, int page);

// Mirrors what a page draws inside its crop box, in its unrotated space:
// left-right about the box's vertical centre line, top-bottom about its
// horizontal one. The content stays vector content; boxes, rotation and
// annotations are left as they are.
void mirror_page_content(Document &doc, int page, bool left_right, bool top_bottom);

}  // namespace mu
