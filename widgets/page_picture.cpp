/*
 * Turns a rendered page's samples or a decoded image file into a QImage in Format_RGB32.
 */
#include "widgets/page_picture.h"

#include "codec/image_codec.h"


QImage to_rgb32_image(const mu::Pixmap &pix)
{
    const int w = pix.width(), h = pix.height(), n = pix.components();
    QImage img(w, h, QImage::Format_RGB32);
    for (int y = 0; y < h; ++y) {
        const unsigned char *src = pix.samples() + y * pix.stride();
        auto *dst = reinterpret_cast<QRgb *>(img.scanLine(y));
        for (int x = 0; x < w; ++x, src += n)
            dst[x] = n >= 3 ? qRgb(src[0], src[1], src[2]) : qRgb(src[0], src[0], src[0]);
    }
    return img;
}

QImage render_page_image(const mu::Document &doc, int page, double dpi)
{
    return to_rgb32_image(doc.render(page, dpi));
}

QImage read_image_picture(const QString &path)
{
    cv::Mat bgr;
    try {
        bgr = image_codec::read_bgr(path);
    } catch (const EngineError &) {
        return {};
    }
    QImage picture(bgr.cols, bgr.rows, QImage::Format_RGB32);
    for (int y = 0; y < bgr.rows; ++y) {
        const auto *src = bgr.ptr<cv::Vec3b>(y);
        auto *dst = reinterpret_cast<QRgb *>(picture.scanLine(y));
        for (int x = 0; x < bgr.cols; ++x)
            dst[x] = qRgb(src[x][2], src[x][1], src[x][0]);
    }
    return picture;
}
