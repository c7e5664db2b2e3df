// velmoran-bench img2pdf and pdf2img: what they write and report, and their usage errors.

#include "support/helpers.h"
#include "support/image_fixtures.h"
#include "support/pdf_builder.h"

#include <QDir>
#include <QTemporaryDir>

#include <nlohmann/json.hpp>

#include <gtest/gtest.h>

namespace {

// Runs the bench binary with home as its home directory and checks the exit code, printing both
// streams on a mismatch. Standard output is parsed with exceptions off, so output that is not JSON
// gives a discarded value instead of a throw.
nlohmann::json run_bench(const QStringList &args, const QString &home, int expected_exit)
{
    const testutil::RunResult r = testutil::run(testutil::bench_bin(), args, home);
    EXPECT_EQ(r.exit_code, expected_exit) << r.out.toStdString() << r.err.toStdString();
    return nlohmann::json::parse(r.out.toStdString(), nullptr, false);
}

TEST(BenchImageConvert, BothDirectionsRoundTrip)
{
    QTemporaryDir dir;
    const QString img = dir.filePath("a.png");
    testutil::write_file(img, imgfix::png(imgfix::quadrants(64, 32)));
    const QString pdf = dir.filePath("out.pdf");
    // The output path comes first and then the pictures; the same image given twice makes two
    // pages.
    nlohmann::json j = run_bench({"img2pdf", pdf, img, img, "--quality", "85", "--page", "a4_p"}, dir.path(), 0);
    EXPECT_EQ(j.value("pages", 0), 2);
    EXPECT_GT(j.value("bytes", 0), 0);

    QDir(dir.path()).mkdir("pages");
    j = run_bench({"pdf2img", pdf, dir.filePath("pages"), "--dpi", "150", "--format", "png"}, dir.path(), 0);
    EXPECT_EQ(j.value("images", 0), 2);
    // Names are built from the PDF's base name and a three-digit page number.
    EXPECT_EQ(testutil::list_dir(dir.filePath("pages")), (QStringList{"out_Trang_001.png", "out_Trang_002.png"}));

    // Usage errors: no picture, quality 0, format gif, a missing input PDF. Each must exit with 1
    // and report an error key.
    for (const QStringList &bad : {QStringList{"img2pdf", pdf}, QStringList{"img2pdf", pdf, img, "--quality", "0"},
                                   QStringList{"pdf2img", pdf, dir.path(), "--format", "gif"},
                                   QStringList{"pdf2img", dir.filePath("missing.pdf"), dir.path()}}) {
        j = run_bench(bad, dir.path(), 1);
        EXPECT_TRUE(j.contains("error")) << bad.join(' ').toStdString();
    }
}

}  // namespace
