#pragma once
// The windows live in a module of their own (libvelmoran_gui.so beside the
// program): a console run never loads Qt's widgets, OpenCV or what they pull in.

#include <chrono>

// The module's one entry: brings up the log and the exception hook, the splash,
// then the main window; returns the event loop's code. started: when main was entered.
using GuiModuleMain = int (*)(int argc, char **argv, std::chrono::steady_clock::time_point started);
inline constexpr char kGuiModuleEntry[] = "velmoran_gui_main";
// The module's base name in the program's folder.
inline constexpr char kGuiModuleName[] = "velmoran_gui";

// Opens the module and runs the windows; a module that cannot be opened is
// reported on standard error and ends the start with 1.
int run_gui(int argc, char **argv, std::chrono::steady_clock::time_point started);
