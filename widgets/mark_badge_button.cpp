/*
 * Paints a button whose text starts with a mark and a blank: badge_option splits the text at the
 * first blank, draws the mark on a white disc and gives the style the rest as text with the disc
 * as icon. paintEvent and sizeHint both build their option from it, so drawing and size agree;
 * text without such a mark falls back to QPushButton.
 */
#include "widgets/mark_badge_button.h"

#include <QFontMetrics>
#include <QIcon>
#include <QPainter>
#include <QPixmap>
#include <QStyle>
#include <QStyleOptionButton>
#include <QStylePainter>

#include <algorithm>

namespace {

// A blank between the badge and the text.
constexpr int kGap = 4;

// The mark centred on a white disc of the given side, the gap at its right.
QPixmap badge(const QString &mark, const QFont &font, int side, qreal ratio)
{
    // The pixmap is made in device pixels and tagged with the ratio: at ratio 2 a side of 20 gives
    // a 48x40 image drawn at 24x20.
    QPixmap pixmap(QSize(side + kGap, side) * ratio);
    pixmap.setDevicePixelRatio(ratio);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing | QPainter::SmoothPixmapTransform);
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::white);
    p.drawEllipse(QRectF(0, 0, side, side));
    QFont small = font;
    // The mark's pixel size is eleven sixteenths of the disc, at least 6: a side of 20 gives 13.
    small.setPixelSize(std::max(6, side * 11 / 16));
    p.setFont(small);
    p.setPen(Qt::black);
    p.drawText(QRectF(0, 0, side, side), Qt::AlignCenter, mark);
    return pixmap;
}

}  // namespace

MarkBadgeButton::MarkBadgeButton(const QString &text, QWidget *parent) : QPushButton(text, parent) {}

bool MarkBadgeButton::badge_option(QStyleOptionButton &option) const
{
    initStyleOption(&option);
    const QString whole = text();
    const int blank = whole.indexOf(u' ');
    // No blank, or a blank at index 0, means there is no leading mark.
    if (blank <= 0)
        return false;
    const int side = fontMetrics().height() + 2;
    option.text = whole.mid(blank + 1);
    option.icon = QIcon(badge(whole.left(blank), font(), side, devicePixelRatioF()));
    option.iconSize = QSize(side + kGap, side);
    return true;
}

QSize MarkBadgeButton::sizeHint() const
{
    ensurePolished();
    QStyleOptionButton option;
    if (!badge_option(option))
        return QPushButton::sizeHint();
    // As QPushButton measures an icon and a text.
    const QSize text = fontMetrics().size(Qt::TextShowMnemonic, option.text);
    const int w = option.iconSize.width() + 4 + text.width();
    const int h = std::max(option.iconSize.height(), text.height());
    option.rect.setSize(QSize(w, h));
    return style()->sizeFromContents(QStyle::CT_PushButton, &option, QSize(w, h), this);
}

void MarkBadgeButton::paintEvent(QPaintEvent *event)
{
    QStyleOptionButton option;
    if (!badge_option(option)) {
        QPushButton::paintEvent(event);
        return;
    }
    QStylePainter p(this);
    p.drawControl(QStyle::CE_PushButton, option);
}
