/*
 * Serves as the window module's entry point. It sets the start-up clock, installs the exception
 * hook, and creates the application with its look. It then steps a splash through four stages
 * before building the main window and running the event loop. Splash and window are built before
 * the event loop exists, so start_windows catches every exception itself, reports it and returns
 * null, which ends the start with 1. The start probe marks each stage along the way.
 */
#include "app/gui_start.h"

#include "app/start_probe.h"

#include "base/version.h"
#include "ui/services/exception_hook.h"
#include "ui/services/guarded_application.h"
#include "ui/services/log_console.h"
#include "ui/services/prompts.h"
#include "ui/services/splash_screen.h"
#include "ui/services/theme.h"
#include "ui/main/main_window.h"

#include <QElapsedTimer>
#include <QThread>

#include <functional>
#include <memory>
#include <type_traits>

namespace {

// Waits ms with the events running; work, when given, is done first within the wait.
void wait_processing_events(int ms, const std::function<void()> &work = {})
{
    QElapsedTimer timer;
    timer.start();
    if (work)
        work();
    // Events are processed for up to 10 ms at a time, with 5 ms sleeps between, until ms has
    // passed since the timer started. If work alone took longer than ms, no loop runs at all.
    while (timer.elapsed() < ms) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        QThread::msleep(5);
    }
}

void step_splash(SplashScreen &splash)
{
    const std::pair<int, QString> stages[] = {
        {20, QStringLiteral("Đang khởi tạo hệ thống VELMORAN v" VELMORAN_VERSION "...")},
        {45, QStringLiteral("Đang nạp Danh mục 104 Quy tắc Hồ sơ Đảng viên...")},
        {70, QStringLiteral("Kiểm tra Trung tâm Kiểm tra & Xử lý All-in-One...")},
        {100, QStringLiteral("Khởi động hoàn tất!")},
    };
    // Each stage waits 120 ms, so the four stages last at least 480 ms. The first stage lasts
    // longer whenever loading the image readers takes more than 120 ms.
    for (const auto &[value, text] : stages) {
        splash.set_progress(value, text);
        QCoreApplication::processEvents();
        // The first step's wait also loads what the main window would otherwise wait for.
        wait_processing_events(120, value == stages[0].first ? load_image_readers : std::function<void()>());
    }
}

// Splash, then the main window. Outside the event loop there is no loop to go on
// with, so a failure here is reported and ends the start.
std::unique_ptr<MainWindow> start_windows()
{
    try {
        SplashScreen splash;
        splash.show();
        QCoreApplication::processEvents();
        start_probe::mark("splash_shown");
        step_splash(splash);
        splash.finish_and_close();
        start_probe::mark("splash_closed");

        auto window = std::make_unique<MainWindow>();
        start_probe::stop_at_first_paint(*window);
        window->show();
        start_probe::mark("window_built");
        return window;
    } catch (...) {
        // The report and the hook both get the same current exception pointer. The user then sees
        // the report in a box that has no parent window.
        const QString report = format_exception_report(std::current_exception(), QStringLiteral("GUI start-up"));
        global_system_excepthook(std::current_exception(), QStringLiteral("GUI start-up"));
        prompts::critical(nullptr, QStringLiteral("VELMORAN"), UNHANDLED_EXCEPTION_HEADER + QLatin1Char('\n') + report);
        return nullptr;
    }
}

}  // namespace

extern "C" __attribute__((visibility("default"))) int velmoran_gui_main(int argc, char **argv,
                                                                         std::chrono::steady_clock::time_point started)
{
    // The assert keeps this signature in step with GuiModuleMain, the type the loader casts the
    // looked-up symbol to.
    static_assert(std::is_same_v<decltype(&velmoran_gui_main), GuiModuleMain>);
    start_probe::start_clock(started);
    install_exception_hook();
    GuardedApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Velmoran"));
    QApplication::setOrganizationName(QStringLiteral("Tavirel_Lab"));
    apply_application_look(app);

    // The window is held until exec returns, so it lives exactly as long as the event loop.
    const std::unique_ptr<MainWindow> window = start_windows();
    if (!window)
        return 1;
    return app.exec();
}
