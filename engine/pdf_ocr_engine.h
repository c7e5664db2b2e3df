#pragma once
// Turning every page of a PDF by a quarter turn, written back over the file.

#include <QString>


struct RotationResult {
    bool ok = false;
    int angle = 0;
    bool operator==(const RotationResult &) const = default;
};

// Adds angle (degrees, clockwise, a multiple of 90) to every page's rotation and
// replaces the file atomically. Returns (ok, angle as given); (true, 0) when the
// angle is a whole turn; (false, 0) on failure, with a console line unless the
// path is missing or no ".pdf".
RotationResult rotate_pdf_upright(const QString &pdf_path, int angle);
