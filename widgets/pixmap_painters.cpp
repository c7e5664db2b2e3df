/*
 * Paints a save-count overlay and a magnifier onto copies of pixmaps, so the caller's pixmap is
 * left as it was. zoom_icon_geometry works out where the disc, lens and handle sit inside a
 * square. The standalone icon and the corner badge both hand that geometry to one shared painter,
 * so they differ only in the square they get and whether the disc is inset. zoom_badge_rect gives
 * the badge's square in the bottom-right corner.
 */
#include "widgets/pixmap_painters.h"

#include "widgets/widget_style.h"

#include <QColor>
#include <QFont>
#include <QPainter>
#include <QPen>

#include <algorithm>

namespace {

const QColor DISC_FILL(255, 255, 255, 250);
const QColor DISC_OUTLINE(37, 99, 235);
const QColor LENS_COLOUR(30, 58, 138);
constexpr int HANDLE_LENGTH = 8;

void paint_zoom_icon(QPainter &painter, const ZoomIconGeometry &g)
{
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setBrush(DISC_FILL);
    painter.setPen(QPen(DISC_OUTLINE, 2.5));
    painter.drawEllipse(g.disc);

    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(LENS_COLOUR, 3.0));
    painter.drawEllipse(g.lens_centre, g.lens_radius, g.lens_radius);

    painter.setPen(QPen(LENS_COLOUR, 3.6, Qt::SolidLine, Qt::RoundCap));
    painter.drawLine(g.handle_from, g.handle_to);
}

}  // namespace

int exported_overlay_point_size(const QSize &picture)
{
    const int smaller = std::min(picture.width(), picture.height());
    // The text scales with the shorter side and has a floor. For 400×300 the shorter side is 300,
    // and int(0.18 × 300) gives 54 pt. For 100×100 it gives 18, which is raised to 28.
    return std::max(28, static_cast<int>(0.18 * smaller));
}

QPixmap create_exported_overlay_pixmap(const QPixmap &base, int count)
{
    if (count <= 0 || base.isNull())
        return base;
    QPixmap out = base.copy();
    QPainter painter(&out);
    painter.setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing);
    // A painter on a pixmap with a device pixel ratio works in logical units, so the wash and text
    // use the logical size to cover the whole picture.
    const QRectF area(QPointF(0, 0), base.deviceIndependentSize());
    painter.fillRect(area, QColor(239, 68, 68, 65));

    QFont font = ui_font();
    font.setWeight(QFont::Black);
    font.setPointSize(exported_overlay_point_size(base.size()));
    painter.setFont(font);
    painter.setPen(QColor(255, 255, 255));
    painter.drawText(area, Qt::AlignCenter, QStringLiteral("LƯU\n%1\nLẦN").arg(count));
    return out;
}

ZoomIconGeometry zoom_icon_geometry(const QRect &square, bool inset_disc)
{
    ZoomIconGeometry g;
    const int s = square.width();
    g.disc = inset_disc ? QRectF(square.x() + 1, square.y() + 1, s - 2, s - 2) : QRectF(square);
    // With size 44 the lens centre is at (19, 19). The radius is int(9.68) = 9, reach is int(6.36)
    // = 6, and the handle runs from (25, 25) to (33, 33).
    const int cx = square.x() + s / 2 - 3;
    const int cy = square.y() + s / 2 - 3;
    g.lens_centre = QPointF(cx, cy);
    g.lens_radius = static_cast<int>(0.22 * s);
    // 0.707 is about cos 45°, so the handle starts on the lens circle at its lower-right diagonal.
    const int reach = static_cast<int>(0.707 * g.lens_radius);
    g.handle_from = QPointF(cx + reach, cy + reach);
    g.handle_to = g.handle_from + QPointF(HANDLE_LENGTH, HANDLE_LENGTH);
    return g;
}

QPixmap create_zoom_icon_pixmap(int size)
{
    if (size <= 0)
        return {};
    QPixmap icon(size, size);
    // The pixmap is filled transparent first because its initial contents are undefined. This
    // keeps the corners outside the disc see-through.
    icon.fill(Qt::transparent);
    QPainter painter(&icon);
    paint_zoom_icon(painter, zoom_icon_geometry(QRect(0, 0, size, size), true));
    return icon;
}

QPixmap draw_zoom_icon_badge(const QPixmap &base, int size, int margin)
{
    if (base.isNull())
        return base;
    QPixmap out = base.copy();
    QPainter painter(&out);
    // The base's logical size is used so the badge lands where the painter's logical coordinates
    // expect it.
    paint_zoom_icon(painter, zoom_icon_geometry(zoom_badge_rect(base.deviceIndependentSize().toSize(), size, margin), false));
    return out;
}

QRect zoom_badge_rect(const QSize &base, int size, int margin)
{
    // A 200×150 base with size 44 and margin 8 gives (148, 98, 44, 44). A base smaller than size +
    // margin gives negative coordinates, and the badge is then partly off the pixmap.
    return QRect(base.width() - size - margin, base.height() - size - margin, size, size);
}
