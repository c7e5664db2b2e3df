// velmoran-bench img2pdf OUT.pdf IMG... [--quality Q] [--page original|a4_p|a4_l]
// velmoran-bench pdf2img IN.pdf OUTDIR [--dpi D] [--format jpg|png|webp]
// The converter's two directions, as its dialog runs them: pictures into one
// PDF, and every page of a PDF into image files that never replace a file.

#include "bench/bench_command.h"
#include "base/native_names.h"
#include "pdf/convert/image_pdf_convert.h"


#include <vector>

namespace {

// Takes "--name value" out of args; false when the value is missing.
bool take_option(QStringList &args, const QString &name, QString *value)
{
    // Takes only the first occurrence of name and removes both it and its value, so what remains
    // is positional. When the option is absent, *value keeps its default. For example, "out.pdf
    // a.jpg --quality 70" leaves "out.pdf a.jpg" and sets the quality to "70".
    const qsizetype at = args.indexOf(name);
    if (at < 0)
        return true;
    if (at + 1 >= args.size())
        return false;
    *value = args[at + 1];
    args.remove(at, 2);
    return true;
}

int run_img2pdf(const QStringList &given)
{
    QStringList args = given;
    QString quality_text = QStringLiteral("85");
    QString page = QStringLiteral("original");
    // At least the output and one picture must remain after both options are taken out.
    if (!take_option(args, QStringLiteral("--quality"), &quality_text) ||
        !take_option(args, QStringLiteral("--page"), &page) || args.size() < 2)
        return bench_fail(QStringLiteral("usage: img2pdf OUT.pdf IMG... [--quality Q] [--page original|a4_p|a4_l]"));
    bool ok = false;
    const int quality = quality_text.toInt(&ok);
    // A non-numeric quality sets ok to false and fails here, as does any value outside 1..100.
    if (!ok || quality < 1 || quality > 100)
        return bench_fail(QStringLiteral("--quality needs 1..100"));
    imgconv::PageLayout layout = imgconv::PageLayout::Original;
    if (page == QLatin1String("a4_p"))
        layout = imgconv::PageLayout::A4Portrait;
    else if (page == QLatin1String("a4_l"))
        layout = imgconv::PageLayout::A4Landscape;
    else if (page != QLatin1String("original"))
        return bench_fail(QStringLiteral("--page is original, a4_p or a4_l"));

    const BenchClock clock;
    std::vector<imgconv::ImageEntry> entries;
    // args[0] is the output, so the pictures start at index 1 and become pages in the order given.
    for (qsizetype i = 1; i < args.size(); ++i)
        entries.push_back({args[i], 0, {}});
    try {
        imgconv::write_images_pdf(entries, layout, quality, args[0]);
    } catch (const EngineError &e) {
        return bench_fail(Outcome::of(e));
    }
    bench_print({{"pages", entries.size()},
                 {"bytes", native::file_size(args[0]).value_or(0)},
                 {"seconds", clock.seconds()}});
    return 0;
}

int run_pdf2img(const QStringList &given)
{
    QStringList args = given;
    QString dpi_text = QStringLiteral("300");
    QString format_text = QStringLiteral("jpg");
    if (!take_option(args, QStringLiteral("--dpi"), &dpi_text) ||
        !take_option(args, QStringLiteral("--format"), &format_text) || args.size() != 2)
        return bench_fail(QStringLiteral("usage: pdf2img IN.pdf OUTDIR [--dpi D] [--format jpg|png|webp]"));
    bool ok = false;
    const int dpi = dpi_text.toInt(&ok);
    imgconv::ImageFormat format;
    // The dpi must parse as a number and lie in 10..1200.
    if (!ok || dpi < 10 || dpi > 1200)
        return bench_fail(QStringLiteral("--dpi needs 10..1200"));
    if (!imgconv::format_from_extension(format_text, &format))
        return bench_fail(QStringLiteral("--format is jpg, png or webp"));

    const BenchClock clock;
    try {
        // One entry per page, with 0-based page indexes taken from the number of page bounds of
        // IN.
        const std::size_t pages = imgconv::pdf_page_bounds(args[0]).size();
        std::vector<imgconv::PageEntry> entries;
        for (std::size_t i = 0; i < pages; ++i)
            entries.push_back({args[0], static_cast<int>(i), 0, {}});
        // Only the paths returned as written are counted and sized.
        const std::vector<QString> written = imgconv::write_pages_as_images(entries, format, dpi, args[1]);
        qint64 bytes = 0;
        for (const QString &path : written)
            bytes += native::file_size(path).value_or(0);
        // Printing inside the try means JSON appears only after every page has been written.
        bench_print({{"images", written.size()}, {"bytes", bytes}, {"seconds", clock.seconds()}});
    } catch (const EngineError &e) {
        return bench_fail(Outcome::of(e));
    }
    return 0;
}

const BenchCommand img2pdf_command("img2pdf", "OUT.pdf IMG... [--quality Q] [--page original|a4_p|a4_l]",
                                   run_img2pdf);
const BenchCommand pdf2img_command("pdf2img", "IN.pdf OUTDIR [--dpi D] [--format jpg|png|webp]", run_pdf2img);

}  // namespace
