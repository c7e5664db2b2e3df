// velmoran-bench-ui [--home DIR] COMMAND ARGS...: one driver for the timed
// windows, run by hand (QT_QPA_PLATFORM=offscreen, or under a display), on a
// temporary HOME, or on DIR: the saved stores a peer run reads too (a new
// HOME first writes the rule catalogue, which the window finds written).

#include "bench/ui/bench_ui.h"
#include "ui/services/guarded_application.h"
#include "ui/services/theme.h"

#include <QTemporaryDir>

#include <nlohmann/json.hpp>

#include <cstdio>
#include <cstring>
#include <optional>

namespace {

struct Command {
    const char *name;
    const char *usage;
    int (*run)(QApplication &, const QStringList &);
};

const Command kCommands[] = {
    {"audit", "ROOT [--model DANGBO|CHIBO|DANGVIEN]", run_audit_centre},
    {"preview", "FOLDER [--recursive] [--repeat N]", run_window_preview},
    {"booklet", "IN.pdf [--repeat N]", run_booklet_preview},
    {"empty-window", "(prints the seconds to the first paint of an empty styled QMainWindow)", run_empty_window},
};

int usage()
{
    std::fprintf(stderr, "usage: velmoran-bench-ui [--home DIR] COMMAND ARGS...\n");
    for (const Command &command : kCommands)
        std::fprintf(stderr, "  %s %s\n", command.name, command.usage);
    return 2;
}

QElapsedTimer &started()
{
    static QElapsedTimer clock;
    return clock;
}

}  // namespace

const QElapsedTimer &bench_ui_clock() { return started(); }

int bench_ui_fail(const char *message)
{
    std::printf("%s\n", nlohmann::json{{"error", message}}.dump().c_str());
    return 1;
}

int main(int argc, char **argv)
{
    started().start();
    const int first = argc >= 3 && std::strcmp(argv[1], "--home") == 0 ? 3 : 1;   // the command's place
    const Command *chosen = nullptr;
    for (const Command &command : kCommands)
        if (argc > first && std::strcmp(argv[first], command.name) == 0)
            chosen = &command;
    if (!chosen)
        return usage();

    std::optional<QTemporaryDir> home;
    if (first == 3) {
        qputenv("HOME", argv[2]);
    } else {
        home.emplace();
        qputenv("HOME", home->path().toUtf8());
    }
    GuardedApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Velmoran"));
    QApplication::setOrganizationName(QStringLiteral("Tavirel_Lab"));
    apply_application_look(app);
    return chosen->run(app, QApplication::arguments().mid(first + 1));
}
