// velmoran-bench sizescan ROOT [--branch | --recursive]: the size-reduction
// tool's scan as its worker runs it: the listing handed over at once, then
// every PDF measured and its signature field tested, reported in list order.

#include "bench/bench_command.h"
#include "base/native_names.h"
#include "pdf/sizing/size_scan.h"


namespace {

// Times the size-reduction tool's scan of one folder. It parses the flags, lists the folder either
// as a branch listing (PDFs plus a count of other files) or as a flat or recursive PDF list, then
// runs measure_in_order over the PDFs. Each report adds to counts of valid files, files with an
// over-size page, signed files and pages, and one JSON object prints them with three clock
// readings.
constexpr const char *USAGE = "ROOT [--branch | --recursive]";

int run_sizescan(const QStringList &args)
{
    if (args.isEmpty())
        return bench_fail(QStringLiteral("usage: sizescan ") + QString::fromLatin1(USAGE));
    const QString root = args[0];
    bool branch = false;
    bool recursive = false;
    for (qsizetype i = 1; i < args.size(); ++i) {
        if (args[i] == QLatin1String("--branch"))
            branch = true;
        else if (args[i] == QLatin1String("--recursive"))
            recursive = true;
        else
            return bench_fail(QStringLiteral("unknown argument: ") + args[i]);
    }
    if (native::kind_of(root) != native::Kind::Folder)
        return bench_fail(QStringLiteral("not a folder: ") + root);

    const BenchClock clock;
    CompressionFileList pdfs;
    std::size_t others = 0;
    // --branch wins over --recursive: when both are given, the recursive flag is never read.
    if (branch) {
        BranchListing listing = *list_branch_files(root, {});
        pdfs = std::move(listing.pdfs);
        others = listing.others.size();
    } else {
        pdfs = *list_pdf_files(root, recursive, {});
    }
    // Seconds to the finished listing, before any file is measured.
    const double listed = clock.seconds();
    double first_report = 0;
    int valid = 0;
    int over = 0;
    int signed_files = 0;
    std::size_t pages = 0;
    // The progress callback does nothing, so only the report callback counts. first_report is
    // taken at index 0's report, so with no PDFs it stays 0.
    measure_in_order(pdfs, {}, [](int) {}, [&](int i, const PdfScanReport &r) {
        if (i == 0)
            first_report = clock.seconds();
        valid += r.page_details.valid ? 1 : 0;
        over += r.page_details.has_over_page ? 1 : 0;
        signed_files += r.is_signed ? 1 : 0;
        pages += r.page_details.page_sizes.size();
    });
    bench_print({{"pdfs", pdfs.size()},
                 {"others", others},
                 {"pages", pages},
                 {"valid", valid},
                 {"with_page_over", over},
                 {"signed", signed_files},
                 {"listed_seconds", listed},
                 {"first_report_seconds", first_report},
                 {"seconds", clock.seconds()}});
    return 0;
}

const BenchCommand sizescan_command("sizescan", USAGE, run_sizescan);

}  // namespace
