#pragma once
// What the size-reduction dialog shows about its files, derived from its list
// of records and the two rule tick boxes alone: each file's state, the cells
// of its row, the rule badges, the summary, the run buttons, the banner, the
// inspector, and the texts around a run. No widgets here.

#include "pdf/sizing/size_backups.h"
#include "pdf/sizing/size_records.h"

#include <QString>

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

enum class CompressorMode { single, batch, branch };

struct CompressionRules {
    bool file_rule = true;
    bool page_rule = true;
    bool any() const { return file_rule || page_rule; }
};

// Broken rules of a listed file as scanned (never of a compression result).
struct Violations {
    bool file = false;
    bool page = false;
    bool any() const { return file || page; }
};
namespace compressor {
Violations _violations(const CompressionFileInfo &info, const CompressionRules &rules);
}

enum class FileState { Pending, Invalid, Done, Ok, Failed, Signed, Need };
namespace compressor {
FileState _file_state(const CompressionFileInfo &info, const CompressionRules &rules);
}

// A rule column's text and verdict (true met, false broken, absent unknown).
struct RuleCell {
    QString text;
    std::optional<bool> verdict;
};
namespace compressor {
RuleCell _page_rule_cell(const PageDetails *details);
RuleCell _file_rule_cell(std::int64_t size);
}

enum class CellAlign { Left, Center, Right };
struct CellSpec {
    QString text;
    QString color;          // empty: the table's own
    CellAlign align = CellAlign::Left;
    bool bold = false;
    QString tooltip;
};

inline constexpr int COL_NAME = 0;
inline constexpr int COL_PAGES = 1;
inline constexpr int COL_RULE_FILE = 2;
inline constexpr int COL_RULE_PAGE = 3;
inline constexpr int COL_AFTER = 4;
inline constexpr int COL_STATUS = 5;
using RowCells = std::array<CellSpec, 6>;
RowCells row_cells(const CompressionFileInfo &info, const CompressionRules &rules, CompressorMode mode);

enum class BannerKind { info, ok, warn, bad, busy };
struct Banner {
    BannerKind kind = BannerKind::info;
    QString text;           // rich text
};

struct RuleBadge {
    std::optional<bool> verdict;
    QString text;
};

struct ButtonView {
    QString text;
    bool enabled = false;
    bool shown = true;
};

struct CompressorView {
    RuleBadge file_badge;
    RuleBadge page_badge;
    QString summary;                 // rich text
    ButtonView run_button;
    ButtonView signature_button;
    bool busy = false;
    std::optional<Banner> banner;    // absent while busy: the scan's text stays
};
CompressorView derive_view(const CompressionFileList &files, int other_file_count, const CompressionRules &rules,
                           CompressorMode mode, bool scanning);

// The rows a folder run hands over, in table order: need and failed, and
// signed ones when signature removal is allowed.
std::vector<int> rows_to_compress(const CompressionFileList &files, const CompressionRules &rules,
                                  bool allow_signature_removal);
int count_state(const CompressionFileList &files, const CompressionRules &rules, FileState state);
// The row a finished scan selects: the first that needs work or is signed, else 0; -1 without rows.
int first_row_to_select(const CompressionFileList &files, const CompressionRules &rules);

struct InspectorView {
    std::vector<std::int64_t> sizes;   // the chart's bars; empty for none
    QString text;                      // rich text
};
// For the current row's record, or none.
InspectorView inspector_view(const CompressionFileInfo *info);

// Texts around the runs.
namespace compressor {
QString _target_text(const CompressionRules &rules);
}
QString save_hint(CompressorMode mode, bool overwrite, const QString &branch_path);
// The branch path without trailing slashes and backslashes, + "_1MB".
QString branch_target_text(const QString &branch_path);
Banner batch_finish_banner(const CompressionRunSummary &summary);
Banner branch_finish_banner(const CompressionRunSummary &summary, int failed);
// After an undo: the files put back, and those whose original could not be (kept for the recovery tool).
Banner undo_banner(int restored, int kept);
QString batch_activity_description(const CompressionRunSummary &summary);
QString branch_activity_description(const CompressionRunSummary &summary);
// What the window says at its opening of the backups left by runs that were
// cut off (find_stranded_backups): a text, and the list for its detail area.
struct StrandedNotice {
    QString text;
    QString detail;
};
StrandedNotice stranded_backups_notice(const std::vector<StrandedBackup> &backups);
// Busy banner texts during a scan (of the file at rel_path) and a run.
QString scan_progress_text(int current, int total, const QString &rel_path);
QString compress_progress_text(const QString &status, const QString &file);
