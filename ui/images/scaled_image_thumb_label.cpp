/*
 * Fits the preview inside the label, less a 4-pixel margin, keeping its aspect ratio with smooth
 * scaling.
 */
#include "ui/images/scaled_image_thumb_label.h"

#include <algorithm>

ScaledImageThumbLabel::ScaledImageThumbLabel(QWidget *parent) : ScaledImageLabel(QString(), parent)
{
    scale_margin = 4;
}

void ScaledImageThumbLabel::update_scaled_pixmap()
{
    if (orig_pixmap.isNull())
        return;
    // A 200 x 150 label targets 196 x 146. Below 14 pixels a side still gets 10.
    const QSize target(std::max(width() - scale_margin, 10), std::max(height() - scale_margin, 10));
    setPixmap(orig_pixmap.scaled(target, Qt::KeepAspectRatio, Qt::SmoothTransformation));
}
