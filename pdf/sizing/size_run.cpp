/*
 * Carries out the two compression runs and the file moves they need. A folder run goes through the
 * listed PDFs: it keeps those that already meet the rules and skips signed ones unless signature
 * removal is allowed. For the rest, it has the engine write into a temporary, which is then moved
 * over the source after an undo backup, or moved to a suffixed name under the output folder. A
 * branch run first copies every non-PDF item into the target tree, then copies each PDF unchanged
 * or compresses it into a temporary beside its copy path. Both runs report through the
 * CompressionEvents callbacks and add up successful sizes in Totals before filling a
 * CompressionRunSummary. Branch target checks and the undo backup make and restore functions
 * follow.
 */
#include "pdf/sizing/size_run.h"

#include "base/diagnostics.h"
#include "base/name_text.h"
#include "base/native_names.h"
#include "base/temp_names.h"
#include "pdf/sizing/size_scan.h"
#include "pdf/sizing/size_texts.h"
#include "pdf/output_paths.h"

#include <QDir>
#include <QFileInfo>

#include <algorithm>
#include <cerrno>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using fsafe::Result;

// The int overload turns an errno value into a failed Result with the platform's text. The QString
// overload keeps the given text.
Result failure(int err) { return {false, fsafe::error_text(err)}; }
Result failure(const QString &text) { return {false, text}; }

QByteArray enc(const QString &path) { return native::encode(path); }

QString pid_text() { return QString::number(::getpid()); }

// stat follows links. A path that cannot be stat'ed counts as size 0.
std::int64_t size_of(const QString &path)
{
    struct stat st;
    return ::stat(enc(path).constData(), &st) == 0 ? static_cast<std::int64_t>(st.st_size) : 0;
}

// folder_of clamps a missing slash (-1) to 0, so "c.pdf" gives "" and "a/b/c.pdf" gives "a/b".
// name_of returns the whole path when there is no slash.
QString folder_of(const QString &path) { return path.left(std::max<qsizetype>(0, path.lastIndexOf(QLatin1Char('/')))); }
QString name_of(const QString &path) { return path.mid(path.lastIndexOf(QLatin1Char('/')) + 1); }

// Copies the regular file src into the open temporary out with src's times,
// its mode set to mode.
Result copy_into(const QString &src, const fsafe::TempFile &out, mode_t mode)
{
    // O_NOFOLLOW makes a link at src fail to open instead of being read through.
    const int in = ::open(enc(src).constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (in < 0)
        return failure(errno);
    // finish closes the input on every exit after a successful open. The output descriptor stays
    // owned by the TempFile.
    auto finish = [&](int err) {
        ::close(in);
        return err == 0 ? Result{} : failure(err);
    };
    struct stat st;
    if (::fstat(in, &st) != 0)
        return finish(errno);
    if (!S_ISREG(st.st_mode))
        return finish(EINVAL);
    // The mode is set before any data is written, so the committed file carries exactly that mode.
    if (::fchmod(out.fd(), mode) != 0)
        return finish(errno);
    char buffer[1 << 16];
    for (;;) {
        const ssize_t n = ::read(in, buffer, sizeof buffer);
        if (n == 0)
            break;
        if (n < 0) {
            // An interrupted read is retried. A return of 0 is end of file.
            if (errno == EINTR)
                continue;
            return finish(errno);
        }
        // write may take fewer bytes than asked for, so the loop keeps writing until all n bytes
        // of this chunk are out.
        for (ssize_t done = 0; done < n;) {
            const ssize_t w = ::write(out.fd(), buffer + done, static_cast<size_t>(n - done));
            if (w < 0) {
                if (errno == EINTR)
                    continue;
                return finish(errno);
            }
            done += w;
        }
    }
    // The copy takes the source's access and modification times from the fstat done at open.
    const struct timespec times[2] = {st.st_atim, st.st_mtim};
    ::futimens(out.fd(), times);
    return finish(0);
}

// A temporary's failure as a result: the platform's text.
Result failure(const EngineError &e) { return failure(e.why()); }

// Moves a finished temporary onto target (fsafe::commit_file); it stays for
// its owner to remove when that fails.
Result commit(fsafe::TempFile &temp, const QString &target, bool replace)
{
    try {
        // TempFile::commit reports failure by throwing EngineError, which becomes a failed Result
        // here.
        temp.commit(target, replace);
        return {};
    } catch (const EngineError &e) {
        return failure(e);
    }
}

mode_t permissions_of(const QString &path)
{
    struct stat st;
    // The mask keeps the setuid, setgid and sticky bits along with the rwx bits. A path that
    // cannot be stat'ed gets 0644.
    return ::stat(enc(path).constData(), &st) == 0 ? (st.st_mode & 07777) : 0644;
}

bool is_link(const QString &path)
{
    struct stat st;
    // lstat examines the link itself rather than what it points to.
    return ::lstat(enc(path).constData(), &st) == 0 && S_ISLNK(st.st_mode);
}

// Puts a link to where the link src points at target, replacing what is there.
Result copy_link_replacing(const QString &src, const QString &target)
{
    QByteArray raw(4096, '\0');
    // readlink writes no terminating NUL, so the buffer is cut to the n bytes it returned.
    const ssize_t n = ::readlink(enc(src).constData(), raw.data(), static_cast<size_t>(raw.size()));
    if (n < 0)
        return failure(errno);
    raw.truncate(n);
    const QString folder = folder_of(target);
    tempnames::remove_stale(folder);
    // Each attempt takes a fresh held name. A name already in use (EEXIST) moves on to the next
    // one, and 100 collisions end in an EEXIST failure.
    for (int attempt = 0; attempt < 100; ++attempt) {
        const tempnames::HeldName held({});
        const QByteArray temp = enc(folder + QLatin1Char('/') + held.name());
        if (::symlink(raw.constData(), temp.constData()) != 0) {
            if (errno == EEXIST)
                continue;
            return failure(errno);
        }
        // rename replaces target in one step. If it fails, the temporary link is unlinked so
        // nothing is left beside target.
        if (::rename(temp.constData(), enc(target).constData()) != 0) {
            const int err = errno;
            ::unlink(temp.constData());
            return failure(err);
        }
        return {};
    }
    return failure(EEXIST);
}

// Puts a copy of src (a regular file, or a link copied as a link) at target,
// replacing what is there, through a temporary beside it.
Result copy_replacing(const QString &src, const QString &target)
{
    // Links are handled first because copy_into opens with O_NOFOLLOW and would refuse them.
    if (is_link(src))
        return copy_link_replacing(src, target);
    try {
        fsafe::TempFile copy = fsafe::TempFile::beside(target);
        // The temporary keeps the source's permission bits. It is committed with replace set, so
        // an existing target is overwritten.
        if (Result copied = copy_into(src, copy, permissions_of(src)); !copied)
            return copied;
        return commit(copy, target, true);
    } catch (const EngineError &e) {
        return failure(e);
    }
}

// Creates the folders of rel_dir under root, one by one; an existing part
// must be a real folder (a link is never followed).
Result make_folders_inside(const QString &root, const QString &rel_dir)
{
    QString path = root;
    // Empty parts are skipped, so doubled or leading slashes add nothing. Each existing part is
    // checked with lstat, so a link in the path fails as "not a folder".
    for (const QString &part : rel_dir.split(QLatin1Char('/'), Qt::SkipEmptyParts)) {
        path += QLatin1Char('/') + part;
        struct stat st;
        if (::lstat(enc(path).constData(), &st) == 0) {
            if (!S_ISDIR(st.st_mode))
                return failure(QStringLiteral("'%1' không phải là thư mục").arg(path));
            continue;
        }
        // EEXIST is tolerated in case the folder appears between the lstat and the mkdir. The 0777
        // mode is still narrowed by the umask.
        if (::mkdir(enc(path).constData(), 0777) != 0 && errno != EEXIST)
            return failure(errno);
    }
    return {};
}

QString with_suffix(const QString &path, const QString &suffix)
{
    // The suffix goes between the base and the extension as split_ext divides the name. For
    // instance, a base "report" and extension ".pdf" with "_DaNen" give "report_DaNen.pdf", kept
    // in the same folder.
    const auto [base, ext] = split_ext(name_of(path));
    const QString folder = folder_of(path);
    return (folder.isEmpty() ? QString() : folder + QLatin1Char('/')) + base + suffix + ext;
}

QString system_temp_folder()
{
    // A non-empty TEMP environment variable wins. Otherwise Qt's temporary path is used.
    const QString temp = qEnvironmentVariable("TEMP");
    return temp.isEmpty() ? QDir::tempPath() : temp;
}

// Where the engine writes a run's result for target before it is put in place:
// a temporary beside target, created exclusively and closed, for the engine to replace.
fsafe::TempFile result_temp(const QString &target)
{
    fsafe::TempFile temp = fsafe::TempFile::beside(target);
    // The temporary is closed so the engine can open the path itself. The TempFile still owns the
    // path and is what commits or removes it.
    temp.close();
    return temp;
}

// The result of a failed PDF: the input's summary, its size, no change.
CompressionRowResult failed_result(const PageDetails &report, std::int64_t input_size, const QString &error,
                                   const QString &status = status_text::FAILED)
{
    // final_sz is the input size and ratio_str is "-", so a failed file shows no change. The
    // status defaults to FAILED, and callers pass NO_BACKUP, NOT_SAVED, NOT_COPIED or FILE_ERROR.
    CompressionRowResult r;
    r.outcome = CompressionOutcome::failed;
    r.summary_str = report.summary_str;
    r.has_over_page = report.has_over_page;
    r.valid = false;
    r.final_sz = input_size;
    r.ratio_str = QStringLiteral("-");
    r.st_str = status;
    r.st_color = status_color::RED;
    r.error = error;
    return r;
}

// A file whose handling threw: logged, and failed with the error's text.
CompressionRowResult thrown_result(const CompressionFileInfo &info, const std::exception &e)
{
    const QString error = EngineError::text_of(e);
    print_diagnostic(QStringLiteral("Lỗi nén %1: %2").arg(info.file_path, error));
    // page_details can be absent when no scan ran, and then a default report is used.
    return failed_result(info.page_details.value_or(PageDetails{}), info.orig_size, error, status_text::FILE_ERROR);
}

// Without a control object, a run is never cancelled.
bool cancelled(const CompressionEvents &events) { return events.control && events.control->cancelled(); }

void emit_progress(const CompressionEvents &events, double pct, const QString &status, const QString &file,
                   const QString &detail)
{
    if (events.progress)
        events.progress(pct, status, native::shown(file), detail);
}

void emit_stats(const CompressionEvents &events, int copied, int done, int total, std::int64_t saved)
{
    // Savings are clamped at zero, so results that grew show as nothing saved rather than a
    // negative number.
    if (events.stats)
        events.stats(copied, done, total, std::max<std::int64_t>(0, saved));
}

void emit_result(const CompressionEvents &events, int index, const CompressionRowResult &result)
{
    if (events.file_completed)
        events.file_completed(index, result);
}

struct Totals {
    // Only files counted as successes are added. saved() goes negative when those results are
    // larger in total.
    std::int64_t orig = 0;
    std::int64_t now = 0;
    std::int64_t saved() const { return orig - now; }
};

// The report and signature flag a run works with: the scan's, or measured now.
struct Known {
    PageDetails report;
    bool is_signed = false;
};

// The scan's report is used when present. Its signature flag comes from info if set; otherwise it
// is measured only for a valid report, with any error read as unsigned. With no report, the file
// is scanned now, but an is_signed already in info overrides the scan's flag.
Known known_of(const CompressionFileInfo &info)
{
    Known k;
    if (info.page_details) {
        k.report = *info.page_details;
        if (info.is_signed) {
            k.is_signed = *info.is_signed;
        } else if (k.report.valid) {
            try {
                k.is_signed = _has_signature_field(info.file_path);
            } catch (const std::exception &) {
                k.is_signed = false;
            }
        }
        return k;
    }
    const PdfScanReport scanned = scan_pdf_file(info.file_path);
    k.report = scanned.page_details;
    k.is_signed = info.is_signed.value_or(scanned.is_signed);
    return k;
}

// The engine's options for one file of a run (folder or branch job): the
// run's rules, its own output name.
template <typename Job>
CompressOptions engine_options(const Job &job, const PageProgressCallback &on_page, bool strip_signatures)
{
    // ensure_unique is off because the runs choose free output names themselves, in write_new_file
    // and place_resigned.
    return {.compression_level = job.selected_level,
            .compress_under_20mb = job.compress_under_20mb,
            .enforce_500kb_per_page = job.enforce_500kb,
            .progress_callback = on_page,
            .ensure_unique = false,
            .strip_signatures = strip_signatures,
            .enforce_20mb = job.enforce_20mb};
}

// Whether a compressed result is worth putting in place of its input.
bool improves(std::int64_t input_size, std::int64_t result_size, bool input_over)
{
    // A result is kept when it is smaller, when the input had a page over the per-page limit, or
    // when it brings an input above MAX_20MB_BYTES down to within it. An input of 900 KB with an
    // over-limit page and a result of 950 KB gives true. Equal sizes with no over-limit page and
    // no 20 MB crossing give false.
    return result_size < input_size || input_over || (input_size > MAX_20MB_BYTES && result_size <= MAX_20MB_BYTES);
}

// ---- folder run ----

class BatchRun {
public:
    // job_ and events_ are held by reference, so both must outlive run(). run_batch_compression
    // keeps them alive by running a temporary BatchRun inside the call.
    BatchRun(const BatchCompressJob &job, const CompressionEvents &events) : job_(job), events_(events)
    {
        // An empty backup_folder falls back to the shared folder from backup_folder_path().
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
    // n_ is set by run() before any compress_one call, which divides by it only when it is above
    // zero.
    int n_ = 0;
};

CompressionRunSummary BatchRun::run()
{
    n_ = static_cast<int>(job_.files.size());
    summary_.target_root = job_.out_folder;
    summary_.total_pdf = n_;
    // An empty list returns at once, with no progress or stats events.
    if (n_ == 0) {
        summary_.overall_ratio_str = QStringLiteral("0.0%");
        summary_.finish_title = QStringLiteral("Không có tệp nào để nén.");
        return summary_;
    }
    emit_progress(events_, 0.1, QStringLiteral("Bắt đầu nén..."), QString(), QStringLiteral("%1 tệp PDF").arg(n_));
    int i = 0;
    for (; i < n_; ++i) {
        // Cancellation is checked only between files, so a file already started always finishes.
        if (cancelled(events_))
            break;
        const CompressionFileInfo &info = job_.files[static_cast<std::size_t>(i)];
        CompressionRowResult result;
        try {
            // Only exceptions are counted as failures here. compress_one's own failure returns
            // increment failed_count themselves.
            result = compress_one(i, info);
        } catch (const std::exception &e) {
            ++summary_.failed_count;
            result = thrown_result(info, e);
        }
        emit_result(events_, i, result);
        // The folder run copies nothing, so the copied count is always 0. The done count is the
        // number of files handled so far.
        emit_stats(events_, 0, i + 1, n_, totals_.saved());
    }
    summary_.total_orig_success = totals_.orig;
    summary_.total_new_all = totals_.now;
    summary_.overall_ratio_str = size_change_text(totals_.orig, totals_.now);
    // A stop asked for during the last file left nothing undone: the run is complete.
    summary_.was_cancelled = i < n_;
    summary_.finish_title = QStringLiteral("🎉 ĐÃ NÉN XONG!");
    return summary_;
}

CompressionRowResult BatchRun::compress_one(int i, const CompressionFileInfo &info)
{
    const QString source = info.file_path;
    // Without a relative path, the output goes straight into out_folder under the source's name.
    const QString rel = info.rel_path.isEmpty() ? name_of(source) : info.rel_path;
    const QString name = name_of(source);
    std::int64_t input_size = info.orig_size;
    const Known known = known_of(info);
    const bool over = known.report.has_over_page;
    // File i takes the span [base, base + step] of 0 to 100. With 4 files, i = 1 covers 25 to 50.
    const double base = static_cast<double>(i) / n_ * 100.0;
    const double step = 100.0 / n_;
    const QString counter = QStringLiteral("(%1/%2)").arg(i + 1).arg(n_);

    // Setting compress_under_20mb sends every file to the engine. Otherwise a file with a valid
    // report that already meets each enabled rule is kept untouched. Kept files go to kept_count
    // only and are not added to the totals.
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
        r.st_str = status_text::BATCH_KEPT;
        r.st_color = status_color::GREEN;
        return r;
    }
    // Signed files skipped here are left untouched and are not added to the totals.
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
        r.st_str = status_text::BATCH_SIGNED;
        r.st_color = status_color::AMBER;
        return r;
    }

    // A signed file is never overwritten, even when overwriting is on. Its stripped result always
    // goes to a new "_CanKyLai" file, leaving the signed source in place.
    const bool in_place = job_.is_overwrite && !known.is_signed;
    QString target_name;   // the new file's wanted name (not in place)
    if (!in_place) {
        const QString wanted = with_suffix(job_.out_folder + QLatin1Char('/') + rel,
                                           known.is_signed ? QStringLiteral("_CanKyLai") : QStringLiteral("_DaNen"));
        // The output's folders are made under out_folder before the engine runs. If that fails,
        // the file fails as NOT_SAVED without being compressed.
        if (Result made = make_folders_inside(job_.out_folder, folder_of(rel)); !made) {
            print_diagnostic(QStringLiteral("Lỗi tạo thư mục cho %1: %2").arg(wanted, made.error));
            ++summary_.failed_count;
            return failed_result(known.report, input_size, made.error, status_text::NOT_SAVED);
        }
        target_name = wanted;
    }
    // The temporary sits beside the file it will become, so the later commit moves it within one
    // folder.
    fsafe::TempFile temp = result_temp(in_place ? source : target_name);

    emit_progress(events_, base, QStringLiteral("Đang nén tệp ") + counter, name,
                  QStringLiteral("Dung lượng gốc: ") + format_bytes(input_size));
    // Page p of P maps into this file's span, capped at 99.9 so 100 is never shown mid-run. A page
    // count of 0 emits nothing.
    const PageProgressCallback on_page = [&](int page, int pages) {
        if (pages > 0)
            emit_progress(events_, std::min(99.9, base + static_cast<double>(page) / pages * step),
                          QStringLiteral("Đang nén tệp ") + counter, name,
                          QStringLiteral("Đang xử lý trang %1/%2").arg(page).arg(pages));
    };
    const bool strip = known.is_signed && job_.allow_signature_removal;
    const CompressResult r = compress_pdf_file(source, temp.path(), engine_options(job_, on_page, strip));
    // The engine's measured input size replaces the listed one when it is positive.
    if (r.orig_size > 0)
        input_size = r.orig_size;

    CompressionRowResult out;
    QString written;
    // written stays empty on every failure. An engine failure leaves r.error in out.error, and the
    // write helpers replace out with a failed result that carries its status.
    if (r.ok) {
        if (in_place)
            write_in_place(i, source, temp, input_size, over, out, written);
        else
            write_new_file(temp, target_name, out, written);
    } else {
        out.error = r.error;
    }
    if (written.isEmpty()) {
        ++summary_.failed_count;
        // A status set by a write helper, such as NO_BACKUP or NOT_SAVED, is kept. A plain engine
        // failure gets FAILED.
        return failed_result(known.report, input_size, out.error,
                             out.st_str.isEmpty() ? status_text::FAILED : out.st_str);
    }

    ++summary_.success_count;
    if (known.is_signed)
        ++summary_.unsigned_outputs_count;
    // A dropped result leaves final_sz equal to the input size. It still counts as a success and
    // reads "0.0%" through file_change_text.
    const std::int64_t final_size = out.final_sz;
    totals_.orig += input_size;
    totals_.now += final_size;
    // The row's report is measured again from the written file, not taken from the engine.
    const PageDetails after = get_pdf_page_details(written);
    out.outcome = CompressionOutcome::compressed;
    out.ok = true;
    out.summary_str = after.summary_str;
    out.has_over_page = after.has_over_page;
    out.valid = after.valid;
    out.page_details = after;
    out.ratio_str = file_change_text(input_size, final_size);
    out.st_str = known.is_signed ? status_text::COMPRESSED_RESIGN : status_text::COMPRESSED;
    out.st_color = status_color::GREEN;
    out.output_path = written;
    return out;
}

// Puts the result over the source after an undo backup; without a backup the
// source is never replaced. A result that gains nothing is dropped.
void BatchRun::write_in_place(int i, const QString &source, fsafe::TempFile &temp, std::int64_t input_size,
                              bool over, CompressionRowResult &out, QString &written)
{
    const std::int64_t result_size = size_of(temp.path());
    // A result that gains nothing is removed, and the source stays as it was. written is still
    // set, so the file counts as done with an unchanged size.
    if (!improves(input_size, result_size, over)) {
        temp.remove();
        out.final_sz = input_size;
        written = source;
        return;
    }
    // The backup is made before anything touches the source. Without it, the function returns and
    // the temporary stays with its TempFile owner.
    const BackupResult backup = make_undo_backup(source, backups_, i);
    if (!backup.result) {
        print_diagnostic(QStringLiteral("Lỗi tạo backup hoàn tác: ") + backup.result.error);
        out = failed_result({}, input_size, backup.result.error, status_text::NO_BACKUP);
        return;
    }
    if (Result placed = commit(temp, source, true); !placed) {
        print_diagnostic(QStringLiteral("Lỗi lưu đè: ") + placed.error);
        ::unlink(enc(backup.path).constData());
        out = failed_result({}, input_size, placed.error, status_text::NOT_SAVED);
        return;
    }
    out.final_sz = size_of(source);
    // The undo record carries row i and the size before compression.
    out.backup_item = UndoBackupItem{source, backup.path, i, input_size};
    written = source;
}

// Moves the result to the first free numbered form of its wanted name.
void BatchRun::write_new_file(fsafe::TempFile &temp, const QString &target_name, CompressionRowResult &out,
                              QString &written)
{
    Result placed;
    // The result is committed without replacing anything, under a numbered form from
    // ensure_unique_output_path. A failure is retried, up to 20 times, only when that name now
    // exists (taken meanwhile). Any other failure stops at once.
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
    print_diagnostic(QStringLiteral("Lỗi ghi file nén %1: %2").arg(target_name, placed.error));
    // compress_one only reads error and st_str from this result when it rebuilds the failed row,
    // so the size given here is not shown.
    out = failed_result({}, 0, placed.error, status_text::NOT_SAVED);
}

// ---- branch run ----

class BranchRun {
public:
    BranchRun(const BranchCompressJob &job, const CompressionEvents &events) : job_(job), events_(events) {}
    BranchRunOutcome run();

private:
    void copy_others();
    CompressionRowResult handle_pdf(int i, const CompressionFileInfo &info);
    CompressionRowResult compress_pdf(int i, const CompressionFileInfo &info, const Known &known,
                                      const QString &copy_path);
    // Each non-PDF item weighs 1 and each PDF weighs 10, capped at 99.9. With 5 non-PDF items and
    // 2 PDFs, the total is 25, and the second PDF starts at weight 15, which is 60%.
    double pct(double weight) const { return std::min(99.9, weight / total_weight_ * 100.0); }
    QString counter(int i) const { return QStringLiteral("(%1/%2)").arg(i + 1).arg(n_); }

    const BranchCompressJob &job_;
    const CompressionEvents &events_;
    CompressionRunSummary summary_;
    Totals totals_;
    int m_ = 0;
    int n_ = 0;
    // total_weight_ is kept at least 1, so pct never divides by zero.
    double total_weight_ = 1;
    int copied_ = 0;
    // others_handled_ counts non-PDF items finished, whether copied or failed. A value below m_
    // means copy_others stopped on a cancel.
    int others_handled_ = 0;
};

BranchRunOutcome BranchRun::run()
{
    m_ = static_cast<int>(job_.non_pdf_items.size());
    n_ = static_cast<int>(job_.pdf_items.size());
    total_weight_ = std::max(1, m_ + 10 * n_);
    emit_progress(events_, 0.1, QStringLiteral("Khởi tạo thư mục đích _1MB..."), QString(),
                  QStringLiteral("Chuẩn bị tiến trình nén sao chép"));
    // The target is checked before it is created and again after mkpath, when it exists and its
    // resolved path can be compared with the branch folder. On error no summary is returned.
    QString error = copy_target_error(job_.branch_folder, job_.target_root);
    if (error.isEmpty() && !QDir().mkpath(job_.target_root))
        error = QStringLiteral("không tạo được '%1'").arg(job_.target_root);
    if (error.isEmpty())
        error = copy_target_error(job_.branch_folder, job_.target_root);
    if (!error.isEmpty())
        return {std::nullopt, QStringLiteral("Không thể tạo thư mục đích: ") + error};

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
            result = thrown_result(info, e);
        }
        // The row is set here, so every result carries its index, including one built from an
        // exception.
        result.row = i;
        // Unlike the folder run, failures are counted here from the outcome, covering both
        // returned and thrown failures.
        if (result.outcome == CompressionOutcome::failed)
            ++summary_.failed_count;
        emit_result(events_, i, result);
        // The done count passed is success_count, not the number of PDFs handled.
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
    return {summary_, {}};
}

void BranchRun::copy_others()
{
    // others_handled_ advances after each finished item, but not when the loop returns on a
    // cancel.
    for (int k = 0; k < m_; ++k, ++others_handled_) {
        if (cancelled(events_))
            return;
        const CompressionFileInfo &info = job_.non_pdf_items[static_cast<std::size_t>(k)];
        // A failure to make the item's folders skips the copy and counts as a failed non-PDF item.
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

// Copied rows keep the input size with "0.0%" and set no page_details of their own.
CompressionRowResult copied_result(CompressionOutcome outcome, const Known &known, std::int64_t size,
                                   const QString &status, const QString &color)
{
    CompressionRowResult r;
    r.outcome = outcome;
    r.final_sz = size;
    r.ratio_str = QStringLiteral("0.0%");
    r.st_str = status;
    r.st_color = color;
    r.summary_str = known.report.summary_str;
    r.has_over_page = known.report.has_over_page;
    r.valid = known.report.valid;
    r.is_signed_skipped = outcome == CompressionOutcome::signed_skipped;
    return r;
}

CompressionRowResult BranchRun::handle_pdf(int i, const CompressionFileInfo &info)
{
    // b is this PDF's starting weight after the m_ non-PDF units. The PDF spans b to b + 10.
    const double b = m_ + 10.0 * i;
    const QString copy_path = job_.target_root + QLatin1Char('/') + info.rel_path;
    // The folders are made once, and their Result is reused: a copy attempted after they failed
    // reports the folder error.
    const Result folders = make_folders_inside(job_.target_root, folder_of(info.rel_path));
    emit_progress(events_, pct(b + 0.5), QStringLiteral("Đang kiểm tra PDF ") + counter(i), info.rel_path,
                  QStringLiteral("Dung lượng gốc: ") + format_bytes(info.orig_size));
    const Known known = known_of(info);
    const std::int64_t input_size = info.orig_size;

    const auto copy_unchanged = [&](const char *line) {
        Result copied = folders ? copy_replacing(info.file_path, copy_path) : folders;
        if (!copied)
            print_diagnostic(QString::fromUtf8(line).arg(info.file_path, copied.error));
        return copied;
    };

    // A signed file that may not be stripped is copied unchanged and counted as skipped. It is not
    // added to the totals.
    if (known.is_signed && !job_.allow_signature_removal) {
        const Result copied = copy_unchanged("Lỗi sao chép file ký số %1: %2");
        if (!copied)
            return failed_result(known.report, input_size, copied.error, status_text::NOT_COPIED);
        ++summary_.skipped_signed_count;
        emit_progress(events_, pct(b + 10), QStringLiteral("Đã giữ nguyên file ký số ") + counter(i), info.rel_path,
                      QStringLiteral("Không thay đổi con dấu điện tử"));
        return copied_result(CompressionOutcome::signed_skipped, known, input_size, status_text::BRANCH_SIGNED,
                             status_color::AMBER);
    }
    // A file is copied unchanged only when it is unsigned, compression is not forced, and every
    // enabled rule is already met. An invalid report always goes on to compression.
    const bool nothing_to_do = !known.is_signed && !job_.compress_under_20mb &&
                               !(job_.enforce_20mb && input_size > MAX_20MB_BYTES) &&
                               !(job_.enforce_500kb && known.report.has_over_page);
    if (nothing_to_do && known.report.valid) {
        const Result copied = copy_unchanged("Lỗi sao chép file đạt chuẩn %1: %2");
        if (!copied)
            return failed_result(known.report, input_size, copied.error, status_text::NOT_COPIED);
        // An unchanged copy counts as a success and adds its own size to both totals.
        ++summary_.success_count;
        totals_.orig += input_size;
        totals_.now += input_size;
        emit_progress(events_, pct(b + 10), QStringLiteral("Đã sao chép file đạt chuẩn ") + counter(i),
                      info.rel_path, QStringLiteral("Đạt chuẩn CSDL 4.0 (%1)").arg(format_bytes(input_size)));
        return copied_result(CompressionOutcome::kept_ok, known, input_size, status_text::BRANCH_KEPT,
                             status_color::COPIED);
    }
    if (!folders) {
        print_diagnostic(QStringLiteral("Lỗi sao chép gốc %1: %2").arg(info.file_path, folders.error));
        return failed_result(known.report, input_size, folders.error, status_text::NOT_COPIED);
    }
    return compress_pdf(i, info, known, copy_path);
}

// The plain "_CanKyLai" name is tried first, then "_CanKyLai_001", "_CanKyLai_002" and so on, with
// the serial zero-padded to three digits.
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
    // A commit is retried with a fresh name only when it failed and that name now exists. target
    // keeps the last name tried, for the caller's error text.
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
        if (cancelled(events_))
            return;
        emit_progress(events_, pct(b + 1 + 8.5 * page / std::max(1, pages)),
                      QStringLiteral("Đang nén PDF ") + counter(i), info.rel_path,
                      QStringLiteral("Trang %1/%2 • Chuẩn CSDL 4.0 (≤1MB)").arg(page).arg(pages));
    };
    const bool strip = known.is_signed && job_.allow_signature_removal;
    const CompressResult r = compress_pdf_file(info.file_path, temp.path(), engine_options(job_, on_page, strip));
    // When the engine fails, the original is still copied to copy_path so the branch tree has the
    // file, but the row fails either way. If the copy also fails, its error replaces the engine's.
    if (!r.ok) {
        QString error = r.error;
        if (Result copied = copy_replacing(info.file_path, copy_path); !copied) {
            print_diagnostic(QStringLiteral("Lỗi sao chép gốc %1: %2").arg(info.file_path, copied.error));
            error = copied.error;
        }
        return failed_result(known.report, input_size, error);
    }

    QString target = copy_path;
    std::int64_t final_size = input_size;
    // A stripped signed result is always placed, under a new name, so its copy path receives
    // nothing. An unsigned result goes over copy_path only if it improves; otherwise it is dropped
    // and the original is copied there instead.
    if (known.is_signed || improves(input_size, size_of(temp.path()), over)) {
        const Result placed = known.is_signed ? place_resigned(temp, copy_path, target) : commit(temp, copy_path, true);
        if (!placed) {
            print_diagnostic(QStringLiteral("Lỗi ghi file nén %1: %2").arg(target, placed.error));
            return failed_result(known.report, input_size, placed.error, status_text::NOT_SAVED);
        }
        final_size = size_of(target);
    } else {
        temp.remove();
        if (Result copied = copy_replacing(info.file_path, copy_path); !copied) {
            print_diagnostic(QStringLiteral("Lỗi sao chép gốc %1: %2").arg(info.file_path, copied.error));
            return failed_result(known.report, input_size, copied.error, status_text::NOT_COPIED);
        }
    }

    ++summary_.success_count;
    if (known.is_signed)
        ++summary_.unsigned_outputs_count;
    totals_.orig += input_size;
    totals_.now += final_size;
    const PageDetails after = get_pdf_page_details(target);
    CompressionRowResult out;
    out.outcome = CompressionOutcome::compressed;
    out.final_sz = final_size;
    out.summary_str = after.summary_str;
    out.has_over_page = after.has_over_page;
    out.page_details = after;
    out.valid = after.valid;
    out.output_path = target;
    // A smaller result, or one whose input had an over-limit page, is shown as compressed. An
    // equal size shows as "same size" (a signed file keeps its resign status). A larger one shows
    // as grown. A dropped unsigned result lands on the equal-size case, since final_size stays at
    // input_size.
    if (final_size < input_size || over) {
        out.st_str = known.is_signed ? status_text::COMPRESSED_RESIGN : status_text::COMPRESSED;
        out.st_color = status_color::GREEN;
        out.ratio_str = size_change_text(input_size, final_size);
    } else if (final_size == input_size) {
        out.st_str = known.is_signed ? status_text::COMPRESSED_RESIGN : status_text::BRANCH_SAME;
        out.st_color = status_color::BLUE;
        out.ratio_str = QStringLiteral("0.0%");
    } else {
        out.st_str = status_text::BRANCH_GREW;
        out.st_color = status_color::RED;
        out.ratio_str = size_change_text(input_size, final_size);
    }
    emit_progress(events_, pct(b + 10), QStringLiteral("Đã nén xong ") + counter(i), info.rel_path,
                  format_bytes(input_size) + QStringLiteral(" ➔ ") + format_bytes(final_size) + QStringLiteral(" (") +
                      out.ratio_str + QStringLiteral(")"));
    return out;
}

}  // namespace

CompressionRunSummary run_batch_compression(const BatchCompressJob &job, const CompressionEvents &events)
{
    return BatchRun(job, events).run();
}

BranchRunOutcome run_branch_copy_compression(const BranchCompressJob &job, const CompressionEvents &events)
{
    return BranchRun(job, events).run();
}

// ---- branch target ----

QString copy_target_error(const QString &branch_path, const QString &target)
{
    // canonicalFilePath resolves links and is empty for a path that does not exist, which this
    // check rejects.
    const QString source = QFileInfo(branch_path.trimmed()).canonicalFilePath();
    if (source.isEmpty() || !QFileInfo(source).isDir())
        return QStringLiteral("Vui lòng chọn thư mục Chi bộ hợp lệ.");
    if (source == QLatin1String("/"))
        return QStringLiteral("Không thể dùng thư mục gốc của hệ thống làm thư mục Chi bộ.");
    // The target's existing part, resolved; the rest is appended as written.
    QString resolved = QDir::cleanPath(QFileInfo(target).absoluteFilePath());
    struct stat st;
    // lstat looks at the target itself. A link or a non-folder is refused, and an existing folder
    // is canonicalised.
    if (::lstat(enc(resolved).constData(), &st) == 0) {
        if (S_ISLNK(st.st_mode))
            return QStringLiteral("Thư mục đích '%1' là một liên kết (link); hãy đổi tên hoặc xoá nó trước.")
                .arg(resolved);
        if (!S_ISDIR(st.st_mode))
            return QStringLiteral("'%1' đã có và không phải là thư mục.").arg(resolved);
        resolved = QFileInfo(resolved).canonicalFilePath();
    } else {
        // For a target that does not exist yet, its parent is canonicalised and the last name
        // appended, without doubling the slash under "/". An unresolvable parent leaves the
        // cleaned absolute path as it is.
        const QString parent = QFileInfo(folder_of(resolved)).canonicalFilePath();
        if (!parent.isEmpty())
            resolved = (parent == QLatin1String("/") ? QString() : parent) + QLatin1Char('/') + name_of(resolved);
    }
    if (resolved == QLatin1String("/"))
        return QStringLiteral("Không thể dùng thư mục gốc của hệ thống làm thư mục đích.");
    // The trailing '/' stops "/a/b_1MB" from counting as inside "/a/b".
    if (resolved == source || resolved.startsWith(source + QLatin1Char('/')))
        return QStringLiteral("Thư mục đích '%1' nằm trong thư mục Chi bộ.").arg(resolved);
    return {};
}

BranchTarget derive_branch_target(const QString &branch_path)
{
    const QString source = QFileInfo(branch_path.trimmed()).canonicalFilePath();
    // The target is a sibling of the branch folder, for example "/data/X" gives "/data/X_1MB".
    const QString target = source + QStringLiteral("_1MB");
    if (QString error = copy_target_error(branch_path, target); !error.isEmpty())
        return {{}, error};
    return {target, {}};
}

QString shown_branch_target(const QString &branch_path)
{
    const BranchTarget derived = derive_branch_target(branch_path);
    if (!derived.ok())
        return {};
    const QString typed = QDir::cleanPath(QFileInfo(branch_path.trimmed()).absoluteFilePath());
    const QString typed_parent = QFileInfo(folder_of(typed)).canonicalFilePath();
    // Only the folder name is shown when it sits beside the typed path's parent. Otherwise the
    // full target is shown.
    return typed_parent == folder_of(derived.target) ? name_of(derived.target) : derived.target;
}

// ---- undo backups ----

QString backup_folder_path() { return system_temp_folder() + QStringLiteral("/Velmoran_Backups"); }

Result prepare_backup_folder(const QString &folder)
{
    const QByteArray path = enc(folder);
    // An existing entry is accepted by mkdir, then checked with lstat. It must be a real folder
    // owned by the effective user, and its mode is tightened to 0700.
    if (::mkdir(path.constData(), 0700) != 0 && errno != EEXIST)
        return failure(errno);
    struct stat st;
    if (::lstat(path.constData(), &st) != 0)
        return failure(errno);
    if (S_ISLNK(st.st_mode) || !S_ISDIR(st.st_mode))
        return failure(QStringLiteral("'%1' không phải là thư mục riêng (là liên kết hoặc tệp)").arg(folder));
    if (st.st_uid != ::geteuid())
        return failure(QStringLiteral("thư mục '%1' thuộc về người dùng khác").arg(folder));
    if ((st.st_mode & 0777) != 0700 && ::chmod(path.constData(), 0700) != 0)
        return failure(errno);
    return {};
}

BackupResult make_undo_backup(const QString &source, const QString &folder, int index)
{
    if (Result ready = prepare_backup_folder(folder); !ready)
        return {ready, {}};
    try {
        // The backup's name carries the process id and the row index before the source's name.
        fsafe::TempFile backup = fsafe::TempFile::create_named(
            folder, QStringLiteral("%1_%2_").arg(pid_text()).arg(index) + name_of(source) + QStringLiteral(".bak"), 1);
        // The backup is written with mode 0600 and keeps the source's times.
        if (Result copied = copy_into(source, backup, 0600); !copied)
            return {copied, {}};
        backup.close();
        const QString path = backup.path();
        // Releasing hands the file over, so the TempFile no longer removes it. The path goes to
        // the undo record.
        backup.release();
        return {{}, path};
    } catch (const EngineError &e) {
        return {failure(e), {}};
    }
}

Result restore_backup(const UndoBackupItem &item)
{
    try {
        fsafe::TempFile temp = fsafe::TempFile::beside(item.original);
        // The backup is copied into a temporary beside the original with the original's current
        // permissions, then committed over it. The backup is deleted only after that succeeds, so
        // a failed restore leaves it for another try.
        if (Result copied = copy_into(item.backup, temp, permissions_of(item.original)); !copied)
            return copied;
        if (Result placed = commit(temp, item.original, true); !placed)
            return placed;
    } catch (const EngineError &e) {
        return failure(e);
    }
    ::unlink(enc(item.backup).constData());
    return {};
}
