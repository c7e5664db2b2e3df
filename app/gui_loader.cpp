#include "app/gui_start.h"

#include "app/console.h"
#include "base/resource_paths.h"

#include <QLibrary>

int run_gui(int argc, char **argv, std::chrono::steady_clock::time_point started)
{
    // QLibrary adds the platform's prefix and suffix (lib….so); the module stays loaded.
    QLibrary module(get_program_file_path(QString::fromLatin1(kGuiModuleName)));
    const auto entry = reinterpret_cast<GuiModuleMain>(module.resolve(kGuiModuleEntry));
    if (!entry) {
        err_line(QStringLiteral("LỖI: Không nạp được giao diện cửa sổ %1: %2").arg(module.fileName(), module.errorString()));
        return 1;
    }
    return entry(argc, argv, started);
}
