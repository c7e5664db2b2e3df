/*
 * Supplies image and JPEG inputs for the portrait tests: the sample photograph loaded from the
 * test data folder, a seeded noise image, and a parser that walks a JPEG's marker segments.
 * read_jpeg_header starts after the SOI marker and follows each length-prefixed segment until
 * start of scan.
 */
#include "support/photo_fixtures.h"

#include "photo/portrait_photo_engine.h"

#include <algorithm>

namespace photofix {

QString astronaut_path() { return QStringLiteral(VELMORAN_TEST_DATA "/astronaut.png"); }

cv::Mat astronaut() { return read_image_bgr(astronaut_path()); }

cv::Mat noise_image(int width, int height, unsigned seed)
{
    cv::Mat img(height, width, CV_8UC3);
    cv::RNG rng(seed);
    rng.fill(img, cv::RNG::UNIFORM, cv::Scalar::all(0), cv::Scalar::all(256));
    for (int y = 0; y < height; ++y) {
        // Each byte is halved and lifted by a shade that grows down the image, so values stay
        // within 0..253; for example, height 100 and row 50 give a shade of 63. max guards a zero
        // height.
        const int shade = y * 127 / std::max(1, height);
        auto *p = img.ptr<unsigned char>(y);
        for (int i = 0; i < width * 3; ++i)
            p[i] = static_cast<unsigned char>(p[i] / 2 + shade);
    }
    return img;
}

JpegHeader read_jpeg_header(const QByteArray &jpeg)
{
    JpegHeader header;
    const auto at = [&](qsizetype i) { return static_cast<unsigned char>(jpeg[i]); };
    if (jpeg.size() < 2 || at(0) != 0xFF || at(1) != 0xD8)
        return header;
    qsizetype pos = 2;
    while (pos + 4 <= jpeg.size()) {
        if (at(pos) != 0xFF)
            return header;
        const unsigned char marker = at(pos + 1);
        // The big-endian length counts its own two bytes but not the marker. So the payload is
        // length - 2 bytes from pos + 4, and the next segment starts at pos + 2 + length.
        const qsizetype length = (qsizetype(at(pos + 2)) << 8) | at(pos + 3);
        if (length < 2 || pos + 2 + length > jpeg.size())
            return header;
        header.segments.push_back({marker, pos, jpeg.mid(pos + 4, length - 2)});
        if (marker == 0xDA) {  // start of scan: entropy-coded data follows
            header.ok = true;
            return header;
        }
        pos += 2 + length;
    }
    return header;
}

}  // namespace photofix
