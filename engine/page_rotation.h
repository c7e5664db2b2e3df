#pragma once
// Turning every page of a PDF by a quarter turn, written back over the file.

#include "base/outcome.h"

#include <QString>

// A turn: ok with the angle as given, or why not (code and reason) with angle 0.
// The file table may ignore it: a failure is also on the console.
struct RotationResult : Outcome {
    int angle = 0;
};

// Adds angle (degrees, clockwise, a multiple of 90) to every page's rotation and
// replaces the file atomically. Returns (ok, angle as given); (true, 0) when the
// angle is a whole turn; (false, 0) and the reason on failure, the reason also
// on the console unless the path is missing or no ".pdf".
RotationResult rotate_pdf_upright(const QString &pdf_path, int angle);
