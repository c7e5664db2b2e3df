// velmoran-bench-ui booklet IN.pdf [--repeat N]: opens the booklet dialog on IN
// and times its preview refresh (which runs on the GUI thread) N times, with
// the output mode changed before each, so every refresh builds a new output
// preview. Prints one JSON object: the refresh's median and longest seconds.

#include "bench/ui/bench_ui.h"
#include "ui/booklet/booklet_preview_dialog.h"
#include "ui/booklet/scanner_setup_guide_dialog.h"

#include <QComboBox>
#include <QElapsedTimer>
#include <QSignalBlocker>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cstdio>
#include <vector>

int run_booklet_preview(QApplication &app, const QStringList &args)
{
    if (args.isEmpty())
        return bench_ui_fail("usage: velmoran-bench-ui booklet IN.pdf [--repeat N]");
    const qsizetype at = args.indexOf(QStringLiteral("--repeat"));
    const int repeat = at >= 0 && at + 1 < args.size() ? std::max(1, args[at + 1].toInt()) : 5;

    mark_scanner_guide_shown();   // its modal guide would stop the run
    QElapsedTimer open_clock;
    open_clock.start();
    BookletPreviewDialog dialog(args[0]);
    dialog.show();
    QApplication::processEvents();
    const double open_seconds = open_clock.nsecsElapsed() / 1e9;
    if (!dialog.input_read())
        return bench_ui_fail("the booklet dialog could not read the file");

    std::vector<double> seconds;
    for (int run = 0; run < repeat; ++run) {
        {
            auto *output_mode = dialog.findChild<QComboBox *>(QStringLiteral("cmb_output_mode"));
            const QSignalBlocker block(output_mode);
            output_mode->setCurrentIndex((output_mode->currentIndex() + 1) % output_mode->count());
        }
        QElapsedTimer clock;
        clock.start();
        dialog.update_previews();
        QApplication::processEvents();   // the new pictures on screen
        seconds.push_back(clock.nsecsElapsed() / 1e9);
    }
    std::vector<double> sorted = seconds;
    std::sort(sorted.begin(), sorted.end());
    std::printf("%s\n", nlohmann::ordered_json{{"scans", dialog.scan_count()},
                                               {"runs", repeat},
                                               {"open_seconds", open_seconds},
                                               {"refresh_seconds", sorted[sorted.size() / 2]},
                                               {"refresh_max_seconds", sorted.back()}}
                            .dump()
                            .c_str());
    app.closeAllWindows();
    return 0;
}
