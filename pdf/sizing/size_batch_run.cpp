/*
 * Runs batch compression over a job's file list, one file at a time, in the order given. For each
 * file, compress_one keeps files that already meet the job's limits and skips signed ones unless
 * stripping is allowed. Otherwise it compresses into a temporary, which is then placed either over
 * the source after an undo backup, or under a free numbered name in the output folder. Counts go
 * to summary_, sizes to totals_, and progress, row results and stats go to the events after each
 * file.
 */
#include "pdf/sizing/size_run.h"

#include "base/diagnostics.h"
#include "base/name_text.h"
#include "pdf/output_paths.h"
#include "pdf/sizing/size_backups.h"
#include "pdf/sizing/size_ratio.h"
#include "pdf/sizing/size_run_detail.h"

#include <algorithm>

using namespace size_run_detail;

namespace {

class SizeBatchRun {
public:
    SizeBatchRun(const BatchCompressJob &job, const CompressionEvents &events) : job_(job), events_(events)
    {
        backups_ = job.backup_folder.isEmpty() ? backup_folder_path() : job.backup_folder;
    }

    CompressionRunSummary run();

private:
    CompressionRowResult compress_one(int i, const CompressionFileInfo &info);
    void write_in_place(int i, const QString &source, fsafe::TempFile &temp, std::int64_t input_size, bool over,
                        CompressionRowResult &out, QString &written);
    void write_new_file(fsafe::TempFile &temp, const QString &target_name, CompressionRowResult &out,
                        QString &written);

    const BatchCompressJob &job_;
    const CompressionEvents &events_;
    QString backups_;
    CompressionRunSummary summary_;
    Totals totals_;
    // Set by run() before compress_one divides by it; compress_one runs only when it is above
    // zero.
    int n_ = 0;
};

CompressionRunSummary SizeBatchRun::run()
{
    n_ = static_cast<int>(job_.files.size());
    summary_.target_root = job_.out_folder;
    summary_.total_pdf = n_;
    // An empty list returns at once with no events and a 0.0% ratio.
    if (n_ == 0) {
        summary_.overall_ratio_str = QStringLiteral("0.0%");
        return summary_;
    }
    emit_progress(events_, 0.1, QStringLiteral("Bắt đầu nén..."), QString(), QStringLiteral("%1 tệp PDF").arg(n_));
    int i = 0;
    for (; i < n_; ++i) {
        // Checked only between files, so a stop takes effect before the next file starts.
        if (cancelled(events_))
            break;
        const CompressionFileInfo &info = job_.files[static_cast<std::size_t>(i)];
        CompressionRowResult result;
        try {
            result = compress_one(i, info);
        } catch (const std::exception &e) {
            // Only thrown errors are counted here; compress_one counts its own failures.
            ++summary_.failed_count;
            result = thrown_result(info, e);
        }
        emit_result(events_, i, result);
        emit_stats(events_, 0, i + 1, n_, totals_.saved());
    }
    summary_.total_orig_success = totals_.orig;
    summary_.total_new_all = totals_.now;
    summary_.overall_ratio_str = size_change_text(totals_.orig, totals_.now);
    // A stop asked for during the last file left nothing undone: the run is complete.
    summary_.was_cancelled = i < n_;
    return summary_;
}

CompressionRowResult SizeBatchRun::compress_one(int i, const CompressionFileInfo &info)
{
    const QString source = info.file_path;
    const QString rel = info.rel_path.isEmpty() ? name_of(source) : info.rel_path;
    const QString name = name_of(source);
    std::int64_t input_size = info.orig_size;
    const Known known = known_of(info);
    const bool over = known.report.has_over_page;
    // Each file owns an equal share of 0-100: with n_ = 4, file i = 1 runs from 25 to 50.
    const double base = static_cast<double>(i) / n_ * 100.0;
    const double step = 100.0 / n_;
    const QString counter = QStringLiteral("(%1/%2)").arg(i + 1).arg(n_);

    // Checked before the signature, so a signed file that already meets the limits is kept, not
    // skipped. Setting compress_under_20mb makes every file fail this check.
    const bool compliant = known.report.valid && (!job_.enforce_20mb || input_size <= MAX_20MB_BYTES) &&
                           (!job_.enforce_500kb || !over) && !job_.compress_under_20mb;
    if (compliant) {
        ++summary_.kept_count;
        emit_progress(events_, base + step, QStringLiteral("Đã đạt sẵn ") + counter, name,
                      QStringLiteral("Không cần nén"));
        CompressionRowResult r;
        r.outcome = CompressionOutcome::kept_ok;
        r.summary_str = known.report.summary_str;
        r.valid = true;
        r.page_details = known.report;
        r.final_sz = input_size;
        r.ratio_str = QStringLiteral("0.0%");
        r.status = CompressionStatus::kept;
        return r;
    }
    if (known.is_signed && !job_.allow_signature_removal) {
        ++summary_.skipped_signed_count;
        emit_progress(events_, base + step, QStringLiteral("Bỏ qua file có chữ ký số: ") + name, name,
                      QStringLiteral("Cần dùng nút 'Gỡ chữ ký số & nén'"));
        CompressionRowResult r;
        r.outcome = CompressionOutcome::signed_skipped;
        r.is_signed_skipped = true;
        r.summary_str = known.report.summary_str;
        r.has_over_page = over;
        r.valid = known.report.valid;
        r.page_details = known.report;
        r.final_sz = input_size;
        r.ratio_str = QStringLiteral("-");
        r.status = CompressionStatus::signed_kept;
        return r;
    }

    // Signed files are never replaced in place. With stripping allowed, they go to the output
    // folder with the "_CanKyLai" suffix, even in overwrite mode.
    const bool in_place = job_.is_overwrite && !known.is_signed;
    QString target_name;   // the new file's wanted name (not in place)
    if (!in_place) {
        const QString wanted = with_suffix(job_.out_folder + QLatin1Char('/') + rel,
                                           known.is_signed ? QStringLiteral("_CanKyLai") : QStringLiteral("_DaNen"));
        if (Result made = make_folders_inside(job_.out_folder, folder_of(rel)); !made) {
            print_diagnostic(QStringLiteral("Lỗi tạo thư mục cho %1: %2").arg(wanted, made.error));
            ++summary_.failed_count;
            return failed_result(known.report, input_size, made, CompressionStatus::not_saved);
        }
        target_name = wanted;
    }
    // The temporary is made for the final destination: the source when in place, otherwise the
    // wanted name.
    fsafe::TempFile temp = result_temp(in_place ? source : target_name);

    emit_progress(events_, base, QStringLiteral("Đang nén tệp ") + counter, name,
                  QStringLiteral("Dung lượng gốc: ") + format_bytes(input_size));
    // Page progress stays within this file's share and below 99.9, and a page count of zero sends
    // nothing. For example, base 25, step 25 and page 2 of 4 give 37.5.
    const PageProgressCallback on_page = [&](int page, int pages) {
        if (pages > 0)
            emit_progress(events_, std::min(99.9, base + static_cast<double>(page) / pages * step),
                          QStringLiteral("Đang nén tệp ") + counter, name,
                          QStringLiteral("Đang xử lý trang %1/%2").arg(page).arg(pages));
    };
    const bool strip = known.is_signed && job_.allow_signature_removal;
    const CompressResult r = compress_pdf_file(source, temp.path(), engine_options(job_, on_page, strip));
    // The engine's measured size replaces the listed one when the engine reports a positive value.
    if (r.orig_size > 0)
        input_size = r.orig_size;

    CompressionRowResult out;
    QString written;
    if (r.ok) {
        if (in_place)
            write_in_place(i, source, temp, input_size, over, out, written);
        else
            write_new_file(temp, target_name, out, written);
    } else {
        // Only the Outcome part of the row is copied from the engine result.
        static_cast<Outcome &>(out) = r;
    }
    // An empty written means nothing was placed. A status already set by write_in_place or
    // write_new_file is kept; otherwise failed is used.
    if (written.isEmpty()) {
        ++summary_.failed_count;
        return failed_result(known.report, input_size, out,
                             out.status == CompressionStatus::none ? CompressionStatus::failed : out.status);
    }

    ++summary_.success_count;
    if (known.is_signed)
        ++summary_.unsigned_outputs_count;
    const std::int64_t final_size = out.final_sz;
    totals_.orig += input_size;
    totals_.now += final_size;
    // Details are read again from the file actually written; when a result was dropped in place,
    // that file is the unchanged source.
    const PageDetails after = get_pdf_page_details(written);
    out.outcome = CompressionOutcome::compressed;
    out.summary_str = after.summary_str;
    out.has_over_page = after.has_over_page;
    out.valid = after.valid;
    out.page_details = after;
    out.ratio_str = file_change_text(input_size, final_size);
    out.status = known.is_signed ? CompressionStatus::compressed_resign : CompressionStatus::compressed;
    out.output_path = written;
    return out;
}

// Puts the result over the source after an undo backup; without a backup the
// source is never replaced. A result that gains nothing is dropped.
void SizeBatchRun::write_in_place(int i, const QString &source, fsafe::TempFile &temp, std::int64_t input_size,
                              bool over, CompressionRowResult &out, QString &written)
{
    // A result that does not improve on the source is deleted, and the row reports the source's
    // own size while still counting as a success.
    const std::int64_t result_size = size_of(temp.path());
    if (!improves(input_size, result_size, over)) {
        temp.remove();
        out.final_sz = input_size;
        written = source;
        return;
    }
    const BackupResult backup = make_undo_backup(source, backups_);
    // If the backup fails, the temporary is not committed and the row gets no_backup.
    if (!backup.result) {
        print_diagnostic(QStringLiteral("Lỗi tạo backup hoàn tác: ") + backup.result.error);
        out = failed_result({}, input_size, backup.result, CompressionStatus::no_backup);
        return;
    }
    if (Result placed = commit(temp, source, true); !placed) {
        print_diagnostic(QStringLiteral("Lỗi lưu đè: ") + placed.error);
        // A failed commit removes the new backup, since the source it would undo was not changed.
        remove_backup(backup.path);
        out = failed_result({}, input_size, placed, CompressionStatus::not_saved);
        return;
    }
    out.final_sz = size_of(source);
    // The backup item carries the row index i and the size before compression.
    out.backup_item = UndoBackupItem{source, backup.path, i, input_size};
    written = source;
}

// Moves the result to the first free numbered form of its wanted name.
void SizeBatchRun::write_new_file(fsafe::TempFile &temp, const QString &target_name, CompressionRowResult &out,
                              QString &written)
{
    Result placed;
    // Up to 20 tries. Each asks ensure_unique_output_path for a free name. If the commit fails and
    // that name still does not exist, the failure is not a name clash and retrying stops. If the
    // name now exists, it was taken in between, and the next try picks a new one.
    for (int attempt = 0; attempt < 20; ++attempt) {
        const QString target = ensure_unique_output_path(target_name);
        placed = commit(temp, target, false);
        if (placed) {
            out.final_sz = size_of(target);
            written = target;
            return;
        }
        if (!fsafe::entry_exists(target))
            break;
    }
    // When the tries run out or a non-clash error occurs, the row fails with the last commit error
    // and size 0.
    print_diagnostic(QStringLiteral("Lỗi ghi file nén %1: %2").arg(target_name, placed.error));
    out = failed_result({}, 0, placed, CompressionStatus::not_saved);
}

}  // namespace

CompressionRunSummary run_batch_compression(const BatchCompressJob &job, const CompressionEvents &events)
{
    // The run object lives only for this call, within the lifetime of the job and events it refers
    // to.
    return SizeBatchRun(job, events).run();
}
