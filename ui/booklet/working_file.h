#pragma once
// A private working file (owner-only access), created exclusively through
// fsafe::TempFile and removed when the object goes.

#include "base/file_safety.h"

#include <QString>

#include <memory>

class WorkingFile;

// A working file made, or why not (its kind and what failed).
struct [[nodiscard]] WorkingFileMade : Outcome {
    std::unique_ptr<WorkingFile> file;   // set when ok
};

class WorkingFile {
public:
    // In folder, named as every temporary is (base/temp_names.h), ending in
    // ".pdf": a run after a crash removes it.
    static WorkingFileMade in_folder(const QString &folder);
    // The build file of a save over target: a temporary in target's own folder
    // (base/temp_names.h).
    static WorkingFileMade beside(const QString &target);

    WorkingFile(const WorkingFile &) = delete;
    WorkingFile &operator=(const WorkingFile &) = delete;

    const QString &path() const { return temp_.path(); }

private:
    explicit WorkingFile(fsafe::TempFile temp) : temp_(std::move(temp)) {}
    static WorkingFileMade made(fsafe::TempFile temp);

    fsafe::TempFile temp_;
};

// Puts the finished build file in place of source by an atomic rename, keeping
// the source's permissions. A source that is a link is refused and left as it is.
fsafe::Result replace_source(const QString &build, const QString &source);
