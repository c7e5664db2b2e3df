/*
 * Shows a picture scaled from its stored original to the label's current size, rescaling on each
 * resize. Without a picture it shows placeholder text.
 */
#include "widgets/scaled_image_label.h"

#include <algorithm>

ScaledImageLabel::ScaledImageLabel(const QString &placeholder_text, QWidget *parent)
    : QLabel(parent), placeholder_text(placeholder_text)
{
    setAlignment(Qt::AlignCenter);
    // With the Ignored policy the pixmap's size never forces the label larger, so the label can
    // shrink below the picture.
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Ignored);
    setText(placeholder_text);
}

void ScaledImageLabel::set_preview_pixmap(const QPixmap &pixmap)
{
    orig_pixmap = pixmap;
    if (orig_pixmap.isNull()) {
        clear();
        setText(placeholder_text);
        return;
    }
    update_scaled_pixmap();
}

void ScaledImageLabel::update_scaled_pixmap()
{
    if (orig_pixmap.isNull())
        return;
    // A 106×80 label with margin 6 scales into 100×74. A tiny label still scales to at least
    // 20×20.
    const QSize target(std::max(width() - scale_margin, 20), std::max(height() - scale_margin, 20));
    setPixmap(orig_pixmap.scaled(target, Qt::KeepAspectRatio, Qt::SmoothTransformation));
}

void ScaledImageLabel::resizeEvent(QResizeEvent *event)
{
    QLabel::resizeEvent(event);
    if (!orig_pixmap.isNull())
        update_scaled_pixmap();
}
