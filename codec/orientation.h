#pragma once
// EXIF orientations (1..8) applied to pictures and planes of any pixel type.

#include <opencv2/core.hpp>

namespace orient {

// The picture as it is meant to be seen by an EXIF orientation: 2 mirrors it
// left to right, 3 turns it by 180 degrees, 4 mirrors it top to bottom, 5
// transposes it, 6 turns it clockwise, 7 transposes it across the other
// diagonal, 8 turns it counter-clockwise; anything else leaves it as it is.
cv::Mat upright(const cv::Mat &picture, int orientation);

// The orientation that does what orientation does and then turns the picture
// clockwise by angle (a multiple of 90 degrees; another angle adds nothing).
int then_turned(int orientation, int angle);

}  // namespace orient
