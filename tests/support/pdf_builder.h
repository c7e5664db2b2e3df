#pragma once
// Writes small PDFs object by object, for fixtures made inside tests.

#include <functional>
#include <string>
#include <vector>

class PdfBuilder {
public:
    // Reserves an object number to be filled later with set().
    int reserve();
    void set(int num, const std::string &body);
    int add(const std::string &body);
    // A stream object: dict holds the entries without << >> and without /Length.
    int add_stream(const std::string &dict, const std::string &data);

    // A page with its own content stream; resources is a dictionary text or "".
    int add_page(double width, double height, const std::string &content,
                 const std::string &resources = "", const std::string &extra = "");
    // Finishes: Pages tree over every page added, Catalog (with catalog_extra), xref.
    std::string build(const std::string &catalog_extra = "", const std::string &trailer_extra = "");
    // Finishes with the objects as they were set (no page tree made) and root as the Catalog.
    std::string build_as_is(int root, const std::string &trailer_extra = "") const;

    const std::vector<int> &pages() const { return pages_; }
    int pages_object() { return pages_num(); }

private:
    int pages_num();
    std::vector<std::string> objects_;   // index = number - 1
    std::vector<int> pages_;
    int pages_num_ = 0;
};

// Finishes b as count pages of one parent, width x height points, each with
// the page entries page_entries(b) gives (asked once per page, in page order):
// pages alike but for what they were given.
std::string build_pages_alike(PdfBuilder &b, int count, double width, double height,
                              const std::function<std::string(PdfBuilder &)> &page_entries);

// Content that writes text at (x, y) in Helvetica of the given size.
std::string pdf_text_content(const std::string &text, double x, double y, double size);
// Resources naming Helvetica /F1.
std::string pdf_helvetica_resources();
// One page per label, each label drawn large on its page.
std::string make_text_pdf(const std::vector<std::string> &labels, double width = 595, double height = 842,
                          int rotate = 0);

// One page per entry, each line of the page drawn on its own line; any Unicode
// text (UTF-8), read back through a /ToUnicode map of a one-byte font.
std::string make_unicode_text_pdf(const std::vector<std::vector<std::string>> &pages, double width = 595,
                                  double height = 842);
