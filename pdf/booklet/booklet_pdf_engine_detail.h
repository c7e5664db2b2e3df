#pragma once
// Steps of the booklet engine, for the engine itself and its tests.

#include "pdf/booklet/booklet_pdf_engine.h"
#include "mupdf/mupdf_core.h"

#include <utility>
#include <vector>

namespace booklet::detail {

// A scan as the engine works on it: its displayed size and its rotation
// attribute (0 once normalised). Normalised scans are shown in MuPDF's
// displayed space of the source page.
struct ScanPage {
    int scan_index = 0;
    double width = 0;
    double height = 0;
    int rotation = 0;
};

// One piece of the run: a cut half or a whole scan, as it is shown on the
// output (the clip of its normalised scan, turned by its angle).
struct ContentPage {
    int page_index = 0;          // position in the run's list of pieces
    int source_scan_index = 0;
    int region_number = 0;       // 0 whole scan, 1 first rectangle, 2 second
    double width = 0;
    double height = 0;
    Rect clip;
    int rotation = 0;
    bool is_intact_source_page() const { return region_number == 0; }
};

// Reports a step (percent of 100); a cancel before the point of no return ends the run here.
void _notify(const RunControl &control, const QString &message, double fraction);
QString _validate_input_path(const QString &path);
std::pair<mu::Document, QString> _open_document(const QString &path);
ResolvedSplitMode _recommend_split_mode(double width, double height);
void _validate_clip(const Rect &clip, double page_width, double page_height);
ScanPage _normalize_page(const mu::Document &source, int page_index);
// Appends the piece to destination and returns it.
ContentPage _create_page_from_clip(const ScanPage &source_page, const Rect &clip, int rotation, int region_number,
                                   std::vector<ContentPage> &destination);

// Reading order of the halves: pairs[i] = (a, b) of scan i; returns the pieces for pages 1..2S.
std::vector<int> _reorder_booklet_halves(const std::vector<std::pair<int, int>> &pairs, HalfOrder half_order);

QString _default_output_path(const QString &source);
QString _normalize_output_path(const QString &path);
// Moves the finished, flushed temporary file onto destination (replacing it only with overwrite).
void _commit_output(const QString &temp, const QString &destination, bool overwrite);

}  // namespace booklet::detail
