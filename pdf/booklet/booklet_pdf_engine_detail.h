#pragma once
// Steps of the booklet engine, for the engine itself and its tests: the
// run (booklet_pdf_engine.cpp), the page geometry (booklet_geometry.cpp),
// the reading order (booklet_order.cpp) and the files (booklet_files.cpp).

#include "pdf/booklet/booklet_pdf_engine.h"
#include "mupdf/mupdf_core.h"
#include "mupdf/mupdf_save.h"

#include <string>
#include <utility>
#include <vector>

namespace booklet::detail {

[[noreturn]] inline void fail(const char *message, ErrorCode code = ErrorCode::BadInput)
{
    throw PdfEngineError(QString::fromUtf8(message), code);
}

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
// Saves document to destination through a temporary file in its folder; returns the written size.
// pages holds, by composed page, the warnings its scans gave when read: the
// written file is put in place only when it shows that many pages, each read
// without a fault or a warning its scans did not give (mu::verify_pdf_file).
std::int64_t _write_atomic(mu::Document &document, const QString &destination, const QString &source, bool overwrite,
                           const mu::SourceWarnings &pages);

// ---- geometry ----

// A rotation attribute in 0 <= r < 360.
double rotation_mod_360(double rotation);

// ---- reading order ----

// The scans, every piece cut from them, and the reading order of the pieces.
struct PreparedContent {
    std::vector<ScanPage> scans;
    std::vector<std::vector<std::string>> scan_warnings;   // by scan: what reading it warned of
    std::vector<ContentPage> pieces;   // every piece made; order points into it
    std::vector<int> order;            // reading order
};

// Angle (counter-clockwise as viewed) given to every cut half of a scan.
int post_rotation_angle(PostRotationMode mode, ResolvedSplitMode split);
// Whether the scan numbered scan_index + 1 gets an extra half turn.
bool is_flipped(RotationMode rotation_mode, int scan_index);
ResolvedSplitMode resolved_split(SplitMode mode, const ScanPage &scan);
// Cuts scan in two; returns the pieces' indexes in reading order.
std::pair<int, int> _extract_pair(const ScanPage &scan, ResolvedSplitMode split, bool flipped, int post_angle,
                                  double split_ratio, std::vector<ContentPage> &pieces);
// The first (and last) scan whole in place of its halves, as the options say.
void keep_whole_scans(PreparedContent &c, const ProcessingOptions &o);
void keep_page_range(std::vector<int> &order, const ProcessingOptions &o);
// Refuses the run when scans of input could not be read whole, naming the
// file and pages: a page MuPDF cannot load or interpret would come out white
// or short of what it draws.
void refuse_damaged_scans(const QString &input, const std::vector<int> &damaged, const std::string &first_fault);
// Groups the reading order into output pages: a whole scan alone, two cut
// pieces side by side, a cut piece alone when no cut piece follows it.
std::vector<std::vector<int>> _output_units(const PreparedContent &c);

}  // namespace booklet::detail
