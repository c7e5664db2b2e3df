// Image files read for the windows go through the image codec: the same
// pixels the engines read, upright, transparency over white, and nothing but
// a regular file opened.

#include "support/helpers.h"
#include "support/image_fixtures.h"
#include "widgets/page_picture.h"

#include <QFile>
#include <QImage>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace {

TEST(ReadImagePicture, GivesTheCodecsPixelsInEveryFormat)
{
    // The same quadrant raster with three and with four channels; formats that carry transparency
    // are written from the four-channel one.
    const imgfix::Raster rgb = imgfix::quadrants(32, 16), rgba = imgfix::quadrants(32, 16, 4);
    const struct {
        const char *name;
        std::string bytes;
        imgfix::Raster raster;
    } cases[] = {
        {"a.png", imgfix::png(rgba), rgba},      {"a.webp", imgfix::webp(rgba), rgba},
        {"a.tif", imgfix::tiff({rgb}), rgb},     {"a.bmp", imgfix::bmp(rgb), rgb},
        {"a.gif", imgfix::gif(rgb), rgb},        {"a.ppm", imgfix::pnm(rgb), rgb},
    };
    QTemporaryDir dir;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = dir.filePath(c.name);
        testutil::write_file(path, c.bytes);
        const QImage picture = read_image_picture(path);
        const cv::Mat expected = imgfix::expected_bgr(c.raster);
        ASSERT_EQ(picture.format(), QImage::Format_RGB32);
        ASSERT_EQ(picture.width(), expected.cols);
        ASSERT_EQ(picture.height(), expected.rows);
        // One point inside each quadrant of the 32 x 16 picture, compared within 2 levels per
        // channel.
        for (const auto &[x, y] : {std::pair{4, 4}, {28, 4}, {4, 12}, {28, 12}}) {
            // expected_bgr uses OpenCV's blue-green-red order, hence want[2] for red and want[0]
            // for blue.
            const cv::Vec3b want = expected.at<cv::Vec3b>(y, x);
            const QRgb got = picture.pixel(x, y);
            EXPECT_NEAR(qRed(got), want[2], 2) << x << "," << y;
            EXPECT_NEAR(qGreen(got), want[1], 2) << x << "," << y;
            EXPECT_NEAR(qBlue(got), want[0], 2) << x << "," << y;
        }
    }
}

TEST(ReadImagePicture, StandsUprightAndOpensOnlyARegularFile)
{
    QTemporaryDir dir;
    const QString sideways = dir.filePath("sideways.jpg");
    testutil::write_file(sideways, imgfix::jpeg(imgfix::quadrants(16, 32), 6));
    // Written 16 wide and 32 high, the picture reads back as 32 x 16, turned upright.
    EXPECT_EQ(read_image_picture(sideways).size(), QSize(32, 16));

    const QString pipe = dir.filePath("pipe.png");
    // mkfifo makes a named pipe that carries a picture's name; reading it must give a null image
    // rather than open it.
    ASSERT_EQ(::mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
    EXPECT_TRUE(read_image_picture(pipe).isNull());
    // Bytes that do not decode and a missing file also give a null image.
    testutil::write_file(dir.filePath("broken.png"), std::string("not a picture"));
    EXPECT_TRUE(read_image_picture(dir.filePath("broken.png")).isNull());
    EXPECT_TRUE(read_image_picture(dir.filePath("missing.png")).isNull());
}

}  // namespace
