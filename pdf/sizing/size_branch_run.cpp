/*
 * Makes a copy of a folder branch under target_root, compressing its PDFs where needed. run()
 * checks and creates the target, copies every non-PDF item first, then handles the PDFs in order.
 * Signed PDFs without stripping, and PDFs already within the job's limits, are copied unchanged.
 * The rest are compressed, and the result replaces the copy when it gains; stripped signed results
 * go under a free "_CanKyLai" name instead. Progress is weighted at one unit per non-PDF item and
 * ten per PDF, and pct() maps the weight to a percent.
 */
#include "pdf/sizing/size_run.h"

#include "base/diagnostics.h"
#include "base/name_text.h"
#include "pdf/output_paths.h"
#include "pdf/sizing/size_ratio.h"
#include "pdf/sizing/size_run_detail.h"

#include <QDir>

#include <algorithm>

using namespace size_run_detail;

namespace {

class BranchRun {
public:
    BranchRun(const BranchCompressJob &job, const CompressionEvents &events) : job_(job), events_(events) {}
    BranchRunOutcome run();

private:
    void copy_others();
    CompressionRowResult handle_pdf(int i, const CompressionFileInfo &info);
    CompressionRowResult compress_pdf(int i, const CompressionFileInfo &info, const Known &known,
                                      const QString &copy_path);
    // With m_ = 5 and n_ = 2 the total is 25. PDF i = 1 starts at b = 15 (60%) and ends at 25,
    // which shows as 99.9 because of the cap.
    double pct(double weight) const { return std::min(99.9, weight / total_weight_ * 100.0); }
    QString counter(int i) const { return QStringLiteral("(%1/%2)").arg(i + 1).arg(n_); }

    const BranchCompressJob &job_;
    const CompressionEvents &events_;
    CompressionRunSummary summary_;
    Totals totals_;
    int m_ = 0;
    int n_ = 0;
    double total_weight_ = 1;
    int copied_ = 0;
    int others_handled_ = 0;
};

BranchRunOutcome BranchRun::run()
{
    m_ = static_cast<int>(job_.non_pdf_items.size());
    n_ = static_cast<int>(job_.pdf_items.size());
    // Ten units per PDF against one per copied item; an empty job still gives a total of 1, so pct
    // never divides by zero.
    total_weight_ = std::max(1, m_ + 10 * n_);
    emit_progress(events_, 0.1, QStringLiteral("Khởi tạo thư mục đích _1MB..."), QString(),
                  QStringLiteral("Chuẩn bị tiến trình nén sao chép"));
    Outcome target = check_copy_target(job_.branch_folder, job_.target_root);
    // The target is checked, created when the check passes, and checked again once it exists.
    if (target && !QDir().mkpath(job_.target_root))
        target = Outcome::failure(ErrorCode::FileSystem, QStringLiteral("không tạo được '%1'").arg(job_.target_root));
    if (target)
        target = check_copy_target(job_.branch_folder, job_.target_root);
    if (!target)
        return Outcome::failure<BranchRunOutcome>(target.code, QStringLiteral("Không thể tạo thư mục đích: ") + target.error);

    summary_.kind = CompressionRunKind::branch;
    summary_.target_root = job_.target_root;
    summary_.branch_folder = job_.branch_folder;
    summary_.total_pdf = n_;
    summary_.total_non_pdf = m_;
    copy_others();
    int i = 0;
    for (; i < n_ && !cancelled(events_); ++i) {
        const CompressionFileInfo &info = job_.pdf_items[static_cast<std::size_t>(i)];
        CompressionRowResult result;
        try {
            result = handle_pdf(i, info);
        } catch (const std::exception &e) {
            // Unlike the batch run, failures are counted once below from each row's outcome,
            // whichever path produced the row.
            result = thrown_result(info, e);
        }
        result.row = i;
        if (result.outcome == CompressionOutcome::failed)
            ++summary_.failed_count;
        emit_result(events_, i, result);
        // Stats here pass success_count, not the number of PDFs handled.
        emit_stats(events_, copied_, summary_.success_count, n_, totals_.saved());
    }
    // A stop asked for during the last file left nothing undone: the run is complete.
    summary_.was_cancelled = others_handled_ < m_ || i < n_;
    if (!summary_.was_cancelled)
        emit_progress(events_, 100.0, QStringLiteral("Hoàn thành toàn bộ tiến trình nén sao chép!"), QString(),
                      QStringLiteral("Đã xử lý %1/%2 tệp PDF").arg(summary_.success_count).arg(n_));
    summary_.total_orig_success = totals_.orig;
    summary_.total_new_all = totals_.now;
    summary_.overall_ratio_str = size_change_text(totals_.orig, totals_.now);
    return {{}, summary_};
}

void BranchRun::copy_others()
{
    // others_handled_ grows only after an item has been fully handled, success or failure, so it
    // reaches m_ only when no stop came.
    for (int k = 0; k < m_; ++k, ++others_handled_) {
        if (cancelled(events_))
            return;
        const CompressionFileInfo &info = job_.non_pdf_items[static_cast<std::size_t>(k)];
        Result copied = make_folders_inside(job_.target_root, folder_of(info.rel_path));
        if (copied)
            copied = copy_replacing(info.file_path, job_.target_root + QLatin1Char('/') + info.rel_path);
        if (copied) {
            ++copied_;
        } else {
            ++summary_.failed_non_pdf_count;
            print_diagnostic(QStringLiteral("Lỗi sao chép tệp non-pdf %1: %2").arg(info.file_path, copied.error));
        }
        emit_progress(events_, pct(k + 1),
                      QStringLiteral("Đang sao chép tài liệu & ảnh thẻ kèm theo (%1/%2)").arg(k + 1).arg(m_),
                      info.rel_path, QStringLiteral("Dung lượng: ") + format_bytes(info.orig_size));
        emit_stats(events_, copied_, 0, n_, 0);
    }
}

// Row for a PDF copied unchanged: the ratio is 0.0%, and the page facts come from the checked
// report.
CompressionRowResult copied_result(CompressionOutcome outcome, const Known &known, std::int64_t size,
                                   CompressionStatus status)
{
    CompressionRowResult r;
    r.outcome = outcome;
    r.final_sz = size;
    r.ratio_str = QStringLiteral("0.0%");
    r.status = status;
    r.summary_str = known.report.summary_str;
    r.has_over_page = known.report.has_over_page;
    r.valid = known.report.valid;
    r.is_signed_skipped = outcome == CompressionOutcome::signed_skipped;
    return r;
}

CompressionRowResult BranchRun::handle_pdf(int i, const CompressionFileInfo &info)
{
    // b is the weight already used before this PDF: all m_ items plus ten for each earlier PDF.
    const double b = m_ + 10.0 * i;
    const QString copy_path = job_.target_root + QLatin1Char('/') + info.rel_path;
    // Made once; its error is reused by copy_unchanged and by the compress path below instead of
    // being retried.
    const Result folders = make_folders_inside(job_.target_root, folder_of(info.rel_path));
    emit_progress(events_, pct(b + 0.5), QStringLiteral("Đang kiểm tra PDF ") + counter(i), info.rel_path,
                  QStringLiteral("Dung lượng gốc: ") + format_bytes(info.orig_size));
    const Known known = known_of(info);
    const std::int64_t input_size = info.orig_size;

    // Copies the original to copy_path unless the folders failed, in which case that error is
    // returned. line is a format taking the file path and the error.
    const auto copy_unchanged = [&](const char *line) {
        Result copied = folders ? copy_replacing(info.file_path, copy_path) : folders;
        if (!copied)
            print_diagnostic(QString::fromUtf8(line).arg(info.file_path, copied.error));
        return copied;
    };

    // Signed files reach compression only when stripping is allowed. Otherwise they are copied and
    // counted as skipped, not as successes.
    if (known.is_signed && !job_.allow_signature_removal) {
        const Result copied = copy_unchanged("Lỗi sao chép file ký số %1: %2");
        if (!copied)
            return failed_result(known.report, input_size, copied, CompressionStatus::not_copied);
        ++summary_.skipped_signed_count;
        emit_progress(events_, pct(b + 10), QStringLiteral("Đã giữ nguyên file ký số ") + counter(i), info.rel_path,
                      QStringLiteral("Không thay đổi con dấu điện tử"));
        return copied_result(CompressionOutcome::signed_skipped, known, input_size, CompressionStatus::signed_copied);
    }
    // Signed files are excluded here, so any signed file past the first check is compressed. A
    // report that is not valid also goes to compression.
    const bool nothing_to_do = !known.is_signed && !job_.compress_under_20mb &&
                               !(job_.enforce_20mb && input_size > MAX_20MB_BYTES) &&
                               !(job_.enforce_500kb && known.report.has_over_page);
    if (nothing_to_do && known.report.valid) {
        const Result copied = copy_unchanged("Lỗi sao chép file đạt chuẩn %1: %2");
        if (!copied)
            return failed_result(known.report, input_size, copied, CompressionStatus::not_copied);
        ++summary_.success_count;
        totals_.orig += input_size;
        totals_.now += input_size;
        emit_progress(events_, pct(b + 10), QStringLiteral("Đã sao chép file đạt chuẩn ") + counter(i),
                      info.rel_path, QStringLiteral("Đạt chuẩn CSDL 4.0 (%1)").arg(format_bytes(input_size)));
        return copied_result(CompressionOutcome::kept_ok, known, input_size, CompressionStatus::copied);
    }
    // Only checked now, since the two copy paths above already handled a folder error through
    // copy_unchanged.
    if (!folders) {
        print_diagnostic(QStringLiteral("Lỗi sao chép gốc %1: %2").arg(info.file_path, folders.error));
        return failed_result(known.report, input_size, folders, CompressionStatus::not_copied);
    }
    return compress_pdf(i, info, known, copy_path);
}

// Tries the plain "_CanKyLai" name, then numbered ones from "_CanKyLai_001". Serials are padded to
// three digits, so 7 gives 007 and 1234 stays 1234. It loops until a name is free.
QString free_resign_name(const QString &copy_path)
{
    const QString plain = with_suffix(copy_path, QStringLiteral("_CanKyLai"));
    if (!fsafe::entry_exists(plain))
        return plain;
    for (int serial = 1;; ++serial) {
        const QString numbered =
            with_suffix(copy_path, QStringLiteral("_CanKyLai_%1").arg(serial, 3, 10, QLatin1Char('0')));
        if (!fsafe::entry_exists(numbered))
            return numbered;
    }
}

// Places a stripped signed result under a free "_CanKyLai" name, never replacing a file.
Result place_resigned(fsafe::TempFile &temp, const QString &copy_path, QString &target)
{
    Result placed;
    // A failed commit is retried with a new name only when the chosen name now exists. Any other
    // failure, or 20 clashes, returns the last result.
    for (int attempt = 0; attempt < 20; ++attempt) {
        target = free_resign_name(copy_path);
        placed = commit(temp, target, false);
        if (placed || !fsafe::entry_exists(target))
            return placed;
    }
    return placed;
}

CompressionRowResult BranchRun::compress_pdf(int i, const CompressionFileInfo &info, const Known &known,
                                             const QString &copy_path)
{
    const double b = m_ + 10.0 * i;
    const std::int64_t input_size = info.orig_size;
    const bool over = known.report.has_over_page;
    fsafe::TempFile temp = result_temp(copy_path);
    const PageProgressCallback on_page = [&](int page, int pages) {
        // After a stop, no more page progress events are sent.
        if (cancelled(events_))
            return;
        // Pages fill from b + 1 to b + 9.5: page 2 of 4 gives b + 5.25, and a page count of zero
        // is read as 1.
        emit_progress(events_, pct(b + 1 + 8.5 * page / std::max(1, pages)),
                      QStringLiteral("Đang nén PDF ") + counter(i), info.rel_path,
                      QStringLiteral("Trang %1/%2 • Chuẩn CSDL 4.0 (≤1MB)").arg(page).arg(pages));
    };
    const bool strip = known.is_signed && job_.allow_signature_removal;
    const CompressResult r = compress_pdf_file(info.file_path, temp.path(), engine_options(job_, on_page, strip));
    // On engine failure the original is still copied into the branch. The row keeps the engine's
    // reason unless that copy also fails.
    if (!r.ok) {
        Outcome why = r;
        if (Result copied = copy_replacing(info.file_path, copy_path); !copied) {
            print_diagnostic(QStringLiteral("Lỗi sao chép gốc %1: %2").arg(info.file_path, copied.error));
            why = copied;
        }
        return failed_result(known.report, input_size, why);
    }

    QString target = copy_path;
    std::int64_t final_size = input_size;
    // Stripped signed results are placed whatever their size; an unsigned result replaces the copy
    // only when improves accepts it.
    if (known.is_signed || improves(input_size, size_of(temp.path()), over)) {
        const Result placed = known.is_signed ? place_resigned(temp, copy_path, target) : commit(temp, copy_path, true);
        if (!placed) {
            print_diagnostic(QStringLiteral("Lỗi ghi file nén %1: %2").arg(target, placed.error));
            return failed_result(known.report, input_size, placed, CompressionStatus::not_saved);
        }
        final_size = size_of(target);
    } else {
        // No gain: the temporary is dropped and the original is copied to copy_path.
        temp.remove();
        if (Result copied = copy_replacing(info.file_path, copy_path); !copied) {
            print_diagnostic(QStringLiteral("Lỗi sao chép gốc %1: %2").arg(info.file_path, copied.error));
            return failed_result(known.report, input_size, copied, CompressionStatus::not_copied);
        }
    }

    ++summary_.success_count;
    if (known.is_signed)
        ++summary_.unsigned_outputs_count;
    totals_.orig += input_size;
    totals_.now += final_size;
    // Details come from the file placed, which may be a numbered "_CanKyLai" name or the plain
    // copy.
    const PageDetails after = get_pdf_page_details(target);
    CompressionRowResult out;
    out.outcome = CompressionOutcome::compressed;
    out.final_sz = final_size;
    out.summary_str = after.summary_str;
    out.has_over_page = after.has_over_page;
    out.page_details = after;
    out.valid = after.valid;
    out.output_path = target;
    // Status follows the sizes. Smaller, or any over page in the source, counts as compressed;
    // equal counts as same size; larger counts as grew. A dropped unsigned result has final_size
    // equal to input_size, so it is same size unless the source had an over page.
    if (final_size < input_size || over) {
        out.status = known.is_signed ? CompressionStatus::compressed_resign : CompressionStatus::compressed;
        out.ratio_str = size_change_text(input_size, final_size);
    } else if (final_size == input_size) {
        out.status = known.is_signed ? CompressionStatus::same_size_resign : CompressionStatus::same_size;
        out.ratio_str = QStringLiteral("0.0%");
    } else {
        out.status = CompressionStatus::grew;
        out.ratio_str = size_change_text(input_size, final_size);
    }
    emit_progress(events_, pct(b + 10), QStringLiteral("Đã nén xong ") + counter(i), info.rel_path,
                  format_bytes(input_size) + QStringLiteral(" ➔ ") + format_bytes(final_size) + QStringLiteral(" (") +
                      out.ratio_str + QStringLiteral(")"));
    return out;
}

}  // namespace

BranchRunOutcome run_branch_copy_compression(const BranchCompressJob &job, const CompressionEvents &events)
{
    return BranchRun(job, events).run();
}
