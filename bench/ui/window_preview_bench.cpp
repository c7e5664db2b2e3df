// velmoran-bench-ui preview FOLDER [--recursive] [--repeat N]: the main window's
// own preview of FOLDER, from update_preview to the filled table, as the user
// waits for it (offscreen, or on the display given). Prints one JSON object: the
// median seconds and how often the progress bar and dialogs were repainted.

#include "bench/ui/bench_ui.h"
#include "ui/main/main_window.h"
#include "ui/main/rename_tab.h"

#include <QCheckBox>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QProgressBar>
#include <QProgressDialog>
#include <QSignalBlocker>
#include <QTableWidget>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

// Counts the paints of progress bars and progress dialogs.
struct PaintCounter : QObject {
    int paints = 0;
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Paint &&
            (qobject_cast<QProgressBar *>(watched) || qobject_cast<QProgressDialog *>(watched)))
            ++paints;
        return false;
    }
};

}  // namespace

int run_window_preview(QApplication &app, const QStringList &args)
{
    if (args.isEmpty())
        return bench_ui_fail("usage: velmoran-bench-ui preview FOLDER [--recursive] [--repeat N]");
    const QString folder = args[0];
    const bool recursive = args.contains(QStringLiteral("--recursive"));
    const qsizetype at = args.indexOf(QStringLiteral("--repeat"));
    const int repeat = at >= 0 && at + 1 < args.size() ? std::max(1, args[at + 1].toInt()) : 3;

    MainWindow window;
    RenameTab &tab = window.rename_tab();
    window.findChild<QLineEdit *>(QStringLiteral("txt_folder"))->setText(folder);
    {
        auto *box = window.findChild<QCheckBox *>(QStringLiteral("chk_recursive"));
        const QSignalBlocker block(box);
        box->setChecked(recursive);
    }
    window.resize(1366, 768);
    window.show();
    PaintCounter counter;
    app.installEventFilter(&counter);
    QCoreApplication::processEvents();

    std::vector<double> seconds;
    int paints = 0;
    for (int run = 0; run < repeat; ++run) {
        counter.paints = 0;
        QElapsedTimer clock;
        clock.start();
        tab.update_preview();
        while (tab.is_scanning())
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
        QCoreApplication::processEvents();   // the filled table on screen
        seconds.push_back(clock.nsecsElapsed() / 1e9);
        paints = counter.paints;
    }
    std::vector<double> sorted = seconds;
    std::sort(sorted.begin(), sorted.end());
    const double median = sorted[sorted.size() / 2];
    const int rows = window.findChild<QTableWidget *>(QStringLiteral("table_preview"))->rowCount();
    std::printf("{\"files\": %d, \"runs\": %d, \"seconds\": %.3f, \"progress_paints\": %d, "
                "\"paints_per_second\": %.1f}\n",
                rows, repeat, median, paints, median > 0 ? paints / median : 0.0);
    return 0;
}
