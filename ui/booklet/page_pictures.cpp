/*
 * Converts between the PDF engine's BGRX pictures and Qt images, and applies the page manager's
 * picture adjustments. image_from_bgrx passes an engine buffer to Qt without copying, and
 * bgrx_view lets the engine read a Qt image's pixels in place; opaque_rgb32 prepares any image for
 * bgrx_view. render_page_picture and image_points_per_pixel open files through the engine, while
 * mirrored_and_turned and fit_picture work on pixmaps only.
 */
#include "ui/booklet/page_pictures.h"

#include "pdf/pages/pages_common.h"

#include <QFileInfo>
#include <QPainter>
#include <QTransform>

QImage image_from_bgrx(mu::Bgrx &&picture)
{
    // release() takes the buffer out of picture. The cleanup function given to QImage deletes it
    // with delete[] once the image and its shared copies no longer use it.
    unsigned char *data = picture.bytes.release();
    return QImage(
        data, picture.width, picture.height, picture.stride(), QImage::Format_RGB32,
        [](void *bytes) { delete[] static_cast<unsigned char *>(bytes); }, data);
}

QImage opaque_rgb32(const QImage &image)
{
    // A null image, or one that is already RGB32, comes back unchanged.
    if (image.format() == QImage::Format_RGB32 || image.isNull())
        return image;
    if (!image.hasAlphaChannel())
        return image.convertToFormat(QImage::Format_RGB32);
    // An image with alpha is drawn over a white fill, so its transparent areas come out white.
    QImage out(image.size(), QImage::Format_RGB32);
    out.fill(Qt::white);
    QPainter painter(&out);
    painter.drawImage(0, 0, image);
    return out;
}

mu::BgrxView bgrx_view(const QImage &rgb32)
{
    return {rgb32.constBits(), rgb32.width(), rgb32.height(), rgb32.bytesPerLine()};
}

QImage render_page_picture(const QString &path, int page_index, double dpi)
{
    const mu::Document doc = pages::open_source(path);
    try {
        return image_from_bgrx(doc.render_bgrx(page_index, dpi));
    } catch (const mu::MuError &e) {
        // An engine error is handed to pages::fail together with the one-based page number, the
        // path and the engine's message.
        pages::fail(e.code(), QStringLiteral("Không vẽ được trang %1").arg(page_index + 1), path, e.message());
    }
}

double image_points_per_pixel(const QString &path, int picture_width)
{
    // Any case that cannot be measured gives 1.0: no width, no such file, a page width of zero or
    // less, or any exception while opening. A first page 612 points wide shown by a 2550-pixel
    // picture gives 0.24.
    if (picture_width <= 0 || !QFileInfo(path).isFile())
        return 1.0;
    try {
        const double width = mu::Document::open(pages::native_path(path)).page_bounds(0).width();
        return width > 0 ? width / picture_width : 1.0;
    } catch (const std::exception &) {
        return 1.0;
    }
}

QPixmap mirrored_and_turned(const QPixmap &picture, bool flip_h, bool flip_v, int rotation)
{
    // Folds any angle into 0..359: -90 becomes 270, and 450 becomes 90.
    const int turn = ((rotation % 360) + 360) % 360;
    if (picture.isNull() || (!flip_h && !flip_v && turn == 0))
        return picture;
    QImage image = picture.toImage();
    // Mirroring comes before the turn; when both are set, the other order would give a different
    // picture.
    if (flip_h || flip_v)
        image = image.mirrored(flip_h, flip_v);
    if (turn != 0)
        image = image.transformed(QTransform().rotate(turn), Qt::SmoothTransformation);
    return QPixmap::fromImage(std::move(image));
}

QPixmap fit_picture(const QPixmap &picture, const QSize &box)
{
    // A null pixmap is returned as it is.
    if (picture.isNull())
        return picture;
    return picture.scaled(box, Qt::KeepAspectRatio, Qt::SmoothTransformation);
}
