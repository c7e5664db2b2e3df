/*
 * Adds a 44-pixel flat magnifier button to the scaled image label. The button is shown only while
 * a picture is held and re-placed near the bottom-right corner on every resize, and a click is
 * passed on as zoom_requested.
 */
#include "ui/booklet/scaled_preview_label.h"

#include "widgets/pixmap_painters.h"

#include <QIcon>
#include <QPushButton>

#include <algorithm>

ScaledPreviewLabel::ScaledPreviewLabel(const QString &placeholder_text, QWidget *parent)
    : ScaledImageLabel(placeholder_text, parent)
{
    scale_margin = 8;
    btn_zoom = new QPushButton(this);
    btn_zoom->setObjectName(QStringLiteral("btn_zoom"));
    btn_zoom->setFlat(true);
    btn_zoom->setFixedSize(44, 44);
    btn_zoom->setIcon(QIcon(create_zoom_icon_pixmap(44)));
    btn_zoom->setIconSize(QSize(44, 44));
    btn_zoom->setCursor(Qt::PointingHandCursor);
    btn_zoom->setToolTip(QStringLiteral("Phóng to xem hình ảnh bản đẹp kích thước lớn (Click bất kỳ đâu để đóng)"));
    btn_zoom->setStyleSheet(QStringLiteral("QPushButton { background: transparent; border: none; }"));
    btn_zoom->hide();
    connect(btn_zoom, &QPushButton::clicked, this, &ScaledPreviewLabel::zoom_requested);
    _place_zoom_button();
}

void ScaledPreviewLabel::set_preview_pixmap(const QPixmap &pixmap)
{
    ScaledImageLabel::set_preview_pixmap(pixmap);
    btn_zoom->setVisible(!orig_pixmap.isNull());
}

void ScaledPreviewLabel::resizeEvent(QResizeEvent *event)
{
    ScaledImageLabel::resizeEvent(event);
    _place_zoom_button();
}

void ScaledPreviewLabel::_place_zoom_button()
{
    // The button's top-left sits 54 px in from the right and bottom edges, which leaves a 10 px
    // gap at the corner. std::max keeps it at least 10 px from the top and left on a small label;
    // for example, a width of 40 gives x 10, not -14.
    btn_zoom->move(std::max(10, width() - 54), std::max(10, height() - 54));
    btn_zoom->raise();
}
