/*
 * Builds the per-file results and event calls of a size-reduction run. failed_result and
 * thrown_result turn a failure into a row that keeps the input's size and summary. The emit_*
 * helpers forward to whichever callbacks in CompressionEvents are set, and do nothing for the
 * others. known_of gathers a file's page report and signature state, reusing what its record
 * already holds before it scans. improves decides whether a result replaces its input.
 */
#include "pdf/sizing/size_run_detail.h"

#include "base/diagnostics.h"
#include "base/native_names.h"
#include "pdf/sizing/size_scan.h"

#include <algorithm>

namespace size_run_detail {

// The result of a failed PDF: the input's summary, its size, no change.
CompressionRowResult failed_result(const PageDetails &report, std::int64_t input_size, const Outcome &why,
                                   CompressionStatus status)
{
    // Starts from the failure's code and error text, then overwrites the fields the row shows so
    // the input appears unchanged and unsaved.
    CompressionRowResult r = Outcome::failure<CompressionRowResult>(why.code, why.error);
    r.outcome = CompressionOutcome::failed;
    r.summary_str = report.summary_str;
    r.has_over_page = report.has_over_page;
    r.valid = false;
    r.final_sz = input_size;
    r.ratio_str = QStringLiteral("-");
    r.status = status;
    return r;
}

// A file whose handling threw: logged, and failed with the error's text.
CompressionRowResult thrown_result(const CompressionFileInfo &info, const std::exception &e)
{
    const Outcome why = Outcome::failure(EngineError::code_of(e), EngineError::text_of(e));
    print_diagnostic(QStringLiteral("Lỗi nén %1: %2").arg(info.file_path, why.error));
    // A record without page details gets a default-constructed report.
    return failed_result(info.page_details.value_or(PageDetails{}), info.orig_size, why, CompressionStatus::file_error);
}

bool cancelled(const CompressionEvents &events) { return events.control && events.control->cancelled(); }

void emit_progress(const CompressionEvents &events, double pct, const QString &status, const QString &file,
                   const QString &detail)
{
    if (events.progress)
        events.progress(pct, status, native::shown(file), detail);
}

void emit_stats(const CompressionEvents &events, int copied, int done, int total, std::int64_t saved)
{
    // A negative saving is reported as zero: saved -500 reports 0.
    if (events.stats)
        events.stats(copied, done, total, std::max<std::int64_t>(0, saved));
}

void emit_result(const CompressionEvents &events, int index, const CompressionRowResult &result)
{
    if (events.file_completed)
        events.file_completed(index, result);
}

Known known_of(const CompressionFileInfo &info)
{
    Known k;
    if (info.page_details) {
        k.report = *info.page_details;
        // A signature state already in the record wins. Otherwise the file is checked only when
        // its report is valid, and a failing check counts as unsigned.
        if (info.is_signed) {
            k.is_signed = *info.is_signed;
        } else if (k.report.valid) {
            try {
                k.is_signed = sizing::_has_signature_field(info.file_path);
            } catch (const std::exception &) {
                k.is_signed = false;
            }
        }
        return k;
    }
    // With no report in the record, one scan supplies both the report and the signature test,
    // though a signature state in the record still overrides the scan's.
    const PdfScanReport scanned = scan_pdf_file(info.file_path);
    k.report = scanned.page_details;
    k.is_signed = info.is_signed.value_or(scanned.is_signed);
    return k;
}

// Whether a compressed result is worth putting in place of its input.
bool improves(std::int64_t input_size, std::int64_t result_size, bool input_over)
{
    // A smaller result always counts. With input_over set, any result counts, even a larger one.
    return result_size < input_size || input_over || (input_size > MAX_20MB_BYTES && result_size <= MAX_20MB_BYTES);
}

}  // namespace size_run_detail
