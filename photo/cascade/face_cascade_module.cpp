// The face-cascade module (see photo/face_cascade_module.h): the only code
// that links OpenCV's objdetect.

#include "photo/face_cascade_module.h"

#include <opencv2/objdetect.hpp>

#include <string>

namespace {

// The module's detector: one cv::CascadeClassifier read from the XML text.
class LoadedCascade final : public CascadeModuleDetector {
public:
    std::vector<cv::Rect> detect(const cv::Mat &grey, double scale_factor, int min_neighbours,
                                 cv::Size min_size) override
    {
        std::vector<cv::Rect> faces;
        // With flags 0 and no maximum size, every scale from min_size up is searched.
        classifier.detectMultiScale(grey, faces, scale_factor, min_neighbours, 0, min_size);
        return faces;
    }
    cv::CascadeClassifier classifier;
};

}  // namespace

// C linkage and default visibility let the host find this function by the plain name in
// kCascadeModuleEntry.
extern "C" __attribute__((visibility("default"))) CascadeModuleDetector *velmoran_load_face_cascade(const char *xml,
                                                                                                     std::size_t size)
{
    try {
        auto cascade = std::make_unique<LoadedCascade>();
        // Read from memory: works for any characters in the path.
        cv::FileStorage fs(std::string(xml, size), cv::FileStorage::READ | cv::FileStorage::MEMORY);
        // Rejects text that does not open as storage, text whose first node does not read, and
        // text that leaves the classifier empty.
        if (!fs.isOpened() || !cascade->classifier.read(fs.getFirstTopLevelNode()) || cascade->classifier.empty())
            return nullptr;
        // Ownership passes to the caller.
        return cascade.release();
    } catch (...) {
        // No exception crosses the C boundary.
        return nullptr;
    }
}
