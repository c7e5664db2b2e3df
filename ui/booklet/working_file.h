#pragma once
// A private working file: created exclusively under a unique name (owner-only
// access) and removed when the object goes.

#include "base/file_safety.h"

#include <QString>

#include <memory>

class QTemporaryFile;

class WorkingFile {
public:
    // In folder, named prefix + a unique part + ".pdf". Throws std::runtime_error.
    WorkingFile(const QString &folder, const QString &prefix);
    // A temporary beside target (base/temp_names.h). Throws EngineError.
    explicit WorkingFile(const QString &target);
    ~WorkingFile();
    WorkingFile(const WorkingFile &) = delete;
    WorkingFile &operator=(const WorkingFile &) = delete;

    QString path() const { return path_; }

private:
    std::unique_ptr<QTemporaryFile> file_;
    fsafe::TempFile temp_;
    QString path_;
};

// The build file of a save over source: a private temporary in the source's own folder.
std::unique_ptr<WorkingFile> make_overwrite_build(const QString &source);

// Puts the finished build file in place of source by an atomic rename, keeping
// the source's permissions. A source that is a link is refused and left as it is.
// Returns "" on success, else what failed.
QString replace_source(const QString &build, const QString &source);
