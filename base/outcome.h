#pragma once
// The result of an engine step that reports instead of throwing: ok, or the
// kind of failure and its message. Records that also carry a value derive from it.

#include "base/error_code.h"

#include <QString>

#include <utility>

class EngineError;

struct [[nodiscard]] Outcome {
    bool ok = true;
    ErrorCode code = ErrorCode::None;
    QString error;   // the message when !ok
    explicit operator bool() const { return ok; }

    static Outcome failure(ErrorCode code, QString error) { return Outcome{false, code, std::move(error)}; }
    // An EngineError as an outcome: its code and its whole message.
    static Outcome of(const EngineError &e);
};
