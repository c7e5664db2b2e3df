#pragma once
// Subcommands of velmoran-bench: each file registers one with a static BenchCommand.
// A command prints one JSON object on stdout and returns the exit code.

#include "base/file_safety.h"

#include <QStringList>

#include <nlohmann/json.hpp>

#include <chrono>
#include <string>

using BenchFn = int (*)(const QStringList &args);

struct BenchCommand {
    BenchCommand(const char *name, const char *usage, BenchFn fn);
};

// The commands registered in this program or module: each name with its usage line.
using BenchListFn = void (*)(const char *name, const char *usage);
void bench_list(BenchListFn each);
bool bench_has(const char *name);
// Runs the command argv[1] (one this program or module registered) with the rest as its arguments.
int bench_run(int argc, char **argv);

// Prints value as one compact JSON line.
void bench_print(const nlohmann::ordered_json &value);
// Prints {"error": message} and returns 1.
int bench_fail(const QString &message);
// Prints {"error": its message, "code": its kind's word} and returns 1.
int bench_fail(const Outcome &failed);
// Writes a generated file as the program writes its outputs: through a
// temporary beside path, replacing only a regular file (never a link, a
// folder or a FIFO).
fsafe::Result bench_write_output(const QString &path, const std::string &bytes);

class BenchClock {
public:
    double seconds() const
    {
        return std::chrono::duration<double>(std::chrono::steady_clock::now() - start_).count();
    }

private:
    std::chrono::steady_clock::time_point start_ = std::chrono::steady_clock::now();
};
