#include "widgets/page_picture.h"

#include "codec/image_codec.h"

#include <QBuffer>
#include <QImageReader>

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
    std::string file;
    try {
        file = image_codec::read_image_file(path);
    } catch (const EngineError &) {
        return {};
    }
    QByteArray bytes = QByteArray::fromRawData(file.data(), static_cast<qsizetype>(file.size()));
    QBuffer buffer(&bytes);
    QImageReader reader(&buffer);
    reader.setAutoTransform(true);
    return reader.read();
}
