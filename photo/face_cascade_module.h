#pragma once
// The face cascades live in a module of their own (OpenCV's objdetect pulls in
// dnn, protobuf and calib3d, about 20 ms of every start): the photo engine
// opens it on its first detection. This is what the two sides share.

#include <opencv2/core.hpp>

#include <cstddef>
#include <vector>

// One loaded cascade. detect is not reentrant: callers hold their own lock.
class CascadeModuleDetector {
public:
    virtual ~CascadeModuleDetector() = default;
    // Faces in a grey image, none smaller than min_size; throws cv::Exception.
    virtual std::vector<cv::Rect> detect(const cv::Mat &grey, double scale_factor, int min_neighbours,
                                         cv::Size min_size) = 0;
};

// The module's one entry: a cascade read from its XML text, or null when the
// text is not a cascade. Never throws.
using CascadeModuleLoad = CascadeModuleDetector *(*)(const char *xml, std::size_t size);
inline constexpr char kCascadeModuleEntry[] = "velmoran_load_face_cascade";
// The module's base name in the program's folder.
inline constexpr char kCascadeModuleName[] = "velmoran_face_cascade";
