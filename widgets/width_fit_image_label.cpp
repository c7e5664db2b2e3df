/*
 * Scales the original pixmap it inherits to the label's width, and raises the label's minimum
 * height to the scaled picture's height. The scroll area from in_scroll_area can then let the
 * label grow downward and scroll. Clearing the picture drops that minimum height again.
 */
#include "widgets/width_fit_image_label.h"

#include <QScrollArea>

#include <algorithm>
#include <cmath>

WidthFitImageLabel::WidthFitImageLabel(const QString &placeholder_text, QWidget *parent)
    : ScaledImageLabel(placeholder_text, parent)
{
    // With an ignored horizontal policy, the picture's width never pushes the label wider; the
    // layout alone decides its width.
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
}

void WidthFitImageLabel::set_preview_pixmap(const QPixmap &pixmap)
{
    if (pixmap.isNull())
        setMinimumHeight(0);
    ScaledImageLabel::set_preview_pixmap(pixmap);
}

void WidthFitImageLabel::update_scaled_pixmap()
{
    if (orig_pixmap.isNull())
        return;
    const qreal ratio = devicePixelRatioF();
    const int shown_width = std::max(width() - scale_margin, 20);
    // At a pixel ratio of 2, a 300-pixel width is scaled to 600 device pixels and then tagged with
    // ratio 2, so it draws 300 pixels wide and stays sharp.
    QPixmap picture = orig_pixmap.scaledToWidth(static_cast<int>(std::lround(shown_width * ratio)),
                                                Qt::SmoothTransformation);
    picture.setDevicePixelRatio(ratio);
    setMinimumHeight(static_cast<int>(std::ceil(picture.height() / ratio)) + scale_margin);
    setPixmap(picture);
}

QScrollArea *WidthFitImageLabel::in_scroll_area(WidthFitImageLabel *label)
{
    auto *area = new QScrollArea;
    area->setWidgetResizable(true);
    area->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    area->setFrameShape(QFrame::NoFrame);
    area->setWidget(label);
    return area;
}
