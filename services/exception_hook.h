#pragma once
// The process-wide handler for exceptions that reach the top of a slot, an event
// handler or a worker's run(). It never ends the program.

#include <exception>

// Logs the exception at ERROR and shows the log console; callable from any thread.
void global_system_excepthook(std::exception_ptr error);
// Installs the hook for uncaught exceptions; call once, before the Qt application exists.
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
