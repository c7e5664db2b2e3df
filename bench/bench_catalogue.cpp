// velmoran-bench catalogue RULES_JSON: loads the file as the user's rules.json
// (in a scratch APPDATA) and saves it again, timed.

#include "bench/bench_command.h"
#include "engine/ruleset_manager.h"

#include <QDir>
#include <QTemporaryDir>

namespace {

int run_catalogue(const QStringList &args)
{
    if (args.size() != 1)
        return bench_fail(QStringLiteral("usage: catalogue RULES_JSON"));
    QTemporaryDir appdata;
    const QString folder = appdata.filePath(QStringLiteral("Velmoran"));
    // Read as the manager reads it: a folder, a device or a FIFO is refused, never waited on.
    const fsafe::FileBytes rules = fsafe::read_regular_file(args[0]);
    if (!rules)
        return bench_fail(QStringLiteral("cannot read ") + args[0] + QStringLiteral(": ") + rules.error);
    if (!QDir().mkpath(folder))
        return bench_fail(QStringLiteral("cannot create ") + folder);
    if (const fsafe::Result copied = bench_write_output(folder + QStringLiteral("/rules.json"), rules.data); !copied)
        return bench_fail(QStringLiteral("cannot copy ") + args[0] + QStringLiteral(": ") + copied.error);
    qputenv("APPDATA", appdata.path().toUtf8());

    const BenchClock load_clock;
    RulesetManager manager;
    const double load_seconds = load_clock.seconds();
    const BenchClock save_clock;
    const bool saved = manager.save_to_json(appdata.filePath(QStringLiteral("saved.json")));
    const double save_seconds = save_clock.seconds();
    if (!saved)
        return bench_fail(QStringLiteral("save failed"));
    bench_print({{"rules", manager.get_rules()->size()},
                 {"load_seconds", load_seconds},
                 {"save_seconds", save_seconds},
                 {"seconds", load_seconds + save_seconds}});
    return 0;
}

const BenchCommand catalogue_command("catalogue", "RULES_JSON", run_catalogue);

}  // namespace
