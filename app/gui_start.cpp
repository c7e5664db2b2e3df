#include "app/gui_start.h"

#include "services/exception_hook.h"
#include "services/splash_screen.h"
#include "services/theme.h"
#include "ui/main/main_window.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QThread>

namespace {

void wait_processing_events(int ms)
{
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < ms) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        QThread::msleep(5);
    }
}

void step_splash(SplashScreen &splash)
{
    const std::pair<int, QString> stages[] = {
        {20, QStringLiteral("Đang khởi tạo hệ thống VELMORAN v5.6.2...")},
        {45, QStringLiteral("Đang nạp Danh mục 104 Quy tắc Hồ sơ Đảng viên...")},
        {70, QStringLiteral("Kiểm tra Trung tâm Kiểm tra & Xử lý All-in-One...")},
        {100, QStringLiteral("Khởi động hoàn tất!")},
    };
    for (const auto &[value, text] : stages) {
        splash.set_progress(value, text);
        QCoreApplication::processEvents();
        wait_processing_events(120);
    }
}

}  // namespace

int run_gui(int argc, char **argv)
{
    install_exception_hook();
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Velmoran"));
    QApplication::setOrganizationName(QStringLiteral("Tavirel_Lab"));
    STYLE_SHEET();

    SplashScreen splash;
    splash.show();
    QCoreApplication::processEvents();
    step_splash(splash);
    splash.finish_and_close();

    MainWindow window;
    window.show();
    return app.exec();
}
