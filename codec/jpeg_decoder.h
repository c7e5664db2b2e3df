#pragma once
// JPEG decoding through libjpeg at a reduced size: the decoder's own scaling
// costs a fraction of a full decode followed by a resize, which is what
// drawing a scanned page far below its scan resolution needs.

#include "base/engine_error.h"

#include <opencv2/core.hpp>

#include <string>

namespace jpeg {

// A JPEG that cannot be decoded: an EngineError of ErrorCode::Decode, why its only text.
inline EngineError decode_error(const std::string &why)
{
    return EngineError(ErrorCode::Decode, QString(), QString(), QString::fromStdString(why));
}

// A grey or colour JPEG decoded as 8-bit RGB, scaled by the smallest of 1/8,
// 1/4, 1/2 and 1 that keeps it at least min_width x min_height. Throws
// decode_error (a CMYK JPEG included), also for a JPEG libjpeg decodes only
// with a warning (cut short, corrupt data: rows it fills in).
cv::Mat decode_rgb_at_least(const std::string &bytes, int min_width, int min_height);

// A grey or colour JPEG as 8-bit RGB of exactly width x height, at most its
// own size: decoded row by row (at 1/8, 1/4, 1/2 or full size) and averaged
// over each output pixel's area as the rows come, so the full-size picture is
// never held. Throws decode_error; also for a JPEG smaller than asked.
cv::Mat decode_rgb_area(const std::string &bytes, int width, int height);

}  // namespace jpeg
