// velmoran-bench pagesizes / compress: the size-compliance engine on real files.

#include "bench/bench_command.h"
#include "pdf/sizing/size_engine.h"

#include <QFileInfo>

namespace {

nlohmann::ordered_json to_json(const std::vector<std::int64_t> &values)
{
    // Starting from array() makes an empty vector print as [] rather than null.
    nlohmann::ordered_json list = nlohmann::ordered_json::array();
    for (auto v : values)
        list.push_back(v);
    return list;
}

// Prints the page count, every page's size, the pages over the limit and the largest size. The
// exit code follows details.valid, so an invalid file still prints its JSON but returns 1.
int pagesizes(const QStringList &args)
{
    if (args.size() != 1)
        return bench_fail(QStringLiteral("usage: pagesizes IN.pdf"));
    BenchClock clock;
    const PageDetails details = get_pdf_page_details(args[0]);
    nlohmann::ordered_json over = nlohmann::ordered_json::array();
    for (int page : details.over_pages)
        over.push_back(page);
    nlohmann::ordered_json out;
    out["total_pages"] = details.total_pages;
    out["page_sizes"] = to_json(details.page_sizes);
    out["over_pages"] = over;
    out["max_page_size"] = details.max_page_size;
    out["valid"] = details.valid;
    // The summary and the error word are added only for an invalid file.
    if (!details.valid) {
        out["summary"] = details.summary_str.toStdString();
        out["code"] = error_code_word(details.code).toString().toStdString();
    }
    out["seconds"] = clock.seconds();
    bench_print(out);
    return details.valid ? 0 : 1;
}

// As the compress workers call it: automatic level unless told, no forcing,
// both rules on, the caller's own output name.
int compress(const QStringList &args)
{
    QStringList paths;
    QString level = QStringLiteral("auto");
    bool strip = false;
    // Options may stand anywhere among the paths. A trailing "--level" with no value falls through
    // to the paths: "a.pdf b.pdf --level" gives three paths and the usage error.
    for (int i = 0; i < args.size(); ++i) {
        if (args[i] == QLatin1String("--level") && i + 1 < args.size())
            level = args[++i];
        else if (args[i] == QLatin1String("--strip-signatures"))
            strip = true;
        else
            paths << args[i];
    }
    if (paths.size() != 2)
        return bench_fail(
            QStringLiteral("usage: compress IN.pdf OUT.pdf [--level auto|1|2|3] [--strip-signatures]"));
    BenchClock clock;
    const CompressionLevel chosen(level);   // "auto", or a level text as callers give it
    CompressResult result;
    // An exception from the engine becomes {"error", "code"} through bench_fail, with the code
    // taken from EngineError::code_of, and the command returns 1.
    try {
        result = compress_pdf_file(paths[0], paths[1],
                                   {.compression_level = chosen, .ensure_unique = false, .strip_signatures = strip});
    } catch (const std::exception &e) {
        return bench_fail(Outcome::failure(EngineError::code_of(e), QString::fromUtf8(e.what())));
    }
    nlohmann::ordered_json out;
    out["ok"] = result.ok;
    out["orig_size"] = result.orig_size;
    out["new_size"] = result.new_size;
    out["output"] = result.actual_output_path.toStdString();
    // The error text is printed whenever it is non-empty, and the code word only when the result
    // tests false.
    if (!result.error.isEmpty())
        out["error"] = result.error.toStdString();
    if (!result)
        out["code"] = error_code_word(result.code).toString().toStdString();
    out["seconds"] = clock.seconds();
    bench_print(out);
    return result.ok ? 0 : 1;
}

// These static objects register both commands through the BenchCommand constructor as the program
// starts.
const BenchCommand pagesizes_command("pagesizes", "IN.pdf", pagesizes);
const BenchCommand compress_command("compress", "IN.pdf OUT.pdf [--level auto|1|2|3] [--strip-signatures]",
                                    compress);

}  // namespace
