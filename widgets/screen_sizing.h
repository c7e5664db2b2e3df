#pragma once
// Dialog sizes taken as a share of the primary screen's available area.

#include <QSize>

class QWidget;

// int(width_share × width) and int(height_share × height), each clamped into [minimum, maximum].
QSize share_of_area(const QSize &available, double width_share, double height_share, const QSize &minimum,
                    const QSize &maximum);

// Resizes the window to share_of_area of the primary screen and centres it there;
// without a screen it only takes the fallback size.
void size_to_primary_screen(QWidget *window, double width_share, double height_share, const QSize &minimum,
                            const QSize &maximum, const QSize &fallback);

// Sets the window's minimum size, each side limited to the primary screen's available area.
void set_minimum_within_screen(QWidget *window, const QSize &minimum);
