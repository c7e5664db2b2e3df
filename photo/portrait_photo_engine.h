#pragma once
// 3x4 portrait photos: a box around the largest frontal face, a JPEG under a
// byte limit, and the JFIF/EXIF header every such JPEG carries.
// GUI-free; the photo dialogs are the callers.

#include "base/outcome.h"

#include <QByteArray>
#include <QString>

#include <opencv2/core.hpp>

#include <functional>
#include <vector>

inline constexpr double DEFAULT_FACE_RATIO = 0.65;
inline constexpr qsizetype PORTRAIT_MAX_BYTES = 5000000;
inline constexpr int PORTRAIT_DPI = 300;

// The cascade files, in the order they are tried.
inline const char *const FACE_CASCADE_FILES[] = {
    "haarcascade_frontalface_alt2.xml",
    "haarcascade_frontalface_alt.xml",
    "haarcascade_frontalface_default.xml",
};

struct FaceCropResult {
    bool found = false;  // the box was built from a detected face
    cv::Rect box;        // (x, y, width, height) in image pixels
};

// One face detector: the faces it finds in a grey image, none smaller than min_size.
using FaceDetector = std::function<std::vector<cv::Rect>(const cv::Mat &grey, cv::Size min_size)>;

// Largest frontal face of a BGR photo and the 3:4 box around head and
// shoulders, or found = false with the centred box. face_ratio is the share of
// the box height taken by the head; one that is not positive throws
// std::invalid_argument when a face is found. An empty image gives (0, 0, 100, 133).
// Uses the process's cascades (portrait_face_cascades). OpenCV errors (an image
// of an unexpected type) pass to the caller.
FaceCropResult detect_face_crop_box(const cv::Mat &img_bgr, double face_ratio = DEFAULT_FACE_RATIO);
// The same with the given detectors, tried in order: the first that finds
// faces in one of the grey images decides.
FaceCropResult detect_face_crop_box(const cv::Mat &img_bgr, double face_ratio,
                                    const std::vector<FaceDetector> &detectors);

// JPEG file image of crop_bgr of at most max_bytes where a quality reaches it
// (else at half size), with the JFIF and EXIF segments put in. Empty when the
// image is empty or cannot be encoded.
QByteArray encode_jpeg_under_max_bytes(const cv::Mat &crop_bgr, qsizetype max_bytes = PORTRAIT_MAX_BYTES,
                                       int dpi = PORTRAIT_DPI);

// Puts a JFIF APP0 declaring dpi (replacing the encoder's own APP0) and the
// program's EXIF APP1 right after the start-of-image marker. Anything that is
// not a sound JPEG start (too short, no FF D8, an APP0 whose length runs past
// the data) comes back unchanged.
QByteArray embed_software_exif_metadata(const QByteArray &jpeg_bytes, int dpi = PORTRAIT_DPI);

// --- Parts of the above, for the dialogs and tests ---

// Box built from a detected face, inside an image of the given size.
cv::Rect portrait_box_from_face(const cv::Rect &face, cv::Size image, double face_ratio);
// Centred 3:4 box used when no face is found.
cv::Rect centred_portrait_box(cv::Size image);
// The largest face; among equal areas the topmost, then the leftmost.
// Precondition: faces is not empty.
cv::Rect choose_largest_face(const std::vector<cv::Rect> &faces);

// The cascade file's path: the resource folder, else OpenCV's own cascade
// folder; empty when neither holds it.
QString find_face_cascade_file(const QString &name);
// A detector for the Haar cascade at path, or an empty function when the file
// is missing, corrupt or loads empty. Never throws for a bad file. The detector
// may be shared between threads (calls are serialised).
FaceDetector load_face_cascade(const QString &path);
// The process's detectors for FACE_CASCADE_FILES, in order. Each file is
// looked up and loaded once, when first needed; one that cannot be loaded
// finds nothing.
const std::vector<FaceDetector> &portrait_face_cascades();

// A photo file decoded as an 8-bit BGR image, upright by its EXIF orientation
// (any characters in the path); an empty image and the failure (its kind and
// whole message) when it cannot be read or decoded. Only regular files of
// bounded size and pixel count are read (see codec/image_codec.h).
struct [[nodiscard]] DecodedPhoto : Outcome {
    cv::Mat image;
};
DecodedPhoto decode_photo_bgr(const QString &path);
// decode_photo_bgr's image alone: empty when the photo cannot be used.
cv::Mat read_image_bgr(const QString &path);
