#pragma once
// Bicubic resizing of 8-bit pictures that gives cv::resize's INTER_CUBIC
// pixels exactly, in a fraction of its time.

#include "codec/picture_rows.h"

#include <opencv2/core.hpp>

#include <memory>

namespace image_codec {

// cv::resize(src, dst, size, 0, 0, cv::INTER_CUBIC), byte for byte: the same
// weights, the same fixed-point rows and the same single-precision columns.
// Grey and 3-channel 8-bit pictures are resized here; any other goes to cv::resize.
void resize_cubic(const cv::Mat &src, cv::Mat &dst, cv::Size size);

// The rows of a grey or 3-channel 8-bit picture of from pixels resized to size
// as resize_cubic resizes it, made one at a time from the source's rows, which
// are asked for only as far as the rows made need them.
class CubicRows {
public:
    CubicRows(RowSource source, cv::Size from, int channels, cv::Size size);
    ~CubicRows();
    CubicRows(const CubicRows &) = delete;
    CubicRows &operator=(const CubicRows &) = delete;

    // Row y of the resized picture into out (size.width x channels bytes);
    // rows are made in order, y = 0, 1, ...
    void row(int y, unsigned char *out);

private:
    struct State;
    std::unique_ptr<State> state_;
};

}  // namespace image_codec
