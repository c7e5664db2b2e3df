/*
 * Tests the unhandled-exception path. format_exception_report and event_place build a traceback
 * text. notify_guarded and run_guarded catch an exception thrown from a slot or from a worker
 * thread, and the report then becomes an ERROR entry in GLOBAL_LOGGER, is printed on stderr and
 * brings the log console up. StderrCapture swaps the stderr descriptor for a temporary file so the
 * printed text can be checked. The ExceptionHook fixture clears the shared logger history and
 * hides the process-wide console before each test, because both outlive a single test.
 */
#include "ui/services/exception_hook.h"
#include "ui/services/guarded_application.h"
#include "ui/services/log_console.h"
#include "support_gui/gui_helpers.h"

#include <gtest/gtest.h>

#include <QMouseEvent>
#include <QPushButton>
#include <QTextEdit>
#include <QThread>

#include <cstdio>
#include <stdexcept>
#include <thread>
#include <unistd.h>

using namespace guitest;

namespace demo {
// A template on purpose, so the report has to show a type name with angle brackets, e.g.
// demo::Failure<int>.
template <class T>
struct Failure : std::runtime_error {
    using std::runtime_error::runtime_error;
};
// Not derived from std::exception, so there is no what() text and the report ends with the type
// name alone.
struct NotAnException {};
}  // namespace demo

namespace {

// Runs make and hands back whatever it threw as an exception_ptr; if make returns normally the
// pointer is empty, which the report renders as "unknown exception".
std::exception_ptr thrown(auto &&make)
{
    try {
        make();
    } catch (...) {
        return std::current_exception();
    }
    return {};
}

// Redirects stderr into a temporary file for its lifetime.
class StderrCapture {
public:
    // saved_ holds a duplicate of the real stderr descriptor for finish to put back. The stdio
    // buffer is flushed before dup2 so that output written earlier still goes to the real stderr
    // and not into the file.
    StderrCapture() : file_(std::tmpfile()), saved_(dup(fileno(stderr)))
    {
        std::fflush(stderr);
        dup2(fileno(file_), fileno(stderr));
    }
    // Restores stderr even when a failed ASSERT leaves the test early.
    ~StderrCapture() { finish(); }
    std::string finish()
    {
        // saved_ becomes -1 after the first run, so later calls, the destructor's included, only
        // return the text already collected.
        if (saved_ >= 0) {
            // Flushes before switching back so that buffered output still lands in the capture
            // file.
            std::fflush(stderr);
            dup2(saved_, fileno(stderr));
            close(saved_);
            saved_ = -1;
            // The file was only written so far; rewinding lets the read start from its first byte.
            std::rewind(file_);
            char buffer[4096];
            size_t n;
            while ((n = std::fread(buffer, 1, sizeof buffer, file_)) > 0)
                text_.append(buffer, n);
            std::fclose(file_);
        }
        return text_;
    }

private:
    std::FILE *file_;
    int saved_;
    std::string text_;
};

// Throws inside run_guarded on its own thread, so the test can check that the report is printed
// there but logged on the GUI thread.
class ThrowingWorker : public QThread {
    Q_OBJECT
protected:
    void run() override
    {
        run_guarded([] { throw demo::Failure<int>("worker <ScanWorker> failed"); });
    }
};

class ExceptionHook : public ::testing::Test {
protected:
    // Clearing the history lets last_error see only this test's entries. Hiding the console means
    // console_shown becomes true only when the hook itself shows it.
    void SetUp() override
    {
        GLOBAL_LOGGER.history.clear();
        if (LogViewerDialog *dialog = global_log_dialog())
            dialog->hide();
    }

    // A minimised console does not count, so waiting on this also proves that the hook restores
    // it.
    static bool console_shown()
    {
        const LogViewerDialog *dialog = global_log_dialog();
        return dialog && dialog->isVisible() && !dialog->isMinimized();
    }

    // Walks the history newest first and returns the latest ERROR entry, or nullptr. The pointer
    // is valid only until the history changes.
    static const LogEntry *last_error()
    {
        for (auto it = GLOBAL_LOGGER.history.rbegin(); it != GLOBAL_LOGGER.history.rend(); ++it)
            if (it->level == "ERROR")
                return &*it;
        return nullptr;
    }

    TempHome home;
};

}  // namespace

// Each expected text is the header line, an "  in <place>" line, then the type name. ": what()" is
// added only for std::exception types, and "unknown exception" is used for an empty pointer.
TEST(ExceptionReport, TypeMessageAndPlace)
{
    const struct {
        const char *label;
        std::exception_ptr error;
        const char *last_line;
    } cases[] = {
        {"std exception", thrown([] { throw std::out_of_range("index 7"); }), "std::out_of_range: index 7"},
        {"template type with brackets", thrown([] { throw demo::Failure<int>("frame <lambda()> failed"); }),
         "demo::Failure<int>: frame <lambda()> failed"},
        {"not a std exception", thrown([] { throw demo::NotAnException{}; }), "demo::NotAnException"},
        {"a plain value", thrown([] { throw 42; }), "int"},
        {"no exception", std::exception_ptr{}, "unknown exception"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.label);
        EXPECT_EQ(format_exception_report(c.error, "ScanWorker::run()"),
                  QStringLiteral("Traceback (most recent call last):\n  in ScanWorker::run()\n") +
                      QString::fromUtf8(c.last_line));
    }
    // event_place names the receiver's class and the event type.
    EXPECT_EQ(event_place("QPushButton", QEvent::MouseButtonRelease),
              "event handler of QPushButton (QEvent::MouseButtonRelease)");
}

// The press is sent directly; only the release, which emits clicked, goes through notify_guarded.
// After catching the slot's throw, the wrapper makes the event count as not handled.
TEST_F(ExceptionHook, SlotExceptionIsLoggedConsoleShownAndTheProgramGoesOn)
{
    QPushButton button("Bấm");
    button.resize(120, 40);
    button.show();
    int clicks = 0;
    bool fail = true;
    QObject::connect(&button, &QPushButton::clicked, [&] {
        ++clicks;
        if (fail)
            throw std::runtime_error("slot <on_scan_finished> failed");
    });

    const QPointF centre(60, 20);
    QMouseEvent press(QEvent::MouseButtonPress, centre, button.mapToGlobal(centre), Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    QMouseEvent release(QEvent::MouseButtonRelease, centre, button.mapToGlobal(centre), Qt::LeftButton,
                        Qt::NoButton, Qt::NoModifier);
    StderrCapture err;
    QCoreApplication::sendEvent(&button, &press);
    const bool handled = notify_guarded(&button, &release, [&] { return QCoreApplication::sendEvent(&button, &release); });
    const std::string printed = err.finish();

    EXPECT_FALSE(handled);
    EXPECT_EQ(clicks, 1);
    const LogEntry *entry = last_error();
    // Checked without pumping the event loop: on the GUI thread the entry is logged during the
    // guarded call.
    ASSERT_NE(entry, nullptr) << "logged at once on the GUI thread";
    EXPECT_EQ(entry->message,
              "❌ LỖI HỆ THỐNG UNHANDLED EXCEPTION:\nTraceback (most recent call last):\n"
              "  in event handler of QPushButton (QEvent::MouseButtonRelease)\n"
              "std::runtime_error: slot <on_scan_finished> failed");
    EXPECT_NE(printed.find("std::runtime_error: slot <on_scan_finished> failed"), std::string::npos) << printed;

    // The console may come up later, from the event loop, so this polls for it.
    ASSERT_TRUE(wait_until(console_shown));
    const QTextEdit *log_view = child<QTextEdit>(*global_log_dialog(), "txt_log");
    EXPECT_TRUE(log_view->toPlainText().contains("slot <on_scan_finished> failed"));

    // The button and the event loop keep working.
    fail = false;
    button.click();
    pump(10);
    EXPECT_EQ(clicks, 2);
}

// The listener records which thread the ERROR entry is logged on. The worker prints its report at
// once, but the history stays empty until the event loop runs the queued call.
TEST_F(ExceptionHook, WorkerExceptionReachesTheGuiThreadByAQueuedCall)
{
    bool logged_on_gui_thread = false;
    const int listener = GLOBAL_LOGGER.add_listener([&](const QString &, const QString &, const QString &level) {
        if (level == "ERROR")
            logged_on_gui_thread = QThread::currentThread() == QCoreApplication::instance()->thread();
    });

    ThrowingWorker worker;
    StderrCapture err;
    worker.start();
    ASSERT_TRUE(worker.wait(10000));
    const std::string printed = err.finish();
    EXPECT_EQ(last_error(), nullptr) << "nothing is logged from the worker itself";
    EXPECT_NE(printed.find("demo::Failure<int>: worker <ScanWorker> failed"), std::string::npos) << printed;

    ASSERT_TRUE(wait_until([] { return last_error() != nullptr && console_shown(); }));
    // Removed here because GLOBAL_LOGGER outlives this test and the listener captures a local by
    // reference.
    GLOBAL_LOGGER.remove_listener(listener);
    EXPECT_TRUE(logged_on_gui_thread);
    EXPECT_EQ(last_error()->message,
              "❌ LỖI HỆ THỐNG UNHANDLED EXCEPTION:\nTraceback (most recent call last):\n"
              "  in ThrowingWorker::run()\ndemo::Failure<int>: worker <ScanWorker> failed");
    EXPECT_TRUE(worker.isFinished());
}

TEST_F(ExceptionHook, MinimisedConsoleIsRestored)
{
    // F3 creates and shows the console, so global_log_dialog is not null for showMinimized.
    handle_global_f3_shortcut(nullptr);
    global_log_dialog()->showMinimized();
    ASSERT_TRUE(global_log_dialog()->isMinimized());
    run_guarded([] { throw std::runtime_error("again"); });
    ASSERT_TRUE(wait_until(console_shown));
}

TEST(ExceptionHookDeathTest, ExceptionEscapingAThreadIsReportedOnStderrBeforeTheEnd)
{
    // The "threadsafe" style re-executes the test binary for the death test instead of forking a
    // process that already has threads running.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // install_exception_hook runs in the child. An exception leaving a std::thread calls
    // std::terminate, and the expected text must reach stderr before the process dies.
    EXPECT_DEATH(
        {
            install_exception_hook();
            std::thread([] { throw std::runtime_error("lost <thread>"); }).join();
        },
        "std::runtime_error: lost <thread>");
}

#include "test_exception_hook.moc"
