/*
 * Chooses between the console and the windows from the parsed arguments. Any console option runs
 * the renamer engine either once or as an interactive menu; otherwise the window module is loaded.
 * Every path ends through std::exit with its code, and a bad argument ends with 2 after a usage
 * line on standard error.
 */
#include "app/cli_args.h"
#include "app/cli_mode.h"
#include "app/console.h"
#include "app/gui_start.h"
#include "base/native_names.h"
#include "engine/renamer_logic.h"
#include "engine/ruleset_manager.h"

#include <QFileInfo>
#include <QStringList>

#include <algorithm>
#include <chrono>
#include <clocale>
#include <cstdlib>
#include <exception>

namespace {

QStringList program_arguments(int argc, char **argv)
{
    QStringList args;
    for (int i = 1; i < argc; ++i)
        args << native::decode(argv[i]);   // a path keeps its bytes
    return args;
}

bool console_mode_chosen(const CliOptions &o)
{
    // Any one of these options picks the console; with none of them, main loads the windows.
    return o.cli || !o.folder.isEmpty() || o.execute || o.undo || o.recursive || o.help;
}

int run_console(const CliOptions &options)
{
    if (options.help) {
        print_cli_help();
        return 0;
    }
    RulesetManager rules_mgr;
    RenamerEngine engine(rules_mgr.get_rules());
    // A folder or an undo runs a single pass and returns its code. The interactive menu instead
    // needs a readable standard input.
    if (!options.folder.isEmpty() || options.undo)
        return run_cli_one_shot(options, engine);
    if (!stdin_available()) {
        out_line();
        out_line(QStringLiteral("[!] Chế độ Menu tương tác CLI cần được mở từ cửa sổ CMD/Terminal."));
        out_line(QStringLiteral("    Vui lòng mở CMD và gõ: Velmoran.exe --cli"));
        out_line();
        return 0;
    }
    try {
        run_cli_interactive(engine, rules_mgr);
    } catch (const std::exception &e) {
        out_line();
        out_line(QStringLiteral("[LỖI CLI] %1").arg(QString::fromUtf8(e.what())));
    }
    return 0;
}

}  // namespace

int main(int argc, char **argv)
{
    const auto started = std::chrono::steady_clock::now();
    // A QT_LOGGING_RULES the user already set is left as it is; otherwise Qt's platform-plugin
    // messages are silenced.
    if (!std::getenv("QT_LOGGING_RULES"))
        ::setenv("QT_LOGGING_RULES", "qt.qpa.screen.warning=false;qt.qpa.*=false", 1);
    std::setlocale(LC_ALL, "");
    attach_win_console();

    const CliParse parsed = parse_cli_args(program_arguments(argc, argv));
    if (parsed.error) {
        const QString program = QFileInfo(QString::fromLocal8Bit(argv[0])).fileName();
        err_line(cli_usage_line(program));
        err_line(QStringLiteral("%1: error: %2").arg(program, *parsed.error));
        std::exit(2);
    }
    if (console_mode_chosen(parsed.options)) {
        const int code = run_console(parsed.options);
        // A failed flush turns a 0 into 1, while a larger code is kept, e.g. 3 stays 3.
        std::exit(finish_output() ? code : std::max(code, 1));
    }
    std::exit(run_gui(argc, argv, started));
}
