/*
 * Derives everything the compressor dialog shows from the file list, the ticked rules and the
 * mode, without storing any state. _file_state sorts each file into one state in a fixed order of
 * checks; count_files tallies those states. derive_view turns the tallies into rule badges, a
 * summary line, button states and an idle banner. row_cells builds each table row's cells, judging
 * a compressed file by its result's size and report. rows_to_compress, count_state and
 * first_row_to_select pick rows by the same states, and inspector_view describes the selected
 * file.
 */
#include "ui/compressor/compressor_view.h"

#include "base/native_names.h"
#include "ui/compressor/compressor_texts.h"

#include <QStringList>

#include <algorithm>

namespace {

const QString SEP = QStringLiteral("  ·  ");

QString esc(const QString &text) { return text.toHtmlEscaped(); }

QString span(const QString &color, const QString &html)
{
    return QStringLiteral("<span style=\"color:%1;\">%2</span>").arg(color, html);
}

QString bold_count(int n) { return QStringLiteral("<b>%1</b>").arg(n); }

bool is_compressed(const CompressionFileInfo &info)
{
    return info.result && info.result->outcome == CompressionOutcome::compressed;
}

// Size and report the rule columns judge: a compressed result's, else the listed ones.
std::int64_t current_size(const CompressionFileInfo &info)
{
    // Example: a file listed at 30 MB that was compressed to 12 MB is judged at 12 MB; a
    // compressed result whose final_sz is 0 falls back to the listed size.
    return is_compressed(info) && info.result->final_sz > 0 ? info.result->final_sz : info.orig_size;
}

const PageDetails *current_report(const CompressionFileInfo &info)
{
    if (is_compressed(info) && info.result->page_details)
        return &*info.result->page_details;
    return info.page_details ? &*info.page_details : nullptr;
}

bool current_has_over(const CompressionFileInfo &info)
{
    // For a compressed file, the result's own page report wins; without one, the result's
    // has_over_page flag is used, never the pre-compression report.
    if (is_compressed(info))
        return info.result->page_details ? info.result->page_details->has_over_page : info.result->has_over_page;
    return info.page_details && info.page_details->has_over_page;
}

QString file_rule_untick_tip()
{
    return QStringLiteral("Không tick 'Giảm dung lượng PDF trên %1' nên không xét").arg(FILE_LIMIT_TEXT);
}

QString page_rule_untick_tip()
{
    return QStringLiteral("Không tick 'Giảm dung lượng trang trên %1' nên không xét").arg(PAGE_LIMIT_TEXT);
}

QString verdict_color(const std::optional<bool> &verdict)
{
    if (!verdict)
        return palette::_C_MUTED;
    return *verdict ? palette::_C_OK : palette::_C_BAD;
}

QString need_text(const Violations &v)
{
    QStringList reasons;
    if (v.file)
        reasons << QStringLiteral("file trên %1").arg(FILE_LIMIT_TEXT);
    if (v.page)
        reasons << QStringLiteral("có trang trên %1").arg(PAGE_LIMIT_TEXT);
    return QStringLiteral("Cần nén · ") + reasons.join(QStringLiteral(", "));
}

CellSpec status_cell(const CompressionFileInfo &info, const CompressionRules &rules, CompressorMode mode)
{
    const FileState state = compressor::_file_state(info, rules);
    CellSpec cell;
    // Bold is decided from the state before the result check, so a Need or Signed row stays bold
    // even when a result status word is shown.
    cell.bold = state == FileState::Need || state == FileState::Signed;
    // Any result status other than none replaces the state text, and the result's error becomes
    // the tooltip.
    if (info.result && info.result->status != CompressionStatus::none) {
        const StatusWord word = status_word(info.result->status);
        cell.text = word.text;
        cell.color = word.color;
        cell.tooltip = info.result->error;
        return cell;
    }
    switch (state) {
    case FileState::Pending:
        cell.text = QStringLiteral("⏳ Đang kiểm tra");
        cell.color = palette::_C_MUTED;
        break;
    case FileState::Invalid:
        cell.text = QStringLiteral("⚠️ Không đọc được file");
        cell.color = palette::_C_BAD;
        break;
    case FileState::Ok:
        cell.text = mode == CompressorMode::branch ? QStringLiteral("✅ Đạt · chỉ sao chép")
                                                   : QStringLiteral("✅ Đạt yêu cầu");
        cell.color = palette::_C_OK;
        break;
    case FileState::Signed:
        cell.text = QStringLiteral("🔏 Cần nén · có chữ ký số");
        cell.color = palette::_C_WARN;
        break;
    // Need lands here, and so do Done or Failed rows whose result carries status none; all of them
    // get the reasons from _violations.
    default:
        cell.text = need_text(compressor::_violations(info, rules));
        cell.color = palette::_C_PRIMARY;
        break;
    }
    return cell;
}

RuleBadge rule_badge(bool ticked, bool has_records, int count, int pending)
{
    // Checks run in order: unticked, then no files, then failures, then pending. A failing count
    // therefore shows as broken even while other files are still being checked.
    if (!ticked)
        return {std::nullopt, QStringLiteral("Không áp dụng")};
    if (!has_records)
        return {std::nullopt, QStringLiteral("Chưa có file")};
    if (count > 0)
        return {false, QStringLiteral("❌ %1 file chưa đạt").arg(count)};
    if (pending > 0)
        return {std::nullopt, QStringLiteral("⏳ Đang kiểm tra")};
    return {true, QStringLiteral("✅ Tất cả đạt")};
}

struct Counts {
    int total = 0;
    int pending = 0;
    int invalid = 0;
    int ok = 0;
    int done = 0;
    int need = 0;
    int failed = 0;
    int signed_files = 0;
    int over_file = 0;   // analysed files whose current size is over the file limit
    int over_page = 0;   // analysed files whose current report has a page over
};

Counts count_files(const CompressionFileList &files, const CompressionRules &rules)
{
    Counts c;
    c.total = static_cast<int>(files.size());
    for (const CompressionFileInfo &info : files) {
        const FileState state = compressor::_file_state(info, rules);
        switch (state) {
        case FileState::Pending: ++c.pending; break;
        case FileState::Invalid: ++c.invalid; break;
        case FileState::Done: ++c.done; break;
        case FileState::Ok: ++c.ok; break;
        case FileState::Failed: ++c.failed; break;
        case FileState::Signed: ++c.signed_files; break;
        case FileState::Need: ++c.need; break;
        }
        // Pending and Invalid files have no usable size or report, so they add to no over-limit
        // count. The over counts ignore which rules are ticked; callers filter by rule.
        if (state == FileState::Pending || state == FileState::Invalid)
            continue;
        if (current_size(info) > MAX_20MB_BYTES)
            ++c.over_file;
        if (current_has_over(info))
            ++c.over_page;
    }
    return c;
}

QString summary_line(const Counts &c, int other_files, CompressorMode mode)
{
    if (c.total == 0)
        return {};
    const int to_compress = c.need + c.failed;
    QStringList parts;
    parts << bold_count(c.total) + QStringLiteral(" file PDF");
    // Files already meeting the rules (Ok) and finished files (Done) count together as passing;
    // signed files are counted both in the needing-compression figure and on their own.
    parts << span(palette::_C_OK, bold_count(c.ok + c.done) + QStringLiteral(" đạt"));
    if (to_compress + c.signed_files > 0)
        parts << span(palette::_C_BAD, bold_count(to_compress + c.signed_files) + QStringLiteral(" cần nén"));
    if (c.signed_files > 0)
        parts << bold_count(c.signed_files) + QStringLiteral(" có chữ ký số");
    if (c.invalid > 0)
        parts << bold_count(c.invalid) + QStringLiteral(" không đọc được");
    // Shows how many files are measured: 10 files with 4 pending gives "6/10".
    if (c.pending > 0)
        parts << QStringLiteral("đang kiểm tra %1/%2").arg(c.total - c.pending).arg(c.total);
    if (mode == CompressorMode::branch && other_files > 0)
        parts << QStringLiteral("%1 tệp khác sẽ được sao chép").arg(other_files);
    return parts.join(SEP);
}

Banner idle_banner(const Counts &c, const CompressionRules &rules, CompressorMode mode)
{
    // With no rule ticked, this warning wins over every count.
    if (!rules.any())
        return {BannerKind::warn,
                QStringLiteral("Hãy tick ít nhất 1 yêu cầu ở phía trên: giảm dung lượng PDF trên 20 MB và/hoặc giảm "
                               "dung lượng trang trên 1 MB.")};
    if (c.total == 0) {
        switch (mode) {
        case CompressorMode::single:
            return {BannerKind::info,
                    QStringLiteral("Chọn một file PDF (hoặc kéo thả vào cửa sổ) để kiểm tra dung lượng.")};
        case CompressorMode::batch:
            return {BannerKind::info, QStringLiteral("Chọn thư mục chứa các file PDF để kiểm tra dung lượng.")};
        case CompressorMode::branch:
            return {BannerKind::info, QStringLiteral("Chọn thư mục Chi bộ để kiểm tra toàn bộ hồ sơ Đảng viên.")};
        }
    }
    const int to_compress = c.need + c.failed;
    // Nothing left to compress, none signed and none unreadable means every measured file passes.
    if (to_compress == 0 && c.signed_files == 0 && c.invalid == 0) {
        if (mode == CompressorMode::branch)
            return {BannerKind::ok, QStringLiteral("✅ Tất cả file PDF đã đạt. Có thể sao chép Chi bộ sang thư mục "
                                                   "_1MB nếu cần nộp.")};
        return {BannerKind::ok, QStringLiteral("✅ Tất cả file đã đạt yêu cầu đã tick — không cần nén.")};
    }
    if (to_compress + c.signed_files > 0) {
        QString text = QStringLiteral("Có <b>%1</b> file chưa đạt yêu cầu").arg(to_compress + c.signed_files);
        // An unticked rule contributes no reason even if its count is non-zero, since count_files
        // tallies both rules regardless.
        const int over_file = rules.file_rule ? c.over_file : 0;
        const int over_page = rules.page_rule ? c.over_page : 0;
        QStringList reasons;
        if (over_file > 0)
            reasons << QStringLiteral("%1 file trên %2").arg(over_file).arg(FILE_LIMIT_TEXT);
        if (over_page > 0)
            reasons << QStringLiteral("%1 file có trang trên %2").arg(over_page).arg(PAGE_LIMIT_TEXT);
        if (!reasons.isEmpty())
            text += QStringLiteral(" (") + reasons.join(QStringLiteral(", ")) + QStringLiteral(")");
        text += QStringLiteral(".");
        if (c.signed_files > 0)
            text += QStringLiteral(" %1 file có chữ ký số — nén sẽ làm mất chữ ký, cần ký lại sau.")
                        .arg(c.signed_files);
        return {BannerKind::warn, text};
    }
    // Reached only when nothing needs compressing, no file is signed and at least one file is
    // unreadable.
    return {BannerKind::bad,
            QStringLiteral("⚠️ Có %1 file không đọc được (có thể bị hỏng hoặc có mật khẩu).").arg(c.invalid)};
}

void set_buttons(CompressorView &view, const Counts &c, int other_files, const CompressionRules &rules,
                 CompressorMode mode)
{
    const int to_compress = c.need + c.failed;
    ButtonView &sig = view.signature_button;
    // The signature button's text and enabled flag are set first; the branches below may hide it
    // or, in branch mode, show it with its own text.
    sig.text = QStringLiteral("🔏  Gỡ chữ ký số & nén %1 file").arg(c.signed_files);
    sig.shown = c.signed_files > 0 && mode != CompressorMode::branch;
    sig.enabled = c.signed_files > 0 && !view.busy;

    ButtonView &run = view.run_button;
    run.shown = true;
    // With no rule ticked, the run button is disabled and the signature button hidden whatever the
    // counts.
    if (!rules.any()) {
        run = {QStringLiteral("Hãy tick ít nhất 1 yêu cầu"), false, true};
        sig.shown = false;
    } else if (mode == CompressorMode::branch) {
        // Branch mode allows a run when there is any PDF or any other file to copy, so a folder
        // with only non-PDF files can still be copied.
        run = {QStringLiteral("⚡  Sao chép & nén sang thư mục _1MB"), (c.total > 0 || other_files > 0) && !view.busy,
               true};
        if (c.signed_files > 0 && !view.busy) {
            sig.shown = true;
            sig.text = QStringLiteral("🔏  Sao chép, gỡ chữ ký số & nén (%1)").arg(c.signed_files);
        }
    } else if (to_compress > 0) {
        // Failed files count again here, so a retry after a failed run is offered.
        run = {QStringLiteral("⚡  Nén %1 file chưa đạt").arg(to_compress), !view.busy, true};
    } else if (c.total > 0 && c.pending == 0 && c.signed_files == 0 && c.invalid < c.total) {
        run = {QStringLiteral("✅  Tất cả đã đạt yêu cầu"), false, true};
    } else {
        run = {QStringLiteral("⚡  Nén file chưa đạt"), false, c.signed_files == 0};
    }
}

}  // namespace

// ---- states ----

Violations compressor::_violations(const CompressionFileInfo &info, const CompressionRules &rules)
{
    // Both tests use the listed size and the listed page report, so a compressed file still shows
    // its original violations; _file_state checks for Done before it looks at them.
    return {rules.file_rule && info.orig_size > MAX_20MB_BYTES,
            rules.page_rule && info.page_details && info.page_details->has_over_page};
}

FileState compressor::_file_state(const CompressionFileInfo &info, const CompressionRules &rules)
{
    // Order matters: pending, then unreadable, then Done for a compressed or kept result, then Ok
    // if no ticked rule is broken, then Failed, Signed, Need. Example: an unsigned 25 MB file with
    // no result is Need when the file rule is ticked and Ok when it is not. An unknown is_signed
    // counts as unsigned.
    if (!info.page_details)
        return FileState::Pending;
    if (!info.page_details->valid)
        return FileState::Invalid;
    const std::optional<CompressionOutcome> outcome =
        info.result ? std::optional(info.result->outcome) : std::nullopt;
    if (outcome == CompressionOutcome::compressed || outcome == CompressionOutcome::kept_ok)
        return FileState::Done;
    if (!compressor::_violations(info, rules).any())
        return FileState::Ok;
    if (outcome == CompressionOutcome::failed)
        return FileState::Failed;
    if (info.is_signed.value_or(false))
        return FileState::Signed;
    return FileState::Need;
}

// ---- cells ----

RuleCell compressor::_page_rule_cell(const PageDetails *details)
{
    if (!details)
        return {QStringLiteral("⏳ Đang kiểm tra"), std::nullopt};
    if (!details->valid)
        return {QStringLiteral("Không đọc được"), false};
    // The verdict follows the over_pages list, not the has_over_page flag.
    if (!details->over_pages.empty())
        return {QStringLiteral("❌ Có %1/%2 trang").arg(details->over_pages.size()).arg(details->total_pages), false};
    return {QStringLiteral("✅ Không có (lớn nhất %1)").arg(format_bytes(details->max_page_size)), true};
}

RuleCell compressor::_file_rule_cell(std::int64_t size)
{
    // A size exactly at the limit passes, because the test is less than or equal.
    if (size <= MAX_20MB_BYTES)
        return {QStringLiteral("✅ ") + format_bytes(size), true};
    return {QStringLiteral("❌ ") + format_bytes(size), false};
}

RowCells row_cells(const CompressionFileInfo &info, const CompressionRules &rules, CompressorMode mode)
{
    RowCells cells;
    // The row shows the relative path when there is one, else the file name; the tooltip carries
    // the full path.
    cells[COL_NAME] = {native::shown(info.rel_path.isEmpty() ? info.filename : info.rel_path), {}, CellAlign::Left,
                       false, native::shown(info.file_path)};

    const PageDetails *scan = info.page_details ? &*info.page_details : nullptr;
    CellSpec &pages = cells[COL_PAGES];
    pages.align = CellAlign::Center;
    // "…" marks a file not yet measured and "-" an unreadable one.
    pages.text = !scan ? QStringLiteral("…") : scan->valid ? QString::number(scan->total_pages) : QStringLiteral("-");

    CellSpec &file = cells[COL_RULE_FILE];
    file.align = CellAlign::Center;
    if (scan && !scan->valid) {
        file.text = QStringLiteral("-");
        file.color = palette::_C_MUTED;
    } else {
        const RuleCell rule = compressor::_file_rule_cell(current_size(info));
        file.text = rule.text;
        file.color = rules.file_rule ? verdict_color(rule.verdict) : palette::_C_MUTED;
    }
    if (!rules.file_rule)
        file.tooltip = file_rule_untick_tip();

    CellSpec &page = cells[COL_RULE_PAGE];
    page.align = CellAlign::Center;
    const PageDetails *report = current_report(info);
    const RuleCell rule = compressor::_page_rule_cell(report);
    page.text = rule.text;
    // An unticked page rule mutes a known verdict; an unknown verdict is muted by verdict_color
    // anyway.
    page.color = !rules.page_rule && rule.verdict ? palette::_C_MUTED : verdict_color(rule.verdict);
    if (report && !report->over_pages.empty()) {
        QStringList over;
        // Unlike page_verdict_text, the tooltip lists every over-limit page without a cap of five.
        for (int p : report->over_pages)
            over << QString::number(p);
        page.tooltip = QStringLiteral("Các trang trên 1 MB: ") + over.join(QStringLiteral(", "));
    }
    if (!rules.page_rule && rule.verdict)
        page.tooltip += (page.tooltip.isEmpty() ? QString() : QStringLiteral(" · ")) + page_rule_untick_tip();

    CellSpec &after = cells[COL_AFTER];
    if (is_compressed(info)) {
        after.text = format_bytes(info.result->final_sz) + QStringLiteral("  (") + info.result->ratio_str +
                     QStringLiteral(")");
        after.color = palette::_C_OK;
        after.align = CellAlign::Right;
        after.tooltip = info.result->output_path;
    } else {
        after.text = QStringLiteral("—");
        after.color = palette::_C_MUTED;
        after.align = CellAlign::Center;
    }

    cells[COL_STATUS] = status_cell(info, rules, mode);
    return cells;
}

// ---- the whole view ----

CompressorView derive_view(const CompressionFileList &files, int other_file_count, const CompressionRules &rules,
                           CompressorMode mode, bool scanning)
{
    const Counts c = count_files(files, rules);
    CompressorView view;
    view.file_badge = rule_badge(rules.file_rule, c.total > 0, c.over_file, c.pending);
    view.page_badge = rule_badge(rules.page_rule, c.total > 0, c.over_page, c.pending);
    view.summary = summary_line(c, other_file_count, mode);
    // Any unmeasured file keeps the view busy even after the scan ends, and a busy view gets no
    // idle banner.
    view.busy = scanning || c.pending > 0;
    set_buttons(view, c, other_file_count, rules, mode);
    if (!view.busy)
        view.banner = idle_banner(c, rules, mode);
    return view;
}

std::vector<int> rows_to_compress(const CompressionFileList &files, const CompressionRules &rules,
                                  bool allow_signature_removal)
{
    std::vector<int> rows;
    for (std::size_t i = 0; i < files.size(); ++i) {
        const FileState state = compressor::_file_state(files[i], rules);
        // Signed files join the list only when removing signatures is allowed; Done, Ok, Invalid
        // and Pending rows never do.
        if (state == FileState::Need || state == FileState::Failed ||
            (allow_signature_removal && state == FileState::Signed))
            rows.push_back(static_cast<int>(i));
    }
    return rows;
}

int count_state(const CompressionFileList &files, const CompressionRules &rules, FileState state)
{
    return static_cast<int>(std::count_if(files.begin(), files.end(), [&](const CompressionFileInfo &info) {
        return compressor::_file_state(info, rules) == state;
    }));
}

int first_row_to_select(const CompressionFileList &files, const CompressionRules &rules)
{
    // Gives -1 for an empty list, else the first Need or Signed row, else row 0; Failed rows are
    // not preferred.
    if (files.empty())
        return -1;
    for (std::size_t i = 0; i < files.size(); ++i) {
        const FileState state = compressor::_file_state(files[i], rules);
        if (state == FileState::Need || state == FileState::Signed)
            return static_cast<int>(i);
    }
    return 0;
}

// ---- inspector ----

InspectorView inspector_view(const CompressionFileInfo *info)
{
    if (!info)
        return {{}, QStringLiteral("Chọn một file trong bảng để xem.")};
    const PageDetails *report = info->page_details ? &*info->page_details : nullptr;
    QString suffix;
    // After compression, the result's report replaces the listed one, and the name gets a suffix
    // marking it as the compressed file.
    if (is_compressed(*info) && info->result->page_details) {
        report = &*info->result->page_details;
        suffix = QStringLiteral(" (sau khi nén)");
    }
    const QString name = QStringLiteral("<b>%1</b>").arg(esc(native::shown(info->filename)));
    if (!report)
        return {{}, name + QStringLiteral("<br>⏳ Đang kiểm tra…")};
    if (!report->valid)
        return {{}, name + QStringLiteral("<br>Không đọc được file: ") + esc(report->summary_str)};

    const auto heaviest = std::max_element(report->page_sizes.begin(), report->page_sizes.end());
    // The page number is 1-based, and on equal sizes max_element returns the first: sizes {0.4,
    // 2.1, 0.9} MB give page 2. An empty size list shows page 1.
    const long long heaviest_page = heaviest == report->page_sizes.end() ? 1 : heaviest - report->page_sizes.begin() + 1;
    const QString line2 =
        report->has_over_page
            ? span(palette::_C_BAD, bold_count(static_cast<int>(report->over_pages.size())) + QStringLiteral(" trang vượt ") +
                               PAGE_LIMIT_TEXT)
            : span(palette::_C_OK, QStringLiteral("Mọi trang đều ≤ ") + PAGE_LIMIT_TEXT);
    // The page sizes go back with the text, and the size shown is max_page_size from the report,
    // not the largest entry found above.
    return {report->page_sizes, name + suffix + QStringLiteral("<br>%1 trang · ").arg(report->total_pages) + line2 +
                                    QStringLiteral("<br>Nặng nhất: trang %1 (%2)")
                                        .arg(heaviest_page)
                                        .arg(format_bytes(report->max_page_size))};
}
