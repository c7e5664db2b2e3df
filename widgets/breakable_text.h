#pragma once
// Names and findings that hold long runs without blanks ("19.QD_phat_the_…")
// may break after each '_' and '.', so they wrap instead of ending in "…".

#include <QString>

// The text with a break allowed after each '_' and '.' that a letter follows,
// but for the '.' of a file name's extension.
QString breakable(const QString &text);
