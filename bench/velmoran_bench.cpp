/*
 * Runs one named benchmark command, a built-in one first and then one from a loaded module; any
 * other name prints the merged usage of both and returns 2. bench_run_in_module runs a module
 * command from a QStringList through a C-style argument vector.
 */
#include "bench/bench_module.h"
#include "base/native_names.h"
#include "base/resource_paths.h"


#include <cstdio>
#include <map>
#include <string>
#include <vector>

namespace {

// The module of the OpenCV commands, or null (error says why); it stays loaded.
const BenchModule *open_module(QString &error)
{
    const auto entry = reinterpret_cast<BenchModuleEntry>(program_module_entry(kBenchModuleName, kBenchModuleEntry, error));
    return entry ? entry() : nullptr;
}

// Sorted by name for the usage listing; a name listed twice keeps the last usage given.
std::map<std::string, std::string> &usages()
{
    static std::map<std::string, std::string> lines;
    return lines;
}

void add_usage(const char *name, const char *usage)
{
    usages()[name] = usage;
}

int usage(const BenchModule *module, const QString &error)
{
    bench_list(add_usage);
    if (module)
        module->list(add_usage);
    std::fprintf(stderr, "usage: velmoran-bench COMMAND ARGS...\n");
    for (const auto &[name, line] : usages())
        std::fprintf(stderr, "  %s %s\n", name.c_str(), line.c_str());
    if (!module)
        std::fprintf(stderr, "(the OpenCV commands are missing: %s)\n", error.toLocal8Bit().constData());
    return 2;
}

}  // namespace

int bench_run_in_module(const char *name, const QStringList &args)
{
    QString error;
    const BenchModule *module = open_module(error);
    if (!module || !module->has(name))
        return bench_fail(QStringLiteral("the OpenCV commands are missing: ") + error);
    // bytes owns each argument and argv only points into them, so bytes must stay untouched until
    // run returns; argv ends with a null entry.
    std::vector<QByteArray> bytes{"velmoran-bench", name};
    for (const QString &arg : args)
        bytes.push_back(native::encode(arg));
    std::vector<char *> argv;
    for (QByteArray &word : bytes)
        argv.push_back(word.data());
    argv.push_back(nullptr);
    return module->run(static_cast<int>(bytes.size()), argv.data());
}

int main(int argc, char **argv)
{
    // A built-in command wins over a module command of the same name, and the module is opened
    // only when no built-in command matches.
    if (argc >= 2 && bench_has(argv[1]))
        return bench_run(argc, argv);
    QString error;
    const BenchModule *module = open_module(error);
    if (argc >= 2 && module && module->has(argv[1]))
        return module->run(argc, argv);
    return usage(module, error);
}
