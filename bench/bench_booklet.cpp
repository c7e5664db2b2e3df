// velmoran-bench booklet IN.pdf OUT.pdf [--set NAME=VALUE ...] [--overwrite]
#include "bench/bench_command.h"
#include "pdf/booklet/booklet_pdf_engine.h"

#include <cmath>
#include <functional>
#include <map>

namespace {

using booklet::ProcessingOptions;
using Setter = std::function<bool(ProcessingOptions &, const QString &)>;

// Only the exact words true, 1, false and 0 count, so True or yes are refused. On refusal the
// field is left as it was and false comes back, which run_booklet reports as a bad value.
bool set_flag(bool &field, const QString &value)
{
    if (value == "true" || value == "1")
        field = true;
    else if (value == "false" || value == "0")
        field = false;
    else
        return false;
    return true;
}

bool set_page(std::optional<std::int64_t> &field, const QString &value)
{
    // An empty value, as in content_page_end=, or the word none clears the bound.
    if (value.isEmpty() || value == "none") {
        field.reset();
        return true;
    }
    bool ok = false;
    // A value that is not a whole number leaves the field unchanged and returns false. Zero and
    // negative numbers pass this check.
    const qlonglong n = value.toLongLong(&ok);
    if (ok)
        field = n;
    return ok;
}

// An option named by its word; an unknown word throws the engine's refusal.
template <typename E>
Setter word(E ProcessingOptions::*field)
{
    // The comma operator assigns first and then yields true, so this setter never returns false.
    // An unknown word throws from parse_option and reaches run_booklet's catch of PdfEngineError
    // instead.
    return [field](ProcessingOptions &o, const QString &v) { return o.*field = booklet::parse_option<E>(v), true; };
}

const std::map<QString, Setter> &setters()
{
    // Built once, on the first call. The keys are exactly the names accepted after --set.
    static const std::map<QString, Setter> table = {
        {"cut_percent",
         [](ProcessingOptions &o, const QString &v) {
             bool ok = false;
             o.cut_percent = v.toDouble(&ok);
             // The word nan, in any case, is taken as a NaN percent only when the number
             // conversion has failed.
             if (!ok && v.compare("nan", Qt::CaseInsensitive) == 0) {
                 o.cut_percent = std::nan("");
                 ok = true;
             }
             return ok;
         }},
        {"split_mode", word(&ProcessingOptions::split_mode)},
        {"half_order", word(&ProcessingOptions::half_order)},
        {"rotation_mode", word(&ProcessingOptions::rotation_mode)},
        {"post_rotation_mode", word(&ProcessingOptions::post_rotation_mode)},
        {"output_mode", word(&ProcessingOptions::output_mode)},
        {"allow_nonstandard_page_count",
         [](ProcessingOptions &o, const QString &v) { return set_flag(o.allow_nonstandard_page_count, v); }},
        {"keep_first_source_page_intact",
         [](ProcessingOptions &o, const QString &v) { return set_flag(o.keep_first_source_page_intact, v); }},
        {"keep_last_source_page_intact",
         [](ProcessingOptions &o, const QString &v) { return set_flag(o.keep_last_source_page_intact, v); }},
        {"cover_rotation_mode", word(&ProcessingOptions::cover_rotation_mode)},
        {"content_page_start",
         [](ProcessingOptions &o, const QString &v) { return set_page(o.content_page_start, v); }},
        {"content_page_end", [](ProcessingOptions &o, const QString &v) { return set_page(o.content_page_end, v); }},
    };
    return table;
}

int run_booklet(const QStringList &args)
{
    QStringList paths;
    ProcessingOptions options;
    bool overwrite = false;
    // Options and paths may come in any order. A later --set of the same name overrides an earlier
    // one.
    for (int i = 0; i < args.size(); ++i) {
        if (args[i] == "--overwrite") {
            overwrite = true;
        } else if (args[i] == "--set") {
            if (++i >= args.size())
                return bench_fail("--set needs NAME=VALUE");
            const qsizetype eq = args[i].indexOf('=');
            // Without '=', eq is -1, so left() yields the whole argument and the value is empty.
            // For content_page_end=12 the name is content_page_end and the value is 12.
            const QString name = args[i].left(eq), value = eq < 0 ? QString() : args[i].mid(eq + 1);
            const auto it = setters().find(name);
            // Even a known name is refused when it has no '='.
            if (eq < 0 || it == setters().end())
                return bench_fail("unknown option in --set " + args[i]);
            try {
                if (!it->second(options, value))
                    return bench_fail("bad value in --set " + args[i]);
            } catch (const booklet::PdfEngineError &e) {
                // The engine's refusal is reported with its message and its code word.
                return bench_fail(Outcome::of(e));
            }
        } else {
            paths << args[i];
        }
    }
    // Exactly two positional arguments are needed: the input first, then the output.
    if (paths.size() != 2)
        return bench_fail("usage: booklet IN.pdf OUT.pdf [--set NAME=VALUE ...] [--overwrite]");

    const BenchClock clock;
    try {
        // The clock covers only this processing, because it is read while the result is being
        // printed.
        const booklet::ProcessingResult r = booklet::process_pdf(paths[0], paths[1], options, overwrite);
        bench_print({{"output_path", r.output_path.toStdString()},
                     {"output_pages", r.output_pages},
                     {"logical_pages", r.logical_pages},
                     {"source_content_pages", r.source_content_pages},
                     {"size_bytes", r.size_bytes},
                     {"seconds", clock.seconds()}});
        return 0;
    } catch (const booklet::PdfEngineError &e) {
        return bench_fail(Outcome::of(e));
    }
}

// Registered as "booklet" before main runs.
const BenchCommand command("booklet", "IN.pdf OUT.pdf [--set NAME=VALUE ...] [--overwrite]", run_booklet);

}  // namespace
