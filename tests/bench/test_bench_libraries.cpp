// velmoran-bench's commands load what they use: the PDF and folder commands
// run without OpenCV (its commands live in a module opened only for them).

#include "support/booklet_fixtures.h"
#include "support/helpers.h"
#include "support/member_fixtures.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

struct Case {
    QStringList args;   // IN: the booklet scan, UNIT: the member unit, OUT: a new file
    bool opencv;
};

QStringList with_paths(QStringList args, const QString &dir)
{
    const QString out = dir + "/" + args[0] + ".pdf";
    for (QString &arg : args) {
        if (arg == QLatin1String("IN"))
            arg = dir + "/scans.pdf";
        else if (arg == QLatin1String("UNIT"))
            arg = dir + "/unit";
        else if (arg == QLatin1String("OUT"))
            arg = out;
    }
    return args;
}

TEST(BenchLibraries, PdfCommandsLoadNoOpenCvAndTheOthersOpenTheirModule)
{
    const Case cases[] = {
        {{"booklet", "IN", "OUT"}, false},
        {{"audit", "UNIT"}, false},
        {{"scan", "UNIT", "--recursive"}, false},
        {{"sizescan", "UNIT", "--recursive"}, false},
        {{"genscan", "OUT", "--pages", "1", "--dpi", "50"}, true},
    };
    QTemporaryDir dir;
    testutil::write_file(dir.filePath("scans.pdf"), testutil::make_scans_pdf(testutil::booklet_scans(2, true)));
    memberfix::write_unit(dir.filePath("unit"));
    for (const Case &c : cases) {
        SCOPED_TRACE(c.args.join(' ').toStdString());
        const auto r = testutil::run(testutil::bench_bin(), with_paths(c.args, dir.path()), dir.path(), {},
                                     {"LD_DEBUG=files"});
        ASSERT_EQ(r.exit_code, 0) << r.out.toStdString();
        EXPECT_FALSE(r.out.contains("\"error\"")) << r.out.toStdString();
        EXPECT_TRUE(r.err.contains("libvelmoran_mupdf.so"));
        for (const char *library : {"libopencv_core.so", "libvelmoran_bench_opencv.so"})
            EXPECT_EQ(r.err.contains(library), c.opencv) << library;
    }
}

}  // namespace
