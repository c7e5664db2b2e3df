/*
 * Turns an exception caught anywhere into a report made of the header, a traceback line, the place
 * and then the type with its message. The report goes to stderr at once, and to the global log and
 * the log console on the GUI thread. Each step that could itself throw sits inside a try with an
 * empty catch, so reporting never raises. on_terminate, installed by install_exception_hook, is
 * the last resort: it prints the report and a raw backtrace to stderr, then aborts.
 */
#include "ui/services/exception_hook.h"

#include "ui/services/log_console.h"

#include <QApplication>
#include <QMetaObject>
#include <QThread>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cxxabi.h>
#include <execinfo.h>
#include <memory>
#include <unistd.h>

namespace {

QString demangled(const char *name)
{
    int status = 0;
    // __cxa_demangle returns a malloc'd buffer, which is freed with std::free; when status is not
    // 0, the mangled name is shown as given.
    std::unique_ptr<char, decltype(&std::free)> plain(abi::__cxa_demangle(name, nullptr, nullptr, &status),
                                                      &std::free);
    return QString::fromUtf8(status == 0 && plain ? plain.get() : name);
}

// "type: message" of the exception in hand (inside a catch block).
QString describe_current(const std::exception *e)
{
    // Asked of the runtime rather than of e, so the dynamic type is named even for exceptions not
    // derived from std::exception.
    const std::type_info *type = abi::__cxa_current_exception_type();
    const QString type_name = type ? demangled(type->name()) : QStringLiteral("unknown exception");
    if (!e)
        return type_name;
    return QStringLiteral("%1: %2").arg(type_name, QString::fromUtf8(e->what()));
}

QString describe(std::exception_ptr error)
{
    if (!error)
        return QStringLiteral("unknown exception");
    try {
        // Rethrown so that the catch clauses can tell a std::exception, which has a message, from
        // anything else.
        std::rethrow_exception(error);
    } catch (const std::exception &e) {
        return describe_current(&e);
    } catch (...) {
        return describe_current(nullptr);
    }
}

bool on_gui_thread()
{
    const QCoreApplication *app = QCoreApplication::instance();
    return app && QThread::currentThread() == app->thread();
}

// A worker names itself by its class; the GUI thread has no run() to name.
QString current_thread_place()
{
    if (on_gui_thread())
        return QStringLiteral("GUI thread");
    const QThread *thread = QThread::currentThread();
    // A QThread subclass named ScanWorker gives ScanWorker::run(); a plain QThread gives
    // QThread::run().
    return thread ? QStringLiteral("%1::run()").arg(QLatin1String(thread->metaObject()->className()))
                  : QStringLiteral("unknown thread");
}

void print_to_stderr(const QString &text)
{
    const QByteArray bytes = text.toUtf8();
    std::fwrite(bytes.constData(), 1, static_cast<size_t>(bytes.size()), stderr);
    std::fputc('\n', stderr);
    std::fflush(stderr);
}

void show_console_quietly()
{
    // No console without a widget application, for instance under a plain QCoreApplication.
    if (!qobject_cast<QApplication *>(QCoreApplication::instance()))
        return;
    try {
        show_log_console();
    } catch (...) {
    }
}

void log_entry(const QString &entry)
{
    try {
        GLOBAL_LOGGER.log(entry, QStringLiteral("ERROR"));
    } catch (...) {
    }
}

// The log and the console belong to the GUI thread. The console is brought up by a
// queued call there too, so the hook never builds a window inside the handler that failed.
void hand_to_gui_thread(const QString &entry)
{
    QCoreApplication *app = QCoreApplication::instance();
    if (!app)
        return;
    if (on_gui_thread()) {
        log_entry(entry);
        // Logged at once, but the console waits for the event loop, so no window is built inside
        // the handler that failed.
        QMetaObject::invokeMethod(app, [] { show_console_quietly(); }, Qt::QueuedConnection);
        return;
    }
    // From a worker, both steps run later on the GUI thread; entry is captured by value because
    // the caller's string is gone by then.
    QMetaObject::invokeMethod(
        app,
        [entry] {
            log_entry(entry);
            show_console_quietly();
        },
        Qt::QueuedConnection);
}

[[noreturn]] void on_terminate() noexcept
{
    static std::atomic_flag entered = ATOMIC_FLAG_INIT;
    // Only the first call reports; a second terminate, such as one raised by the report itself,
    // goes straight to abort.
    if (!entered.test_and_set()) {
        try {
            const std::exception_ptr error = std::current_exception();
            const QString report = error ? format_exception_report(error, QStringLiteral("std::terminate"))
                                         : QStringLiteral("std::terminate called without an exception");
            print_to_stderr(UNHANDLED_EXCEPTION_HEADER + QLatin1Char('\n') + report);
        } catch (...) {
        }
        // A fixed buffer of 64 frames; backtrace_symbols_fd writes straight to the descriptor
        // without allocating.
        void *frames[64];
        const int count = backtrace(frames, 64);
        backtrace_symbols_fd(frames, count, STDERR_FILENO);
    }
    std::abort();
}

}  // namespace

QString format_exception_report(std::exception_ptr error, const QString &where)
{
    return QStringLiteral("Traceback (most recent call last):\n  in %1\n%2").arg(where, describe(error));
}

void global_system_excepthook(std::exception_ptr error, const QString &where)
{
    try {
        const QString entry = UNHANDLED_EXCEPTION_HEADER + QLatin1Char('\n') + format_exception_report(error, where);
        hand_to_gui_thread(entry);
        // Written on the calling thread, so the report appears even if the GUI never runs the
        // queued call.
        print_to_stderr(entry);
    } catch (...) {
    }
}

void global_system_excepthook(std::exception_ptr error)
{
    QString where;
    // Even naming the thread is guarded; if that fails, the place stays empty.
    try {
        where = current_thread_place();
    } catch (...) {
    }
    global_system_excepthook(error, where);
}

void install_exception_hook()
{
    std::set_terminate(on_terminate);
}
