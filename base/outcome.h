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

    // A failed outcome, or a failed record that derives from Outcome (its own
    // fields at their defaults): Outcome::failure<ImportResult>(code, error).
    template <class Record = Outcome>
    static Record failure(ErrorCode code, QString error)
    {
        Record record{};
        static_cast<Outcome &>(record) = Outcome{false, code, std::move(error)};
        return record;
    }
    // An EngineError as an outcome: its code and its whole message.
    static Outcome of(const EngineError &e);
};
