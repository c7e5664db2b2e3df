#pragma once
// Painters that return new pixmaps: the save-count overlay and the magnifier icon and badge.

#include <QPixmap>
#include <QPointF>
#include <QRect>
#include <QRectF>
#include <QSize>

// The base under a light red wash with "LƯU\n{count}\nLẦN" in white; the base itself
// when count is 0 or less or the base is null.
QPixmap create_exported_overlay_pixmap(const QPixmap &base, int count);
// Point size of the overlay text on a picture of this size in pixels.
int exported_overlay_point_size(const QSize &picture);

// A transparent size × size pixmap with a magnifier on a white disc.
QPixmap create_zoom_icon_pixmap(int size = 44);
// A copy of the base with the magnifier in its bottom-right corner; the base itself when null.
QPixmap draw_zoom_icon_badge(const QPixmap &base, int size = 44, int margin = 8);
// Where draw_zoom_icon_badge puts the magnifier on a base of this size.
QRect zoom_badge_rect(const QSize &base, int size = 44, int margin = 8);

// Where the parts of a magnifier drawn into `square` lie. The icon insets its disc by
// 1 px; the badge's disc fills the square.
struct ZoomIconGeometry {
    QRectF disc;
    QPointF lens_centre;
    int lens_radius = 0;
    QPointF handle_from;
    QPointF handle_to;
};
ZoomIconGeometry zoom_icon_geometry(const QRect &square, bool inset_disc);
