#pragma once
// Bicubic resizing of 8-bit pictures that gives cv::resize's INTER_CUBIC
// pixels exactly, in a fraction of its time.

#include <opencv2/core.hpp>

namespace image_codec {

// cv::resize(src, dst, size, 0, 0, cv::INTER_CUBIC), byte for byte: the same
// weights, the same fixed-point rows and the same single-precision columns.
// Grey and 3-channel 8-bit pictures are resized here; any other goes to cv::resize.
void resize_cubic(const cv::Mat &src, cv::Mat &dst, cv::Size size);

}  // namespace image_codec
