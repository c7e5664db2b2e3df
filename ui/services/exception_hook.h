#pragma once
// The process-wide handler for exceptions that reach the top of a slot, an event
// handler or a worker's run(). It never ends the program and never raises.

#include <QString>

#include <exception>

// First line of every report in the log.
inline const QString UNHANDLED_EXCEPTION_HEADER = QStringLiteral("❌ LỖI HỆ THỐNG UNHANDLED EXCEPTION:");

// Formats the report on the calling thread, logs it at ERROR and shows the log console
// on the GUI thread (queued when called from another thread), and prints it to stderr.
void global_system_excepthook(std::exception_ptr error);
// The same, naming where the exception was caught.
void global_system_excepthook(std::exception_ptr error, const QString &where);

// "Traceback (most recent call last):", where it was caught, then "type: message".
QString format_exception_report(std::exception_ptr error, const QString &where);

// Installs the last-resort handler (std::terminate: report and stack to stderr).
// Call once, before the Qt application exists.
void install_exception_hook();

// Runs body and hands any exception to the hook.
template <class F>
void run_guarded(F &&body)
{
    try {
        body();
    } catch (...) {
        global_system_excepthook(std::current_exception());
    }
}
