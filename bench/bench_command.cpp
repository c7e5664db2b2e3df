/*
 * Keeps a registry of bench commands, ordered by name and filled by each BenchCommand object as it
 * is constructed, and runs the one named by argv[1] with the later arguments decoded to QStrings.
 * Every command reports through bench_print, one JSON line on stdout, where strings holding bytes
 * that are not UTF-8 are shown with U+FFFD. bench_run needs argc of at least 2 and a registered
 * name, since at() throws outside its try; bench_has is there to check the name first.
 */
#include "bench/bench_command.h"
#include "base/native_names.h"

#include <cstdio>
#include <exception>
#include <map>

namespace {

struct Entry {
    const char *usage;
    BenchFn fn;
};

std::map<std::string, Entry> &registry()
{
    // A function-local static is constructed on first use, so BenchCommand objects in other files
    // can register during static initialization whatever order those files are initialized in.
    static std::map<std::string, Entry> commands;
    return commands;
}

// Texts as they can be shown: the bytes of a name that are not UTF-8 as U+FFFD.
nlohmann::ordered_json shown(const nlohmann::ordered_json &value)
{
    // A string is rebuilt only when it holds raw bytes; any other string is returned unchanged.
    if (value.is_string()) {
        const QString text = QString::fromStdString(value.get<std::string>());
        return native::has_raw_bytes(text) ? nlohmann::ordered_json(native::shown(text).toStdString()) : value;
    }
    if (!value.is_structured())
        return value;
    // Arrays and objects are copied and each member is passed through shown again, so nested
    // strings are covered at any depth.
    nlohmann::ordered_json out = value;
    for (auto &item : out.items())
        item.value() = shown(item.value());
    return out;
}

}  // namespace

BenchCommand::BenchCommand(const char *name, const char *usage, BenchFn fn)
{
    // A second command with the same name replaces the first.
    registry()[name] = Entry{usage, fn};
}

void bench_list(BenchListFn each)
{
    for (const auto &[name, entry] : registry())
        each(name.c_str(), entry.usage);
}

bool bench_has(const char *name)
{
    return registry().count(name) != 0;
}

int bench_run(int argc, char **argv)
{
    const Entry &entry = registry().at(argv[1]);
    QStringList args;
    for (int i = 2; i < argc; ++i)
        args << native::decode(argv[i]);   // a path keeps its bytes
    // Whatever a command lets through ends as its error line, never as an abort.
    try {
        return entry.fn(args);
    } catch (const std::exception &e) {
        return bench_fail(Outcome::failure(EngineError::code_of(e), QString::fromUtf8(e.what())));
    }
}

void bench_print(const nlohmann::ordered_json &value)
{
    // dump(-1) keeps the whole value on one line, and the replace handler writes bad UTF-8 as
    // U+FFFD instead of throwing. The flush sends each line at once, even into a pipe.
    std::printf("%s\n", shown(value).dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace).c_str());
    std::fflush(stdout);
}

int bench_fail(const QString &message)
{
    bench_print({{"error", message.toStdString()}});
    return 1;
}

int bench_fail(const Outcome &failed)
{
    bench_print({{"error", failed.error.toStdString()}, {"code", error_code_word(failed.code).toString().toStdString()}});
    return 1;
}

fsafe::Result bench_write_output(const QString &path, const std::string &bytes)
{
    // fromRawData does not copy, which works here because bytes outlives the call.
    return fsafe::write_file_atomic(path, QByteArray::fromRawData(bytes.data(), static_cast<qsizetype>(bytes.size())));
}
