// velmoran-bench portrait IN OUT.jpg [--ratio R]
// Decodes a photo, finds the face box, cuts it out and writes the portrait
// JPEG the way the single-photo tool saves it (cut-out at its own size).

#include "bench/bench_command.h"
#include "base/file_safety.h"
#include "photo/portrait_photo_engine.h"

namespace {

int run_portrait(const QStringList &args)
{
    QStringList paths;
    double ratio = DEFAULT_FACE_RATIO;
    for (qsizetype i = 0; i < args.size(); ++i) {
        if (args[i] == QLatin1String("--ratio")) {
            bool ok = false;
            ratio = i + 1 < args.size() ? args[i + 1].toDouble(&ok) : 0;
            if (!ok || !(ratio > 0))
                return bench_fail(QStringLiteral("--ratio needs a positive number"));
            ++i;
        } else {
            paths << args[i];
        }
    }
    if (paths.size() != 2)
        return bench_fail(QStringLiteral("usage: portrait IN OUT.jpg [--ratio R]"));

    const BenchClock clock;
    QString error;
    const cv::Mat photo = read_image_bgr(paths[0], &error);
    if (photo.empty())
        return bench_fail(error);
    const FaceCropResult crop = detect_face_crop_box(photo, ratio);
    const QByteArray jpeg = encode_jpeg_under_max_bytes(photo(crop.box), PORTRAIT_MAX_BYTES, PORTRAIT_DPI);
    if (jpeg.isEmpty())
        return bench_fail(QStringLiteral("cannot encode the cut-out"));
    const fsafe::Result written = fsafe::write_file_atomic(paths[1], jpeg);
    if (!written)
        return bench_fail(QStringLiteral("cannot write ") + paths[1] + QStringLiteral(": ") + written.error);

    const cv::Rect &b = crop.box;
    bench_print({{"found", crop.found},
                 {"box", {b.x, b.y, b.width, b.height}},
                 {"bytes", jpeg.size()},
                 {"seconds", clock.seconds()}});
    return 0;
}

const BenchCommand portrait_command("portrait", "IN OUT.jpg [--ratio R]", run_portrait);

}  // namespace
