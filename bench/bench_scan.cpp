// velmoran-bench scan ROOT [--recursive] [--ext LIST]: the rename preview, timed,
// with the saved rule catalogue as the rename tab and the console use it.

#include "bench/bench_command.h"
#include "base/native_names.h"
#include "engine/renamer_logic.h"
#include "engine/ruleset_manager.h"


#include <atomic>
#include <stdexcept>

namespace {

int run_scan(const QStringList &args)
{
    if (args.isEmpty())
        return bench_fail(QStringLiteral("usage: scan ROOT [--recursive] [--ext LIST]"));
    const QString root = args[0];
    bool recursive = false;
    QStringList exts{QStringLiteral(".pdf")};
    for (qsizetype i = 1; i < args.size(); ++i) {
        if (args[i] == QStringLiteral("--recursive")) {
            recursive = true;
        } else if (args[i] == QStringLiteral("--ext") && i + 1 < args.size()) {
            exts.clear();
            for (const QString &e : args[++i].split(u','))
                if (!e.trimmed().isEmpty())
                    exts << e.trimmed();
        } else {
            return bench_fail(QStringLiteral("unknown argument: ") + args[i]);
        }
    }
    if (native::kind_of(root) != native::Kind::Folder)
        return bench_fail(QStringLiteral("not a folder: ") + root);
    const RulesetManager rules;
    RenamerEngine engine(rules.get_rules());
    // As the rename tab's scan worker calls it: under a run control that takes
    // every step (and would take a cancel).
    int steps = 0;
    QString last_message;
    const RunControl run([&](const RunStep &step) {
        ++steps;
        last_message = step.message;
    });
    const BenchClock clock;
    const std::vector<PreviewItem> items = engine.scan_directory(root, exts, false, recursive, run);
    const double seconds = clock.seconds();
    int counts[5] = {0, 0, 0, 0, 0};
    for (const PreviewItem &item : items)
        ++counts[static_cast<int>(item.status)];
    bench_print({{"files", items.size()},
                 {"ready", counts[static_cast<int>(PreviewStatus::READY)]},
                 {"same", counts[static_cast<int>(PreviewStatus::SAME_NAME)]},
                 {"no_rule", counts[static_cast<int>(PreviewStatus::NO_RULE)]},
                 {"no_code", counts[static_cast<int>(PreviewStatus::NO_CODE)]},
                 {"unreadable_name", counts[static_cast<int>(PreviewStatus::UNREADABLE_NAME)]},
                 {"progress_steps", steps},
                 {"seconds", seconds}});
    return 0;
}

const BenchCommand scan_command("scan", "ROOT [--recursive] [--ext LIST] (the saved rules, as the rename tab)", run_scan);

}  // namespace
