// The engines' one error type and the one sink of their diagnostic lines.

#include "base/diagnostics.h"
#include "base/engine_error.h"
#include "base/native_names.h"
#include "support/stdout_capture.h"

#include <QStringList>

#include <gtest/gtest.h>

#include <mutex>
#include <new>
#include <stdexcept>
#include <thread>
#include <vector>

namespace {

// The four cases show how the texts are built from what, path and why: the path sits in single
// quotes after what, ": " comes before why, and an empty part drops out with its separator, so an
// empty what gives "'/a/b.pdf': PDF không có trang" and an empty why ends the text at the quoted
// path.
TEST(EngineError, TextsFromItsParts)
{
    struct Case {
        QString what, path, why;
        const char *text;     // what()
        const char *reason;   // reason_of: the text without the path
    };
    const std::vector<Case> cases = {
        {"Không ghi được tệp", "/a/b.pdf", "Permission denied", "Không ghi được tệp '/a/b.pdf': Permission denied",
         "Không ghi được tệp: Permission denied"},
        {"", "/a/b.pdf", "PDF không có trang", "'/a/b.pdf': PDF không có trang", "PDF không có trang"},
        {"Output directory does not exist.", "", "", "Output directory does not exist.",
         "Output directory does not exist."},
        {"Không tạo được tệp tạm", "/x", "", "Không tạo được tệp tạm '/x'", "Không tạo được tệp tạm"},
    };
    for (const Case &c : cases) {
        const EngineError e(ErrorCode::Failed, c.what, c.path, c.why);
        EXPECT_STREQ(e.what(), c.text);
        EXPECT_EQ(e.message(), QString::fromUtf8(c.text));
        EXPECT_EQ(e.what_failed(), c.what);
        EXPECT_EQ(e.path(), c.path);
        EXPECT_EQ(e.why(), c.why);
        // reason_of is the same text with the quoted path taken out, so it can be shown without
        // naming the file; the first case gives "Không ghi được tệp: Permission denied".
        EXPECT_EQ(EngineError::reason_of(e), QString::fromUtf8(c.reason)) << c.text;
    }
    // For an exception that is not an EngineError, reason_of and text_of both return its what()
    // unchanged.
    const std::runtime_error other("plain failure");
    EXPECT_EQ(EngineError::reason_of(other), "plain failure");
    EXPECT_EQ(EngineError::text_of(other), "plain failure");
    // The library's words for a failed allocation are the detail of the program's.
    const std::bad_alloc memory;
    EXPECT_EQ(EngineError::text_of(memory), "không đủ bộ nhớ để xử lý (chi tiết: std::bad_alloc)");
    EXPECT_EQ(EngineError::reason_of(memory), EngineError::text_of(memory));
    // A std::length_error gets a "too large" text, with the library's what() kept as the detail,
    // just as std::bad_alloc gets the memory text.
    const std::length_error size("vector::_M_default_append");
    EXPECT_EQ(EngineError::text_of(size), "dữ liệu quá lớn để xử lý (chi tiết: vector::_M_default_append)");
    // A path whose name is not UTF-8 is shown with U+FFFD; path() keeps its bytes.
    const QString raw = native::decode(QByteArray("/a/caf\xe9.pdf"));
    const EngineError named(ErrorCode::Damaged, QStringLiteral("Không đọc được tệp"), raw, QStringLiteral("hỏng"));
    EXPECT_EQ(named.message(), QStringLiteral("Không đọc được tệp '/a/caf\uFFFD.pdf': hỏng"));
    EXPECT_EQ(named.path(), raw);
}

TEST(EngineError, CarriesItsKind)
{
    const EngineError e(ErrorCode::Damaged, "Không đọc được", "/tmp/a.pdf", "dữ liệu hỏng");
    EXPECT_EQ(e.code(), ErrorCode::Damaged);
    EXPECT_EQ(e.message(), "Không đọc được '/tmp/a.pdf': dữ liệu hỏng");
    // Outcome::of turns the error into a failed outcome that carries its code and its full
    // message, path included.
    const Outcome o = Outcome::of(e);
    EXPECT_FALSE(o.ok);
    EXPECT_EQ(o.code, ErrorCode::Damaged);
    EXPECT_EQ(o.error, "Không đọc được '/tmp/a.pdf': dữ liệu hỏng");

    // code_of sorts any exception: an EngineError keeps its own code, bad_alloc becomes
    // OutOfMemory, length_error becomes TooLarge, and anything else is Failed.
    EXPECT_EQ(EngineError::code_of(e), ErrorCode::Damaged);
    EXPECT_EQ(EngineError::code_of(std::bad_alloc()), ErrorCode::OutOfMemory);
    EXPECT_EQ(EngineError::code_of(std::length_error("vector")), ErrorCode::TooLarge);
    EXPECT_EQ(EngineError::code_of(std::runtime_error("plain")), ErrorCode::Failed);
}

// One word per kind, read back to the same kind; nothing for other words.
TEST(ErrorCodeWords, EachKindHasItsOwnWord)
{
    // The loop checks that each kind's word is new and reads back to the same kind; a kind left
    // out of this array goes unchecked.
    const ErrorCode all[] = {ErrorCode::None,       ErrorCode::Failed,      ErrorCode::FileSystem,
                             ErrorCode::NameTaken,  ErrorCode::NotAFile,    ErrorCode::TooLarge,
                             ErrorCode::Damaged,    ErrorCode::OutOfMemory, ErrorCode::Decode,
                             ErrorCode::Encode,     ErrorCode::ReplaceFailed, ErrorCode::BadInput,
                             ErrorCode::CrossDevice};
    QStringList words;
    for (ErrorCode code : all) {
        const QString word = error_code_word(code).toString();
        EXPECT_FALSE(words.contains(word)) << word.toStdString();
        words << word;
        EXPECT_EQ(error_code_from_word(word), code) << word.toStdString();
    }
    // Words are lower case with underscores and are matched exactly, so "Damaged" with a capital
    // reads back as nothing.
    EXPECT_EQ(error_code_word(ErrorCode::NameTaken), u"name_taken");
    EXPECT_EQ(error_code_from_word(u"Damaged"), std::nullopt);
}

TEST(Diagnostics, OneSinkForEveryThreadThenTheConsoleAgain)
{
    std::mutex mutex;
    QStringList lines;
    // set_diagnostic_sink returns the sink it replaces, which is empty at the start; the lambda
    // holds its own mutex because four threads call it at once.
    DiagnosticSink previous = set_diagnostic_sink([&](const QString &line) {
        std::lock_guard<std::mutex> hold(mutex);
        lines << line;
    });
    EXPECT_FALSE(previous);
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([t] {
            for (int i = 0; i < 50; ++i)
                print_diagnostic(QStringLiteral("Lỗi %1/%2").arg(t).arg(i));
        });
    for (auto &thread : threads)
        thread.join();
    // Four threads of 50 lines each make 200, so no line was lost or doubled.
    EXPECT_EQ(lines.size(), 200);
    EXPECT_TRUE(lines.contains("Lỗi 3/49"));

    // Setting an empty sink hands back the test's sink and sends lines to stdout again with a
    // newline; the count stays at 200, so the old sink is no longer called.
    EXPECT_TRUE(set_diagnostic_sink({}));
    StdoutCapture capture;
    print_diagnostic("Lỗi trên màn hình");
    EXPECT_EQ(capture.finish(), "Lỗi trên màn hình\n");
    EXPECT_EQ(lines.size(), 200);
}

}  // namespace
