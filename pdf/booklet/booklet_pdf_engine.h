#pragma once
// Booklet engine: cuts every scan of an unstapled booklet (or of A3 sheets)
// in two, puts the halves back in reading order and writes them as spreads or
// single pages, through a temporary file beside the output.

#include "base/engine_error.h"
#include "base/run_control.h"
#include "pdf/booklet/booklet_options.h"

#include <QString>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace booklet {

// The engine's only error type; what() is the English message, UTF-8. Its
// type says the text is the engine's own: any other failure on the way is
// told as "PDF processing failed: ..." under the kind it had.
class PdfEngineError : public EngineError {
public:
    PdfEngineError(const QString &message, ErrorCode code)
        : EngineError(code, message)
    {
    }
};

struct ProcessingOptions {
    double cut_percent = 50.0;
    SplitMode split_mode = SplitMode::Auto;
    HalfOrder half_order = HalfOrder::LeftFirst;
    RotationMode rotation_mode = RotationMode::Auto;
    PostRotationMode post_rotation_mode = PostRotationMode::Auto;
    OutputMode output_mode = OutputMode::PairedSpreads;
    bool allow_nonstandard_page_count = false;
    bool keep_first_source_page_intact = true;
    bool keep_last_source_page_intact = false;
    CoverRotationMode cover_rotation_mode = CoverRotationMode::PreserveVisualOrientation;
    std::optional<std::int64_t> content_page_start;
    std::optional<std::int64_t> content_page_end;

    // Throws PdfEngineError on the first failed check.
    void validate() const;
    double split_ratio() const { return cut_percent / 100.0; }
    bool paired_output() const;
};

struct ProcessingResult {
    QString output_path;
    int output_pages = 0;
    int logical_pages = 0;
    int source_content_pages = 0;
    std::int64_t size_bytes = 0;
};

struct PdfInfo {
    QString path;
    QString file_name;
    QString folder;
    std::int64_t size_bytes = 0;
    int scan_pages = 0;
    int source_content_pages = 0;
    bool is_standard_booklet = false;
    ResolvedSplitMode suggested_split_mode = ResolvedSplitMode::LeftRight;
    std::vector<int> page_rotations;
    std::vector<ResolvedSplitMode> page_split_modes;
};

// A rectangle in the space of its page: origin top-left, y down.
struct Rect {
    double x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    double width() const { return x1 - x0; }
    double height() const { return y1 - y0; }
    bool operator==(const Rect &) const = default;
};

// Document information written into every PDF the booklet tools save:
// (PDF information key, UTF-8 value), ready for mu::set_document_info.
extern const std::vector<std::pair<std::string, std::string>> PDF_METADATA_STAMP;

PdfInfo read_pdf_info(const QString &path);

// The (first, second) cut rectangles: top and bottom, or left and right.
std::pair<Rect, Rect> calculate_split_rectangles(double page_width, double page_height, ResolvedSplitMode split_mode,
                                                 double split_ratio = 0.5);

// How the engine decides what the options leave to it, for windows that show
// its output before it runs:
// the split of a scan of this displayed size;
ResolvedSplitMode resolve_split_mode(SplitMode mode, double width, double height);
// the scans given a half turn more than their cut halves ("auto" decided from the first scan's split);
RotationMode resolve_rotation_mode(RotationMode mode, ResolvedSplitMode first_scan_split);
// the turn of a scan kept whole, counter-clockwise as viewed.
int cover_angle(CoverRotationMode mode);

// Writes the booklet's pages in reading order. output_path empty: beside the
// source, named "<name>_DaXuLy.pdf". Throws PdfEngineError, or RunCancelled
// when control is cancelled before the output is written. Steps are percents
// of 100; writing the output is the run's point of no return.
ProcessingResult process_pdf(const QString &input_path, const QString &output_path = {},
                             const std::optional<ProcessingOptions> &options = std::nullopt, bool overwrite = false,
                             const RunControl &control = {});

}  // namespace booklet
