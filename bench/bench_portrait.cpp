// velmoran-bench portrait IN OUT.jpg [--ratio R] [--own-size]
// Decodes a photo, finds the face box and saves its portrait over OUT.jpg
// through the tools' own export: resized to the default output size (or kept
// at its own size), encoded, written through a temporary and an atomic replace.

#include "bench/bench_command.h"
#include "photo/portrait_export.h"
#include "photo/portrait_photo_engine.h"

namespace {

int run_portrait(const QStringList &args)
{
    QStringList paths;
    double ratio = DEFAULT_FACE_RATIO;
    QSize output = PORTRAIT_OUTPUT_SIZES.front();
    for (qsizetype i = 0; i < args.size(); ++i) {
        if (args[i] == QLatin1String("--ratio")) {
            bool ok = false;
            ratio = i + 1 < args.size() ? args[i + 1].toDouble(&ok) : 0;
            if (!ok || !(ratio > 0))
                return bench_fail(QStringLiteral("--ratio needs a positive number"));
            ++i;
        } else if (args[i] == QLatin1String("--own-size")) {
            output = QSize();
        } else {
            paths << args[i];
        }
    }
    if (paths.size() != 2)
        return bench_fail(QStringLiteral("usage: portrait IN OUT.jpg [--ratio R] [--own-size]"));

    const BenchClock clock;
    const DecodedPhoto decoded = decode_photo_bgr(paths[0]);
    if (!decoded)
        return bench_fail(decoded);
    const cv::Mat &photo = decoded.image;
    const FaceCropResult crop = detect_face_crop_box(photo, ratio);
    PortraitWritten written;
    try {
        written = export_portrait(photo, crop.box, output, PortraitTarget::chosen_file(paths[1]));
    } catch (const EngineError &e) {
        return bench_fail(Outcome::of(e));
    }
    if (written.path.isEmpty())
        return bench_fail(QStringLiteral("cannot encode the cut-out"));

    const cv::Rect &b = crop.box;
    bench_print({{"found", crop.found},
                 {"box", {b.x, b.y, b.width, b.height}},
                 {"size", {output.isValid() ? output.width() : b.width, output.isValid() ? output.height() : b.height}},
                 {"bytes", written.bytes},
                 {"seconds", clock.seconds()}});
    return 0;
}

const BenchCommand portrait_command("portrait", "IN OUT.jpg [--ratio R] [--own-size]", run_portrait);

}  // namespace
