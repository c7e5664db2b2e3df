#pragma once
// The one failure of the engines: its kind (base/error_code.h), what failed,
// on which path, and why. The console, the windows, velmoran-bench and the
// engines' own result records turn it into their messages, results and exit codes.

#include "base/error_code.h"
#include "base/outcome.h"

#include <QString>

#include <exception>
#include <stdexcept>

class EngineError : public std::runtime_error {
public:
    // what() reads "{what} '{path}': {why}"; an empty part is left out. The
    // path is shown as it can be read (base/native_names.h); path() keeps it.
    EngineError(ErrorCode code, const QString &what, const QString &path = {}, const QString &why = {});

    ErrorCode code() const noexcept { return code_; }

    const QString &what_failed() const noexcept { return what_; }
    const QString &path() const noexcept { return path_; }
    const QString &why() const noexcept { return why_; }
    // The whole text, as what() gives it in UTF-8.
    QString message() const { return QString::fromUtf8(what()); }

    // Any failure told without its path, for a line that names the path
    // itself: "{what}: {why}" of an EngineError, else what().
    static QString reason_of(const std::exception &e);
    // The whole text of any failure; the library's text of a failed allocation
    // (std::bad_alloc, std::length_error) told in the program's words.
    static QString text_of(const std::exception &e);
    // The kind of any failure: an EngineError's own, OutOfMemory for
    // std::bad_alloc, TooLarge for std::length_error, else Failed.
    static ErrorCode code_of(const std::exception &e);

private:
    ErrorCode code_;
    QString what_;
    QString path_;
    QString why_;
};
