#pragma once
// The size-reduction runs without threads of their own: a folder run (in
// place with undo backups, or new "_DaNen" / "_CanKyLai" files) and a branch
// run (the whole tree copied to its "_1MB" sibling, PDFs compressed on the
// way), and the branch target. The undo backups: pdf/sizing/size_backups.h.

#include "base/file_safety.h"
#include "base/run_control.h"
#include "pdf/sizing/size_records.h"
#include "pdf/sizing/size_engine.h"

#include <QString>

#include <cstdint>
#include <functional>
#include <optional>

// What a run reports as it goes; every member may be empty.
struct CompressionEvents {
    // (percent 0 ... 100, status, current file, detail)
    std::function<void(double, const QString &, const QString &, const QString &)> progress;
    // (index into the run's PDF list, result)
    std::function<void(int, const CompressionRowResult &)> file_completed;
    // (other files copied, PDFs done, PDFs in all, bytes saved so far)
    std::function<void(int, int, int, std::int64_t)> stats;
    // Its cancel is looked at between files (and by the branch run's page callback).
    const RunControl *control = nullptr;
};

struct BatchCompressJob {
    QString folder;
    QString out_folder;
    CompressionFileList files;
    bool is_overwrite = true;
    CompressionLevel selected_level = 2;
    bool compress_under_20mb = false;
    bool enforce_500kb = true;
    bool allow_signature_removal = false;
    bool enforce_20mb = true;
    QString backup_folder;          // empty: backup_folder_path()
};

// Compresses the job's files one by one. A file whose undo backup cannot be
// made, whose result cannot be written, or whose handling throws, fails alone
// and keeps its source as it was.
CompressionRunSummary run_batch_compression(const BatchCompressJob &job, const CompressionEvents &events);

struct BranchCompressJob {
    QString branch_folder;
    QString target_root;
    CompressionFileList pdf_items;
    CompressionFileList non_pdf_items;
    CompressionLevel selected_level = 2;
    bool compress_under_20mb = true;
    bool enforce_500kb = true;
    bool allow_signature_removal = false;
    bool enforce_20mb = true;
};

// The run's summary, or why the target folder could not be made (no summary).
struct [[nodiscard]] BranchRunOutcome : Outcome {
    std::optional<CompressionRunSummary> summary;
};

// Copies the tree into target_root, every other file first, then every PDF,
// compressing those that need it. The source tree is never written; a copy
// that fails is a failure, never a kept or compressed file.
BranchRunOutcome run_branch_copy_compression(const BranchCompressJob &job, const CompressionEvents &events);

// The "_1MB" sibling of a branch folder, from its canonical path; a target
// that is the branch itself, lies inside it, is the file system root or a
// link is refused with a message.
struct [[nodiscard]] BranchTarget : Outcome {
    QString target;   // set when ok
};
BranchTarget derive_branch_target(const QString &branch_path);
// The copy folder as the save hint names it: the name of derive_branch_target's
// folder, or its whole path where that does not stand beside the typed folder
// (the path went through a link); empty where the branch is refused.
QString shown_branch_target(const QString &branch_path);
// Whether target can take the copy of the branch; refused (with why) when it
// is the branch itself, inside it, the root (ErrorCode::BadInput), a link or
// not a folder (ErrorCode::NotAFile).
Outcome check_copy_target(const QString &branch_path, const QString &target);
