// velmoran-bench genphotos OUTDIR [--count N] [--width W] [--height H] [--seed S]:
// writes camera-like JPEGs for the photos-to-PDF benchmark: soft colour fields,
// shapes with sharp edges, fine texture and sensor noise, at a camera's
// quality. Every seventh is grey (one component); every fifth carries an EXIF
// orientation (6, 8, 3 in turn: stored on its side or upside down); every
// third uses 4:2:2 chroma, the rest 4:2:0.

#include "base/thread_pool.h"
#include "bench/bench_command.h"
#include "codec/jpeg_encoder.h"

#include <QDir>

#include <opencv2/imgproc.hpp>

#include <random>
#include <string>

namespace {

struct PhotoOptions {
    int count = 50;
    int width = 4000;
    int height = 3000;
    unsigned seed = 1;
};

// Noise of the given strength at 1/scale of the picture's size, smoothly enlarged.
cv::Mat field(cv::RNG &rng, int width, int height, int scale, double strength, int channels)
{
    cv::Mat small(std::max(2, height / scale), std::max(2, width / scale), CV_32FC(channels));
    rng.fill(small, cv::RNG::NORMAL, 0.0, strength);
    cv::Mat big;
    cv::resize(small, big, cv::Size(width, height), 0, 0, cv::INTER_CUBIC);
    return big;
}

cv::Mat photo(unsigned seed, const PhotoOptions &o, bool grey)
{
    cv::RNG rng(seed);
    const int channels = grey ? 1 : 3;
    cv::Mat img(o.height, o.width, CV_32FC(channels), cv::Scalar::all(120));
    img += field(rng, o.width, o.height, 500, 45, channels);   // light and colour across the scene
    img += field(rng, o.width, o.height, 60, 18, channels);    // objects
    img += field(rng, o.width, o.height, 6, 10, channels);     // texture: leaves, cloth, skin
    for (int k = 0; k < 25; ++k) {                             // things with edges
        const cv::Point c(rng.uniform(0, o.width), rng.uniform(0, o.height));
        const cv::Scalar colour(rng.uniform(20, 235), rng.uniform(20, 235), rng.uniform(20, 235));
        if (k % 2)
            cv::circle(img, c, rng.uniform(o.height / 40, o.height / 6), colour, cv::FILLED, cv::LINE_AA);
        else
            cv::rectangle(img, c, c + cv::Point(rng.uniform(50, o.width / 5), rng.uniform(50, o.height / 5)), colour,
                          cv::FILLED);
    }
    cv::GaussianBlur(img, img, cv::Size(0, 0), 1.2);           // the lens
    cv::Mat noise(img.size(), img.type());
    rng.fill(noise, cv::RNG::NORMAL, 0.0, 3.5);                 // the sensor
    img += noise;
    cv::Mat out;
    img.convertTo(out, CV_8U);
    return out;
}

// An APP1 "Exif" segment holding only IFD0's Orientation tag.
std::string exif_orientation_segment(int orientation)
{
    std::string tiff = std::string("II*\0", 4) + std::string("\x08\0\0\0", 4);
    tiff += std::string("\x01\0", 2);                                     // one entry
    tiff += std::string("\x12\x01\x03\0\x01\0\0\0", 8);                   // 0x0112, SHORT, count 1
    tiff += static_cast<char>(orientation);
    tiff += std::string("\0\0\0", 3);
    tiff += std::string("\0\0\0\0", 4);                                   // no next directory
    const std::string body = std::string("Exif\0\0", 6) + tiff;
    const std::size_t length = body.size() + 2;
    return std::string("\xFF\xE1", 2) + static_cast<char>(length >> 8) + static_cast<char>(length & 0xFF) + body;
}

int run_genphotos(const QStringList &given)
{
    PhotoOptions o;
    QStringList args = given;
    QString folder;
    for (qsizetype i = 0; i < args.size(); ++i) {
        const bool has_value = i + 1 < args.size();
        if (args[i] == QLatin1String("--count") && has_value)
            o.count = args[++i].toInt();
        else if (args[i] == QLatin1String("--width") && has_value)
            o.width = args[++i].toInt();
        else if (args[i] == QLatin1String("--height") && has_value)
            o.height = args[++i].toInt();
        else if (args[i] == QLatin1String("--seed") && has_value)
            o.seed = args[++i].toUInt();
        else if (folder.isEmpty())
            folder = args[i];
        else
            return bench_fail(QStringLiteral("unknown argument ") + args[i]);
    }
    if (folder.isEmpty() || o.count < 1 || o.width < 16 || o.height < 16)
        return bench_fail(QStringLiteral("usage: genphotos OUTDIR [--count N] [--width W] [--height H] [--seed S]"));
    QDir().mkpath(folder);
    const BenchClock clock;
    std::atomic<int> greys{0}, turned{0};
    std::atomic<long long> bytes{0};
    std::string failure;
    std::mutex failure_mutex;
    pool::for_each_index(static_cast<std::size_t>(o.count), [&](std::size_t i) {
        const bool grey = i % 7 == 3;
        const int orientation = i % 5 == 1 ? (i / 5 % 3 == 0 ? 6 : i / 5 % 3 == 1 ? 8 : 3) : 0;
        const cv::Mat img = photo(o.seed * 1000 + static_cast<unsigned>(i), o, grey);
        std::string jpeg = jpeg::encode(img.data, img.cols, img.rows, img.channels(),
                                        static_cast<std::ptrdiff_t>(img.step),
                                        {.quality = 92, .subsampling = i % 3 == 2 ? 1 : 2, .optimize = true});
        if (orientation)
            jpeg.insert(2, exif_orientation_segment(orientation));
        const QString path = QDir(folder).filePath(QStringLiteral("IMG_%1.jpg").arg(i + 1, 4, 10, QLatin1Char('0')));
        const fsafe::Result written = bench_write_output(path, jpeg);
        if (!written) {
            std::lock_guard<std::mutex> hold(failure_mutex);
            failure = written.error.toStdString();
        }
        greys += grey;
        turned += orientation != 0;
        bytes += static_cast<long long>(jpeg.size());
    });
    if (!failure.empty())
        return bench_fail(QString::fromStdString(failure));
    bench_print({{"photos", o.count},
                 {"grey", greys.load()},
                 {"exif_turned", turned.load()},
                 {"bytes", bytes.load()},
                 {"seconds", clock.seconds()}});
    return 0;
}

const BenchCommand genphotos_command("genphotos", "OUTDIR [--count N] [--width W] [--height H] [--seed S]",
                                     run_genphotos);

}  // namespace
