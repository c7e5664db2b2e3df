#pragma once
// The 3x4 portrait as the tools save it: a region of the photo cut out,
// resized to the chosen output size, encoded as the portrait JPEG and written
// without risk to what was there. The single and the batch portrait tools and
// the bench all save through export_portrait.

#include <QByteArray>
#include <QSize>
#include <QString>

#include <opencv2/core.hpp>

#include <array>

// The output sizes the tools offer, width x height in pixels, the first the
// default. An invalid QSize stands for the cut-out's own size.
inline constexpr std::array<QSize, 3> PORTRAIT_OUTPUT_SIZES{QSize(480, 640), QSize(600, 800), QSize(354, 472)};

// The region of image cut out and, for a valid output size, resized to
// exactly that size (Lanczos over 8 x 8). Empty when the region holds no pixels.
cv::Mat cut_portrait(const cv::Mat &image, const cv::Rect &region, const QSize &output);

// The portrait JPEG of a cut-out: at 300 dpi, at most 5,000,000 bytes where
// the encoder reaches it; empty when it cannot be encoded.
QByteArray portrait_jpeg(const cv::Mat &cut);

// Where a portrait goes.
struct PortraitTarget {
    // The file the user chose (and agreed to replace when it exists): replaced atomically.
    static PortraitTarget chosen_file(const QString &path) { return {path, {}}; }
    // A new file in folder: name, or when that is taken the first free
    // "{stem}_001.jpg", ...; nothing is ever replaced.
    static PortraitTarget new_file(const QString &folder, const QString &name) { return {folder, name}; }

    QString path;   // the file, or the folder of a new file
    QString name;   // empty for a file
};

struct PortraitWritten {
    QString path;        // the file written; empty when the cut-out could not be encoded
    qsizetype bytes = 0; // the JPEG's size
};

// Cuts region out of photo (resized to output when that is valid), encodes it
// as the portrait JPEG and writes it to target. Nothing is written when the
// cut-out cannot be encoded. Throws EngineError(code, "Không ghi được ảnh", path,
// why) when the file cannot be written; a failed write leaves no partial file
// and the file it was to replace untouched.
PortraitWritten export_portrait(const cv::Mat &photo, const cv::Rect &region, const QSize &output,
                                const PortraitTarget &target);
