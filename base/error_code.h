#pragma once
// What kind of failure an engine reports, beside its message. One word per
// kind (error_code_word) for logs and tools; the messages a user reads stay
// the failures' own texts.

#include <QStringView>

#include <optional>

enum class ErrorCode {
    None,            // no failure
    Failed,          // a failure of no kind below
    FileSystem,      // the platform refused to open, read, write, move or flush a file
    NameTaken,       // the name a move may not replace is taken
    NotAFile,        // a link, folder, device or FIFO where a regular file was wanted
    TooLarge,        // more than a limit allows
    Damaged,         // data that cannot be read as what it claims to be
    OutOfMemory,     // not enough memory for the work
    Decode,          // a picture that cannot be decoded
    Encode,          // a picture that cannot be encoded
    ReplaceFailed,   // the last move over an existing file failed; that file is as it was
    BadInput,        // an input or option the operation does not take
    CrossDevice,     // a move the platform refuses between two file systems
};

// "none", "failed", "file_system", ... one word per code.
QStringView error_code_word(ErrorCode code);
// The code a word names; nothing for any other text.
std::optional<ErrorCode> error_code_from_word(QStringView word);
