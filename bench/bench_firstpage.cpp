// velmoran-bench firstpage IN.pdf: the rename tab's first-page picture of IN,
// drawn exactly as the tab draws it (page 1 at 150 dpi, bounded in size).

#include "bench/bench_command.h"
#include "pdf/pages/first_page_picture.h"

namespace {

int run_firstpage(const QStringList &args)
{
    if (args.size() != 1)
        return bench_fail(QStringLiteral("usage: firstpage IN.pdf"));
    const BenchClock clock;
    mu::Bgrx picture;
    try {
        picture = pages::render_first_page(args[0]);
    } catch (const EngineError &e) {
        return bench_fail(Outcome::of(e));
    }
    nlohmann::ordered_json result;
    result["width"] = picture.width;
    result["height"] = picture.height;
    result["dpi"] = pages::kFirstPageDpi;
    result["seconds"] = clock.seconds();
    bench_print(result);
    return 0;
}

const BenchCommand firstpage_command("firstpage", "IN.pdf", run_firstpage);

}  // namespace
