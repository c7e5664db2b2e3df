/*
 * Cuts out, encodes and writes a portrait; an empty or unencodable cut-out ends the export before
 * any file is touched.
 */
#include "photo/portrait_export.h"

#include "base/file_safety.h"
#include "base/new_file.h"
#include "photo/portrait_photo_engine.h"

#include <opencv2/imgproc.hpp>

cv::Mat cut_portrait(const cv::Mat &image, const cv::Rect &region, const QSize &output)
{
    // The region is clipped to the image first, so a region partly outside keeps only its inside
    // pixels.
    const cv::Rect inside = region & cv::Rect(0, 0, image.cols, image.rows);
    if (inside.empty())
        return {};
    if (!output.isValid())
        return image(inside).clone();
    cv::Mat resized;
    cv::resize(image(inside), resized, cv::Size(output.width(), output.height()), 0, 0, cv::INTER_LANCZOS4);
    return resized;
}

QByteArray portrait_jpeg(const cv::Mat &cut) { return encode_jpeg_under_max_bytes(cut, PORTRAIT_MAX_BYTES, PORTRAIT_DPI); }

PortraitWritten export_portrait(const cv::Mat &photo, const cv::Rect &region, const QSize &output,
                                const PortraitTarget &target)
{
    const cv::Mat cut = cut_portrait(photo, region, output);
    const QByteArray jpeg = cut.empty() ? QByteArray() : portrait_jpeg(cut);
    if (jpeg.isEmpty())
        return {};
    const QString what = QStringLiteral("Không ghi được ảnh");
    // A name means a new file in the folder path; without one, path itself is replaced atomically.
    if (!target.name.isEmpty())
        return {fsafe::write_new_file(target.path, target.name, jpeg, what), jpeg.size()};
    fsafe::check(fsafe::write_file_atomic(target.path, jpeg), what, target.path);
    return {target.path, jpeg.size()};
}
