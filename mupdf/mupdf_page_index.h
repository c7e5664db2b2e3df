#pragma once
// Finding a document's pages by number at once, and the object numbers of
// its pages.

#include "mupdf/mupdf_core.h"

#include <cstddef>
#include <optional>
#include <utility>
#include <vector>

namespace mu {

// While it lives, pages of doc are found by number at once instead of by a
// walk of its page tree. Nothing may add, move or remove a page of doc
// meanwhile. A tree whose /Count values do not agree with its pages, or that
// MuPDF cannot map, is walked as before. Dropped before doc, on doc's thread.
class PageIndex {
public:
    explicit PageIndex(const Document &doc);
    ~PageIndex();
    PageIndex(const PageIndex &) = delete;
    PageIndex &operator=(const PageIndex &) = delete;

private:
    fz_context *ctx_ = nullptr;
    pdf_document *doc_ = nullptr;   // null when nothing was loaded
};

// Object numbers of a document's pages, looked up once and shared by copiers.
class PageTable {
public:
    explicit PageTable(const Document &doc);
    int count() const { return static_cast<int>(page_num_.size()); }
    int page_object(int page) const { return page_num_[static_cast<std::size_t>(page)]; }
    // Page index of an object number, or -1.
    int page_of(int num) const;

private:
    std::vector<int> page_num_;
    std::vector<int> page_of_num_;
};

// The first page that is the very page object of an earlier page, as
// (earlier, later) counted from 0; none when every page is an object of its
// own. Such pages turn, crop and change as one. Throws MuError.
std::optional<std::pair<int, int>> repeated_page(const Document &doc);

}  // namespace mu
