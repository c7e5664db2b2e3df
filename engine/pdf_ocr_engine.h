#pragma once
// Turning every page of a PDF by a quarter turn, written back over the file.

#include <QString>

#include <utility>

// Adds angle (degrees, clockwise, a multiple of 90) to every page's rotation and
// replaces the file atomically. Returns (ok, angle as given); (true, 0) when the
// angle is a whole turn; (false, 0) on failure, with a console line unless the
// path is missing or no ".pdf".
std::pair<bool, int> rotate_pdf_upright(const QString &pdf_path, int angle);
