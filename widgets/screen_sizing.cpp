/*
 * Sizes windows by fractions of the primary screen's available area, clamped to bounds, and keeps
 * minimum sizes within that area.
 */
#include "widgets/screen_sizing.h"

#include <QGuiApplication>
#include <QRect>
#include <QScreen>
#include <QWidget>

#include <algorithm>

QSize share_of_area(const QSize &available, double width_share, double height_share, const QSize &minimum,
                    const QSize &maximum)
{
    const int w = static_cast<int>(width_share * available.width());
    const int h = static_cast<int>(height_share * available.height());
    // max is applied before min, so when minimum exceeds maximum, maximum wins. For example,
    // 1920×1040 with shares 0.6 and 0.7 and bounds 800×600 to 1400×900 gives 1152×728.
    return {std::min(maximum.width(), std::max(minimum.width(), w)),
            std::min(maximum.height(), std::max(minimum.height(), h))};
}

void size_to_primary_screen(QWidget *window, double width_share, double height_share, const QSize &minimum,
                            const QSize &maximum, const QSize &fallback)
{
    const QScreen *screen = QGuiApplication::primaryScreen();
    if (!screen) {
        window->resize(fallback);
        return;
    }
    const QRect area = screen->availableGeometry();
    const QSize size = share_of_area(area.size(), width_share, height_share, minimum, maximum);
    window->resize(size);
    // Adding the area's origin centres the window correctly on screens not at (0, 0) and beside
    // docked panels.
    window->move(area.x() + (area.width() - size.width()) / 2, area.y() + (area.height() - size.height()) / 2);
}

void set_minimum_within_screen(QWidget *window, const QSize &minimum)
{
    const QScreen *screen = QGuiApplication::primaryScreen();
    // boundedTo takes the smaller value of each side separately.
    window->setMinimumSize(screen ? minimum.boundedTo(screen->availableGeometry().size()) : minimum);
}
