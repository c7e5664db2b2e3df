// velmoran-bench-ui audit ROOT [--model DANGBO|CHIBO|DANGVIEN]: opens the audit
// centre on ROOT with its default options (saved rules and exclusions, as the
// window opens it), presses its start button and prints
// one JSON line: the seconds until the results are shown, and how long the GUI
// thread went at most without serving its event loop (a 5 ms timer's largest gap).
// Run by hand (QT_QPA_PLATFORM=offscreen, or under a display), next to
// `velmoran-bench audit ROOT`, which times the engine alone.

#include "bench/ui/bench_ui.h"
#include "engine/ruleset_manager.h"
#include "ui/main/audit_views.h"
#include "ui/main/overview_audit_dialog.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cstdio>

int run_audit_centre(QApplication &app, const QStringList &args)
{
    if (args.isEmpty())
        return bench_ui_fail("usage: velmoran-bench-ui audit ROOT [--model DANGBO|CHIBO|DANGVIEN]");
    const UnitModel model = args.size() >= 3 && args[1] == QLatin1String("--model")
                                ? find_unit_model(args[2]).value_or(UnitModel::DANGBO)
                                : UnitModel::DANGBO;

    const RulesetManager rules;
    RenamerEngine engine(rules.get_rules());
    OverviewAuditDialog dialog(engine, args[0], engine.rules());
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
    QTimer ticker;
    ticker.setInterval(5);
    QObject::connect(&ticker, &QTimer::timeout, [&] {
        const qint64 gap = since_tick.restart();
        if (gap > max_gap_ms) {
            max_gap_ms = gap;
            max_gap_end_s = static_cast<double>(clock.nsecsElapsed()) / 1e9;
        }
        if (!dialog.worker_running() && start->isEnabled())
            app.quit();
    });
    QTimer::singleShot(0, [&] {
        clock.start();
        since_tick.start();
        ticker.start();
        start->click();
    });
    app.exec();
    const double seconds = static_cast<double>(clock.nsecsElapsed()) / 1e9;

    const AuditTotals totals = audit_totals(dialog.results());
    std::printf("%s\n", nlohmann::ordered_json{{"members", totals.members},
                                               {"compliant", totals.compliant},
                                               {"fixable", totals.fixable},
                                               {"max_event_gap_ms", max_gap_ms},
                                               {"max_gap_ended_s", max_gap_end_s},
                                               {"seconds", seconds}}
                            .dump()
                            .c_str());
    return 0;
}
