/*
 * Runs the bench tool's portrait command as a child process and checks its JSON report and output
 * file against the same detection, cropping and JPEG encoding done in-process. run_bench adds the
 * command name, checks the exit code and parses standard output. The second test feeds bad inputs
 * and checks that no output file appears.
 */
#include "photo/portrait_export.h"
#include "photo/portrait_photo_engine.h"
#include "support/helpers.h"
#include "support/photo_fixtures.h"

#include <QFile>

#include <nlohmann/json.hpp>

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace {

// Parsing runs without exceptions, so output that is not JSON gives a discarded value instead of
// throwing inside the helper; stdout and stderr are printed when the exit code differs.
nlohmann::json run_bench(const QStringList &args, const QString &home, int expected_exit)
{
    const testutil::RunResult r = testutil::run(testutil::bench_bin(), QStringList{"portrait"} + args, home);
    EXPECT_EQ(r.exit_code, expected_exit) << r.out.toStdString() << r.err.toStdString();
    return nlohmann::json::parse(r.out.toStdString(), nullptr, false);
}

TEST(BenchPortrait, WritesThePortraitJpegAndReportsIt)
{
    QTemporaryDir dir;
    const QString out = dir.filePath("out.jpg");
    // A stale file at the output path must be replaced: the bytes read back are compared with a
    // fresh encoding.
    testutil::write_file(out, QByteArray("an older file"));
    const cv::Mat photo = photofix::astronaut();

    // What the tools save: by default resized to their default output size (480 x 640).
    const struct {
        double ratio;
        bool own_size;
    } runs[] = {{0.65, false}, {0.54, false}, {0.65, true}};
    for (const auto &run : runs) {
        SCOPED_TRACE(std::to_string(run.ratio) + (run.own_size ? " own size" : ""));
        QStringList args{photofix::astronaut_path(), out, "--ratio", QString::number(run.ratio)};
        if (run.own_size)
            args << "--own-size";
        const nlohmann::json j = run_bench(args, dir.path(), 0);
        const FaceCropResult expected = detect_face_crop_box(photo, run.ratio);
        const QByteArray written = testutil::read_file(out);
        EXPECT_EQ(j.value("found", false), expected.found);
        const cv::Rect b = expected.box;
        EXPECT_EQ(j.value("box", nlohmann::json()), nlohmann::json({b.x, b.y, b.width, b.height}));
        EXPECT_EQ(j.value("bytes", -1), written.size());
        EXPECT_GE(j.value("seconds", -1.0), 0.0);
        // An empty QSize makes cut_portrait keep the box's own size, which is why the width then
        // equals b.width.
        const QSize output = run.own_size ? QSize() : QSize(480, 640);
        const cv::Mat cut = cut_portrait(photo, b, output);
        EXPECT_EQ(j.value("size", nlohmann::json()), nlohmann::json({cut.cols, cut.rows}));
        EXPECT_EQ(cut.cols, run.own_size ? b.width : 480);
        EXPECT_EQ(written, portrait_jpeg(cut));
        EXPECT_EQ(read_image_bgr(out).size(), cut.size());
    }
    // Only the output file remains, so the tool leaves nothing else in the folder.
    EXPECT_EQ(testutil::list_dir(dir.path()), QStringList{"out.jpg"});
}

TEST(BenchPortrait, BadInputFailsWithoutWriting)
{
    QTemporaryDir dir;
    testutil::write_file(dir.filePath("broken.png"), QByteArray("not an image"));
    const QString out = dir.filePath("out.jpg");

    EXPECT_TRUE(run_bench({dir.filePath("broken.png"), out}, dir.path(), 1).contains("error"));
    EXPECT_TRUE(run_bench({dir.filePath("missing.png"), out}, dir.path(), 1).contains("error"));
    EXPECT_TRUE(run_bench({photofix::astronaut_path(), out, "--ratio", "abc"}, dir.path(), 1).contains("error"));
    // An undecodable image, a missing file, a non-numeric ratio and a missing output argument each
    // exit with 1 and an error key.
    EXPECT_TRUE(run_bench({photofix::astronaut_path()}, dir.path(), 1).contains("error"));
    // A FIFO fails at once with the reason.
    const QString fifo = dir.filePath("fifo.jpg");
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    EXPECT_EQ(run_bench({fifo, out}, dir.path(), 1).value("error", ""),
              "Không đọc được ảnh 'fifo.jpg': không phải tệp thông thường");
    EXPECT_FALSE(QFile::exists(out));
}

}  // namespace
