// velmoran-bench pages / blank: the page manager's engine on real files.
//   pages IN... [--out OUT.pdf] [--turns N] [--no-save]: every page drawn at 72
//     dpi as the manager loads it, then N pages turned by 90 and the whole list
//     saved as a new file (OUT numbered as the manager's save does; without OUT,
//     a file in a temporary folder that is removed afterwards).
//   blank IN.pdf: the blank-page verdict of every page, pictures drawn as at loading.

#include "bench/bench_command.h"
#include "base/native_names.h"
#include "pdf/pages/blank_page.h"
#include "pdf/output_paths.h"
#include "pdf/pages/page_assembly.h"
#include "pdf/pages/page_thumbnails.h"

#include <QTemporaryDir>

#include <cstdint>

namespace {

// Both commands draw at this dpi, so blank verdicts judge the same pictures that pages counts.
constexpr double kThumbnailDpi = 72.0;

// Borrows the picture's bytes without copying them. The view is valid only while the picture
// lives, as inside the page callback.
mu::BgrxView view_of(const mu::Bgrx &picture)
{
    return {picture.bytes.get(), picture.width, picture.height, picture.stride()};
}

int run_pages(const QStringList &args)
{
    QStringList inputs;
    QString out;
    int turns = 0;
    bool save = true;
    // A trailing "--out" or "--turns" with no value falls through and is taken as an input file.
    for (int i = 0; i < args.size(); ++i) {
        if (args[i] == QLatin1String("--out") && i + 1 < args.size())
            out = args[++i];
        else if (args[i] == QLatin1String("--turns") && i + 1 < args.size())
            turns = args[++i].toInt();
        else if (args[i] == QLatin1String("--no-save"))
            save = false;
        else
            inputs << args[i];
    }
    if (inputs.isEmpty())
        return bench_fail(QStringLiteral("usage: pages IN... [--out OUT.pdf] [--turns N] [--no-save]"));

    BenchClock clock;
    std::vector<pages::AssemblyItem> items;
    std::int64_t pixels = 0;
    try {
        for (const QString &input : inputs)
            pages::render_document_pages(input, kThumbnailDpi, [&](int page, int, mu::Bgrx &&picture) {
                pixels += static_cast<std::int64_t>(picture.width) * picture.height;
                pages::AssemblyItem item;
                item.path = input;
                item.page_index = page;
                items.push_back(item);
                return true;
            });
    } catch (const EngineError &e) {
        return bench_fail(Outcome::of(e));
    }
    // Taken before any saving, so thumbnail_seconds covers only the drawing.
    const double thumbnail_seconds = clock.seconds();
    nlohmann::ordered_json result;
    result["files"] = inputs.size();
    result["pages"] = items.size();
    result["thumbnail_pixels"] = pixels;
    result["thumbnail_seconds"] = thumbnail_seconds;
    if (!save) {
        result["seconds"] = clock.seconds();
        bench_print(result);
        return 0;
    }

    for (int i = 0; i < turns && i < static_cast<int>(items.size()); ++i)
        items[static_cast<std::size_t>(i)].rotation = 90;
    // Without --out the output goes into this folder, which QTemporaryDir removes when run_pages
    // returns.
    QTemporaryDir scratch;
    const QString target = ensure_unique_output_path(out.isEmpty() ? scratch.filePath("pages.pdf") : out);
    const BenchClock save_clock;
    pages::AssemblyLayout layout;
    try {
        layout = pages::write_pages_pdf(items, target, pages::SaveMode::NewFile);
    } catch (const EngineError &e) {
        return bench_fail(Outcome::of(e));
    }

    result["turned"] = std::min<std::size_t>(static_cast<std::size_t>(std::max(turns, 0)), items.size());
    result["save_seconds"] = save_clock.seconds();
    // The output is null when no --out was given, since that file does not outlast the command.
    result["output"] = out.isEmpty() ? nlohmann::ordered_json() : nlohmann::ordered_json(target.toStdString());
    result["output_pages"] = layout.page_count;
    // The size is read here, while the scratch folder and its file still exist.
    result["output_bytes"] = native::file_size(target).value_or(0);
    result["seconds"] = clock.seconds();
    bench_print(result);
    return 0;
}

int run_blank(const QStringList &args)
{
    if (args.size() != 1)
        return bench_fail(QStringLiteral("usage: blank IN.pdf"));
    const QString input = args[0];
    BenchClock clock;
    pages::BlankPageFinder finder;
    nlohmann::ordered_json list = nlohmann::ordered_json::array();
    nlohmann::ordered_json blank_pages = nlohmann::ordered_json::array();
    try {
        pages::render_document_pages(input, kThumbnailDpi, [&](int page, int, mu::Bgrx &&picture) {
            const pages::BlankVerdict v = finder.judge({view_of(picture), false, input, page});
            nlohmann::ordered_json entry;
            // Callback pages are 0-based, and the JSON reports them 1-based.
            entry["page"] = page + 1;
            entry["blank"] = v.blank;
            entry["has_text"] = v.has_text;
            // Statistics are printed only when the verdict carries them.
            if (v.stats) {
                entry["mean"] = v.stats->mean;
                entry["deviation"] = v.stats->deviation;
                entry["dark_samples"] = v.stats->dark_samples;
            }
            list.push_back(entry);
            if (v.blank)
                blank_pages.push_back(page + 1);
            return true;
        });
    } catch (const EngineError &e) {
        return bench_fail(Outcome::of(e));
    }
    nlohmann::ordered_json result;
    result["pages"] = list;
    result["blank_pages"] = blank_pages;
    result["seconds"] = clock.seconds();
    bench_print(result);
    return 0;
}

// Static registration, as in the other bench files.
const BenchCommand pages_command("pages", "IN... [--out OUT.pdf] [--turns N] [--no-save]", run_pages);
const BenchCommand blank_command("blank", "IN.pdf", run_blank);

}  // namespace
