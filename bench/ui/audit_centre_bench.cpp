// velmoran-bench-ui audit ROOT [--model DANGBO|CHIBO|DANGVIEN]: opens the audit
// centre on ROOT with its default options (saved rules and exclusions, as the
// window opens it), presses its start button once the dialog is painted and
// prints one JSON line: the seconds from the click until the results table
// has been painted with every member in its fitted row (the end of that
// paint), how long the GUI thread went at most without serving its event loop
// (a 5 ms timer's largest gap) and each gap over 50 ms.
// Run by hand (QT_QPA_PLATFORM=offscreen, or under a display), next to
// `velmoran-bench audit ROOT`, which times the engine alone.

#include "bench/ui/bench_ui.h"
#include "engine/ruleset_manager.h"
#include "ui/main/audit_results_pane.h"
#include "ui/main/audit_views.h"
#include "ui/main/audit_workers.h"
#include "ui/main/overview_audit_dialog.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QPushButton>
#include <QRadioButton>
#include <QTableWidget>
#include <QTimer>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <functional>
#include <memory>
#include <utility>

namespace {

// Calls on_paint at each paint of the objects it watches until on_paint returns true.
class PaintWatch : public QObject {
public:
    explicit PaintWatch(std::function<bool()> on_paint) : on_paint_(std::move(on_paint)) {}
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Paint && on_paint_ && on_paint_())
            on_paint_ = nullptr;
        return QObject::eventFilter(watched, event);
    }

private:
    std::function<bool()> on_paint_;
};

}  // namespace

int run_audit_centre(QApplication &app, const QStringList &args)
{
    if (args.isEmpty())
        return bench_ui_fail("usage: velmoran-bench-ui audit ROOT [--model DANGBO|CHIBO|DANGVIEN]");
    const UnitModel model = args.size() >= 3 && args[1] == QLatin1String("--model")
                                ? find_unit_model(args[2]).value_or(UnitModel::DANGBO)
                                : UnitModel::DANGBO;

    const QElapsedTimer &since_main = bench_ui_clock();
    nlohmann::ordered_json stages;   // seconds since main at each stage
    const auto mark = [&](const char *stage) {
        stages[stage] = std::round(static_cast<double>(since_main.nsecsElapsed()) / 1e6) / 1000;
    };
    mark("application");
    std::atomic<qint64> engine_done_ns{0};   // set on the worker's thread
    const RulesetManager rules;
    RenamerEngine engine(rules.get_rules());
    mark("rules_read");
    auto owned = std::make_unique<OverviewAuditDialog>(engine, args[0], engine.rules());
    OverviewAuditDialog &dialog = *owned;
    mark("dialog_built");
    dialog.show();
    auto *start = dialog.findChild<QPushButton *>(QStringLiteral("btn_start_audit"));
    if (model == UnitModel::CHIBO)
        dialog.findChild<QRadioButton *>(QStringLiteral("rb_chibo"))->setChecked(true);
    else if (model == UnitModel::DANGVIEN)
        dialog.findChild<QRadioButton *>(QStringLiteral("rb_dangvien"))->setChecked(true);
    if (!start->isEnabled())
        return bench_ui_fail("no member folder found");

    QElapsedTimer clock;
    QElapsedTimer since_tick;
    qint64 max_gap_ms = 0;
    double max_gap_end_s = 0;   // when the longest gap ended, from the click
    nlohmann::ordered_json long_gaps = nlohmann::ordered_json::array();   // [ended s, ms] of gaps over 50 ms
    QTimer ticker;
    ticker.setInterval(5);
    // Done when the run is over and the table is painted with every member in
    // its fitted row.
    auto *table = dialog.findChild<QTableWidget *>(QStringLiteral("table_results"));
    auto *pane = dialog.findChild<AuditResultsPane *>(QStringLiteral("tabs_results"));
    const auto settled = [&] {
        const int rows = table->rowCount();
        return rows > 0 && table->item(rows - 1, 0) && !dialog.worker_running() && start->isEnabled() &&
               pane->rows_settled();
    };
    bool painted_since_fit = false;   // a paint of the table ended since its rows were last fitted
    qint64 painted_ns = 0;            // when the latest paint of the table ended, from the click
    int fits = 0;                     // how often the rows were fitted
    QObject::connect(pane, &AuditResultsPane::rows_fitted, [&] {
        ++fits;
        painted_since_fit = false;
        mark("rows_fitted");
    });
    // A paint's end: the event loop's next turn, once the window and the
    // table's row buttons are drawn.
    PaintWatch table_painted([&] {
        QTimer::singleShot(0, &dialog, [&, fits_painted = fits] {
            if (!clock.isValid())
                return;   // before the click
            painted_ns = clock.nsecsElapsed();
            painted_since_fit = painted_since_fit || fits_painted == fits;
            mark("table_shown");
        });
        return false;
    });
    table->viewport()->installEventFilter(&table_painted);
    QObject::connect(&ticker, &QTimer::timeout, [&] {
        const qint64 gap = since_tick.restart();
        const double now_s = static_cast<double>(clock.nsecsElapsed()) / 1e9;
        if (gap > max_gap_ms) {
            max_gap_ms = gap;
            max_gap_end_s = now_s;
        }
        if (gap > 50)
            long_gaps.push_back({std::round(now_s * 1000) / 1000, gap});
        if (!stages.contains("audit_done") && !dialog.worker_running() && start->isEnabled())
            mark("audit_done");
        const int rows = table->rowCount();
        if (!stages.contains("rows_filled") && rows > 0 && table->item(rows - 1, 0))
            mark("rows_filled");
        if (settled() && painted_since_fit)
            app.quit();
    });
    // The click comes as a user's would: once the dialog has been painted.
    PaintWatch painted([&] {
        mark("painted");
        QTimer::singleShot(0, [&] {
            mark("clicked");
            clock.start();
            since_tick.start();
            ticker.start();
            start->click();
            if (auto *worker = dialog.findChild<AuditWorker *>())
                QObject::connect(
                    worker, &AuditWorker::finished_signal, worker,
                    [&](const AuditResultsHandOver &) { engine_done_ns = since_main.nsecsElapsed(); },
                    Qt::DirectConnection);
        });
        return true;
    });
    dialog.installEventFilter(&painted);
    app.exec();
    const double seconds = static_cast<double>(painted_ns) / 1e9;

    stages["engine_done"] = std::round(static_cast<double>(engine_done_ns.load()) / 1e6) / 1000;
    const AuditTotals totals = audit_totals(dialog.results());
    owned.reset();
    mark("dialog_closed");
    std::printf("%s\n", nlohmann::ordered_json{{"members", totals.members},
                                               {"compliant", totals.compliant},
                                               {"fixable", totals.fixable},
                                               {"max_event_gap_ms", max_gap_ms},
                                               {"max_gap_ended_s", max_gap_end_s},
                                               {"gaps_over_50_ms", long_gaps},
                                               {"stages", stages},
                                               {"seconds", seconds}}
                            .dump()
                            .c_str());
    return 0;
}
