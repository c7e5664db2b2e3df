#pragma once
// The commands that need OpenCV (pictures decoded, drawn, resized or compared)
// live in a module of their own (libvelmoran_bench_opencv.so beside
// velmoran-bench), opened only when one of them runs: the PDF and folder
// commands load neither OpenCV nor what it pulls in (TBB, LAPACK, X11...).

#include "bench/bench_command.h"

struct BenchModule {
    void (*list)(BenchListFn each);
    bool (*has)(const char *name);
    int (*run)(int argc, char **argv);
};

using BenchModuleEntry = const BenchModule *(*)();
inline constexpr char kBenchModuleEntry[] = "velmoran_bench_module";
// The module's base name in the bench's folder.
inline constexpr char kBenchModuleName[] = "velmoran_bench_opencv";

// In velmoran-bench: runs the module's command name with args (a command of
// the program hands over the part of its work that needs OpenCV this way).
int bench_run_in_module(const char *name, const QStringList &args);
