/*
 * Looks up the window module's entry function by name and runs it. If the lookup fails, its error
 * text goes to standard error and the start ends with 1.
 */
#include "app/gui_start.h"

#include "app/console.h"
#include "base/resource_paths.h"


int run_gui(int argc, char **argv, std::chrono::steady_clock::time_point started)
{
    QString error;
    const auto entry = reinterpret_cast<GuiModuleMain>(program_module_entry(kGuiModuleName, kGuiModuleEntry, error));
    if (!entry) {
        err_line(QStringLiteral("LỖI: Không nạp được giao diện cửa sổ %1").arg(error));
        return 1;
    }
    return entry(argc, argv, started);
}
