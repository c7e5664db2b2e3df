#pragma once
// Records of the size-reduction tool: a listed file, a PDF's scan report, one
// PDF's result in a run, a run's summary, and a source replaced in place with
// its undo backup.

#include "pdf/sizing/size_engine.h"

#include <QString>

#include <cstdint>
#include <optional>
#include <vector>

// What a scan hands over for one PDF: its page report and whether it has a
// signature field (only ever true for a valid report).
struct PdfScanReport {
    PageDetails page_details;
    bool is_signed = false;
};

enum class CompressionOutcome { compressed, kept_ok, signed_skipped, failed, restored };

// What a run says of one PDF; the dialog words and colours it.
enum class CompressionStatus {
    none,               // nothing of its own: the row's scanned state shows
    compressed,         // compressed, meets the rules
    compressed_resign,  // the same, its signature removed
    kept,               // folder run: met the rules already, left as it is
    signed_kept,        // folder run: signed, not compressed
    copied,             // branch run: met the rules already, copied
    signed_copied,      // branch run: signed, copied as it is
    same_size,          // branch run: compressed to its own size
    same_size_resign,   // the same, its signature removed
    grew,               // branch run: the result is larger
    restored,           // put back by an undo
    failed,             // could not be compressed to the rules
    no_backup,          // no undo backup: the source stays as it was
    not_saved,          // the result could not be written: the source stays
    not_copied,         // branch run: the copy failed
    file_error,         // its handling threw
};

// A source replaced in place and where its original bytes wait for an undo.
struct UndoBackupItem {
    QString original;
    QString backup;
    int row = -1;               // index in the worker's list; the dialog's table row afterwards
    std::int64_t orig_size = 0;
};

// One PDF's result in a run. The batch and branch runs fill the same record;
// row is the branch run's, backup_item and output_path the batch run's. Not ok
// only for a failed file, with why it failed (its kind and message).
struct CompressionRowResult : Outcome {
    CompressionOutcome outcome = CompressionOutcome::failed;
    bool is_signed_skipped = false;
    int row = -1;
    QString summary_str;
    bool has_over_page = false;
    bool valid = false;
    std::optional<PageDetails> page_details;
    std::int64_t final_sz = 0;
    QString ratio_str;
    CompressionStatus status = CompressionStatus::none;
    std::optional<UndoBackupItem> backup_item;
    QString output_path;
};

// One listed file. The dialog adds the scan's report and the last run's result.
struct CompressionFileInfo {
    QString file_path;
    QString rel_path;
    QString filename;
    std::int64_t orig_size = 0;
    std::optional<PageDetails> page_details;
    std::optional<bool> is_signed;
    std::optional<CompressionRowResult> result;
};

using CompressionFileList = std::vector<CompressionFileInfo>;

enum class CompressionRunKind { batch, branch };

// The end of a run. branch_folder, total_non_pdf and failed_non_pdf_count are
// the branch run's; kept_count and failed_count the batch run's.
struct CompressionRunSummary {
    CompressionRunKind kind = CompressionRunKind::batch;
    QString target_root;
    QString branch_folder;
    int success_count = 0;
    int kept_count = 0;
    int failed_count = 0;
    int total_pdf = 0;
    int total_non_pdf = 0;
    int failed_non_pdf_count = 0;
    std::int64_t total_orig_success = 0;
    std::int64_t total_new_all = 0;
    QString overall_ratio_str;
    int skipped_signed_count = 0;
    int unsigned_outputs_count = 0;
    bool was_cancelled = false;
};
