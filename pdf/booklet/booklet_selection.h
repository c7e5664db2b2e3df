#pragma once
// Saving chosen pages of a processed booklet: each page copied as it is, or two
// facing halves joined again side by side into one spread.

#include "mupdf/mupdf_core.h"

#include <QString>

#include <vector>

namespace booklet {

// One page of a saved selection: page `first` of the source alone, or joined
// with page `second` on its right.
struct SelectionPage {
    int first = 0;
    int second = -1;
    bool operator==(const SelectionPage &) const = default;
};

// Where two pages land on their spread: widths add up, the taller sets the
// height, each is vertically centred. Rectangles with origin top-left.
struct SpreadLayout {
    double width = 0, height = 0;
    mu::PageBox left, right;
};
SpreadLayout spread_layout(double left_width, double left_height, double right_width, double right_height);

// Writes the pages into a new PDF at path, which must be free, with the
// document information stamp and deflated streams. Nothing is left at path
// when it fails. Throws mu::MuError or std::runtime_error.
void write_page_selection(const mu::Document &source, const std::vector<SelectionPage> &pages, const QString &path);

}  // namespace booklet
