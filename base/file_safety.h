#pragma once
// File operations that never lose data: no-replace moves, atomic writes,
// temporaries that clean up after themselves.

#include "base/engine_error.h"
#include "base/outcome.h"

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <limits>
#include <string>
#include <utility>

namespace fsafe {

// ok, or the kind of failure with the platform's error text (or the refusal).
using Result = Outcome;

// Whether something bears this name; a link counts as itself, never followed.
bool entry_exists(const QString &path);

// Moves a file or folder to a name that must be free; a taken name fails with
// the platform's "file exists" text. Renaming a file to another letter case of
// its own name (same file) is allowed.
Result move_no_replace(const QString &from, const QString &to);

// Replaces (or creates) path with data: temporary file in the same folder,
// flushed to disk, old permissions kept, atomic rename.
Result write_file_atomic(const QString &path, const QByteArray &data);

// Throws EngineError(result.code, what, path, result.error) when result failed.
void check(const Result &result, const QString &what, const QString &path);

// Flushes a finished file to disk.
Result sync_file(const QString &path);

// Moves a finished temporary file onto target: replacing it atomically when
// replace is set, else only when target is free. The temporary is flushed first.
// A target that exists and is not a regular file (a link, a folder, a device,
// a FIFO) is never replaced.
Result commit_file(const QString &temp, const QString &target, bool replace);
// The same for a temporary already flushed (TempFile::close): a replacement is
// made durable (the folder flushed after the move); a new name is not flushed,
// for outputs whose source stays as it was.
Result move_into_place(const QString &synced_temp, const QString &target, bool replace);

// Refuses a path that exists and is not a regular file; the link itself is
// judged, never what it points to. A missing path passes.
Result check_regular_or_missing(const QString &path);

// prefix + 32 random lower-case hexadecimal digits + suffix: a name that no
// other run picks.
QString unique_name(const QString &prefix, const QString &suffix);

// A new file beside its target: created exclusively (never an existing name
// or a link), open for writing, and removed when the object goes unless it
// was committed or released.
class TempFile {
public:
    // A temporary in folder under the one temporary-name form (base/temp_names.h)
    // ending in ext; the stale temporaries of that folder are removed first.
    // Throws EngineError.
    static TempFile fresh(const QString &folder, const QString &ext);
    // fresh() in target's folder, ending in target's extension.
    static TempFile beside(const QString &target);
    // A file meant to stay (a backup) named name in folder. When the name is
    // taken, ".2", ".3", ... (from first_number on) go before its extension
    // ("a.pdf.bak" -> "a.pdf.2.bak"). Throws EngineError.
    static TempFile create_named(const QString &folder, const QString &name, int first_number = 2);

    TempFile() = default;
    TempFile(TempFile &&other) noexcept;
    TempFile &operator=(TempFile &&other) noexcept;
    TempFile(const TempFile &) = delete;
    TempFile &operator=(const TempFile &) = delete;
    ~TempFile();

    bool empty() const { return path_.isEmpty(); }
    const QString &path() const { return path_; }
    // Open for writing until close(); -1 afterwards.
    int fd() const { return fd_; }

    void write(const QByteArray &data);   // throws EngineError
    // Flushes to disk, staying open (the file is finished: nothing is written after it); throws EngineError.
    void sync();
    // Flushes to disk (unless sync() did and nothing was written since) and closes; throws EngineError.
    void close();
    // Moves the finished file onto target (see commit_file) and lets it go.
    // Throws EngineError; the temporary stays for the guard on failure.
    void commit(const QString &target, bool replace);
    // Keeps the file: it was moved into place by other means, or is wanted.
    void release();
    // Removes it now.
    void remove();

private:
    TempFile(QString path, int fd, bool held) : path_(std::move(path)), fd_(fd), held_(held) {}
    void drop_fd() noexcept;
    void forget() noexcept;   // lets the path go without touching the file
    QString path_;
    int fd_ = -1;
    bool held_ = false;   // a temporary's name, held against sweeps of this process
    bool synced_ = false;   // flushed by sync(), written no more since
};

struct [[nodiscard]] FileBytes : Outcome {
    std::string data;
};

// The whole of a regular file (links followed) of at most max_bytes. Opened
// without blocking and checked on the open descriptor: a folder, a device or a
// FIFO is refused, never read or waited on; so is a file over max_bytes.
FileBytes read_regular_file(const QString &path,
                            std::int64_t max_bytes = std::numeric_limits<std::int64_t>::max());

// The platform's text for an errno value; safe on any thread.
QString error_text(int err);

}  // namespace fsafe
