#pragma once
// What the booklet dialog derives from its controls, without widgets: the
// engine's options, the marking of the scan preview, the page the result
// preview shows and the texts around them.

#include "pdf/booklet/booklet_pdf_engine.h"

#include <QString>

#include <optional>

// The dialog's option controls as values.
struct BookletControls {
    booklet::SplitMode split_mode = booklet::SplitMode::Auto;
    bool keep_first_intact = true;
    booklet::HalfOrder half_order = booklet::HalfOrder::LeftFirst;
    booklet::OutputMode output_mode = booklet::OutputMode::PairedSpreads;
    bool auto_rotate_back = true;
    int rotation_degree = 0;   // the user's turn, clockwise: 0, 90, 180, 270
};

// The user's turn after adding delta degrees (modulo 360).
int add_turn(int degree, int delta);

// The engine's turn of every cut half for the user's turn: the halves turn the
// way the scan preview turns (0 leaves the engine's own choice).
booklet::PostRotationMode post_rotation_for_degree(int degree);

// Whether the engine is told the cut runs top/bottom: said so, or "auto" with an
// input whose first page suggests it.
bool options_cut_top_bottom(booklet::SplitMode split_mode, const std::optional<booklet::PdfInfo> &info);

booklet::ProcessingOptions build_processing_options(const BookletControls &controls,
                                                    const std::optional<booklet::PdfInfo> &info);

// "Dạng Dọc (Top/Bottom)" or "Dạng Ngang (Left/Right)".
QString scan_kind_text(const std::optional<booklet::PdfInfo> &info);
// The header's line about the input.
QString input_summary(const QString &file_name, int pages, const std::optional<booklet::PdfInfo> &info);
// The same line for an input that could not be read.
QString unreadable_input_summary(const QString &file_name);

// The clockwise turn the scan preview gives scan k (from 0): a scan the engine
// keeps whole shows the engine's own turn of it, any other the user's turn.
int scan_preview_turn(const BookletControls &controls, const booklet::ProcessingOptions &options, int k);

// Whether the engine turns the back sides of the ADF's scans (2, 4, ...) a half
// turn against the fronts, the first scan's split being first_scan_split.
bool engine_turns_back_sides(const booklet::ProcessingOptions &options, booklet::ResolvedSplitMode first_scan_split);

// What the scan preview draws on scan k of scans (from 0), turned picture w x h;
// back_sides_turned: what engine_turns_back_sides says.
struct ScanMarking {
    bool cover_frame = false;   // green frame, no cut
    bool top_bottom = false;    // the red line runs across (else down the middle)
    int x0 = 0, y0 = 0, x1 = 0, y1 = 0;   // the frame's corners or the line's ends
    QString info;
    QString detail;
};
ScanMarking scan_marking(const BookletControls &controls, int k, int scans, int w, int h, bool back_sides_turned);

// The result page shown after a refresh: the asked one, limited to the last page (0 for none).
int shown_result_page(int asked, int pages);

// A chosen save name: ".pdf" added unless it ends so (any case), then the first free numbered name.
QString chosen_save_path(const QString &chosen);

// The folder for working files: TEMP when set, else the system's.
QString working_folder();
