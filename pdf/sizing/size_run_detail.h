#pragma once
// What the size-reduction runs share: file steps that never follow links and
// write through temporaries, the results of files that fail, the run's events,
// and a file's report as the run knows it.

#include "base/engine_error.h"
#include "base/file_safety.h"
#include "pdf/sizing/size_run.h"

#include <QString>

#include <cstdint>
#include <exception>

#include <sys/types.h>

namespace size_run_detail {

using fsafe::Result;

// ---- files ----

Result failure(int err);
Result failure(ErrorCode code, const QString &text);
// A temporary's failure as a result: its kind and the platform's text.
Result failure(const EngineError &e);
QByteArray enc(const QString &path);
QString pid_text();
std::int64_t size_of(const QString &path);
QString folder_of(const QString &path);
QString name_of(const QString &path);
// Copies the regular file src into the open temporary out with src's times,
// its mode set to mode.
Result copy_into(const QString &src, const fsafe::TempFile &out, mode_t mode);
// Moves a finished temporary onto target (fsafe::commit_file); it stays for
// its owner to remove when that fails.
Result commit(fsafe::TempFile &temp, const QString &target, bool replace);
mode_t permissions_of(const QString &path);
bool is_link(const QString &path);
// Puts a copy of src (a regular file, or a link copied as a link) at target,
// replacing what is there, through a temporary beside it.
Result copy_replacing(const QString &src, const QString &target);
// Creates the folders of rel_dir under root, one by one; an existing part
// must be a real folder (a link is never followed).
Result make_folders_inside(const QString &root, const QString &rel_dir);
QString with_suffix(const QString &path, const QString &suffix);
QString system_temp_folder();
// Where the engine writes a run's result for target before it is put in place:
// a temporary beside target, created exclusively and closed, for the engine to replace.
fsafe::TempFile result_temp(const QString &target);

// ---- results and events ----

// The result of a failed PDF: the input's summary, its size, no change, and why.
CompressionRowResult failed_result(const PageDetails &report, std::int64_t input_size, const Outcome &why,
                                   CompressionStatus status = CompressionStatus::failed);
// A file whose handling threw: logged, and failed with the error's text.
CompressionRowResult thrown_result(const CompressionFileInfo &info, const std::exception &e);

bool cancelled(const CompressionEvents &events);
void emit_progress(const CompressionEvents &events, double pct, const QString &status, const QString &file,
                   const QString &detail);
void emit_stats(const CompressionEvents &events, int copied, int done, int total, std::int64_t saved);
void emit_result(const CompressionEvents &events, int index, const CompressionRowResult &result);

struct Totals {
    std::int64_t orig = 0;
    std::int64_t now = 0;
    std::int64_t saved() const { return orig - now; }
};

// The report and signature flag a run works with: the scan's, or measured now.
struct Known {
    PageDetails report;
    bool is_signed = false;
};
Known known_of(const CompressionFileInfo &info);

// The engine's options for one file of a run (folder or branch job): the
// run's rules, its own output name.
template <typename Job>
CompressOptions engine_options(const Job &job, const PageProgressCallback &on_page, bool strip_signatures)
{
    return {.compression_level = job.selected_level,
            .compress_under_20mb = job.compress_under_20mb,
            .enforce_500kb_per_page = job.enforce_500kb,
            .progress_callback = on_page,
            .ensure_unique = false,
            .strip_signatures = strip_signatures,
            .enforce_20mb = job.enforce_20mb};
}

// Whether a compressed result is worth putting in place of its input.
bool improves(std::int64_t input_size, std::int64_t result_size, bool input_over);

}  // namespace size_run_detail
