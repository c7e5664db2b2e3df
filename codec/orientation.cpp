#include "codec/orientation.h"

#include <opencv2/core.hpp>

namespace orient {

namespace {

// An orientation as a mirror (left to right) first, then a clockwise turn.
struct Steps {
    bool mirror;
    int turn;
};

constexpr Steps kSteps[9] = {{false, 0},  {false, 0},   {true, 0},    {false, 180}, {true, 180},
                             {true, 270}, {false, 90},  {true, 90},   {false, 270}};

}  // namespace

cv::Mat upright(const cv::Mat &picture, int orientation)
{
    cv::Mat out;
    switch (orientation) {
    case 2: cv::flip(picture, out, 1); break;
    case 3: cv::rotate(picture, out, cv::ROTATE_180); break;
    case 4: cv::flip(picture, out, 0); break;
    case 5: cv::transpose(picture, out); break;
    case 6: cv::rotate(picture, out, cv::ROTATE_90_CLOCKWISE); break;
    case 7:
        cv::transpose(picture, out);
        cv::rotate(out, out, cv::ROTATE_180);
        break;
    case 8: cv::rotate(picture, out, cv::ROTATE_90_COUNTERCLOCKWISE); break;
    default: return picture;
    }
    return out;
}

int then_turned(int orientation, int angle)
{
    const int a = ((angle % 360) + 360) % 360;
    if (a % 90 != 0)
        return orientation;
    const Steps s = kSteps[orientation >= 1 && orientation <= 8 ? orientation : 1];
    const int turn = (s.turn + a) % 360;
    for (int o = 1; o <= 8; ++o)
        if (kSteps[o].mirror == s.mirror && kSteps[o].turn == turn)
            return o;
    return orientation;
}

}  // namespace orient
