#pragma once
// Photo fixtures for the portrait tests: the sample photograph, generated
// images and a JPEG segment reader.

#include <QByteArray>
#include <QString>

#include <opencv2/core.hpp>

#include <vector>

namespace photofix {

// The public-domain portrait in the test data (512 x 512 colour PNG).
QString astronaut_path();
// The sample photograph decoded as BGR (empty when missing).
cv::Mat astronaut();

// A colour image of random noise over a gradient: no face, costly to compress.
cv::Mat noise_image(int width, int height, unsigned seed = 1);

struct JpegSegment {
    unsigned char marker = 0;  // the byte after FF
    qsizetype offset = 0;      // of the FF byte
    QByteArray payload;        // after the length field
};
// The marker segments before the scan data, in file order. Stops at start of
// scan; ok is false when a length runs past the data.
struct JpegHeader {
    bool ok = false;
    std::vector<JpegSegment> segments;
};
JpegHeader read_jpeg_header(const QByteArray &jpeg);

}  // namespace photofix
