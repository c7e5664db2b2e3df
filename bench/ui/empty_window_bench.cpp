// velmoran-bench-ui empty-window: the yardstick of the start-up bench. An empty
// QMainWindow with the program's style sheet, shown maximised as the main window is;
// at its first paint, once the event loop is free again, prints the seconds since
// main and ends the process.

#include "bench/ui/bench_ui.h"
#include "ui/services/theme.h"

#include <QElapsedTimer>
#include <QEvent>
#include <QMainWindow>
#include <QTimer>

#include <cstdio>
#include <cstdlib>

namespace {

class FirstPaint : public QObject {
public:
    explicit FirstPaint(const QElapsedTimer &clock) : clock_(clock) {}
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Paint && !seen_) {
            seen_ = true;
            QTimer::singleShot(0, [this] {
                std::printf("{\"painted\": %.4f}\n", clock_.nsecsElapsed() / 1e9);
                std::fflush(stdout);
                std::_Exit(0);
            });
        }
        return QObject::eventFilter(watched, event);
    }

private:
    const QElapsedTimer &clock_;
    bool seen_ = false;
};

}  // namespace

int run_empty_window(QApplication &app, const QStringList &)
{
    QMainWindow window;
    window.setWindowTitle(QStringLiteral("VELMORAN"));
    window.setMinimumSize(980, 560);
    window.setStyleSheet(STYLE_SHEET());
    FirstPaint probe(bench_ui_clock());
    window.installEventFilter(&probe);
    window.showMaximized();
    return app.exec();
}
