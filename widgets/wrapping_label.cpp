/*
 * Lays out its plain text with QTextLayout both to measure it and to paint it, so the height
 * reported for a width matches what is drawn. heightForWidth and paintEvent both call lay_out with
 * the width left after the contents margins and margin(). sizeHint asks for kWidthHint plus the
 * margins; minimumSizeHint asks for no width and the height of one line.
 */
#include "widgets/wrapping_label.h"

#include <QPainter>
#include <QTextLayout>
#include <QTextOption>

#include <algorithm>
#include <cmath>

namespace {

// What the label asks for at first: a line of a narrow pane.
constexpr int kWidthHint = 120;

}  // namespace

WrappingLabel::WrappingLabel(const QString &text, QWidget *parent) : QLabel(text, parent)
{
    setTextFormat(Qt::PlainText);
    setWordWrap(true);
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

qreal WrappingLabel::lay_out(QTextLayout &layout, qreal width) const
{
    QString shown = text();
    // Turning each '\n' into a line separator makes the layout break the line there, within the
    // one paragraph it lays out.
    shown.replace(u'\n', QChar::LineSeparator);
    layout.setText(shown);
    layout.setFont(font());
    QTextOption option(alignment() & Qt::AlignHorizontal_Mask);
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    qreal height = 0;
    layout.beginLayout();
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        // Each line is at least 1 pixel wide, so a width of zero or less still yields lines.
        line.setLineWidth(std::max<qreal>(1, width));
        line.setPosition({0, height});
        height += line.height();
    }
    layout.endLayout();
    return height;
}

int WrappingLabel::margins_height() const
{
    const QMargins m = contentsMargins();
    return m.top() + m.bottom() + 2 * margin();
}

int WrappingLabel::heightForWidth(int width) const
{
    const QMargins m = contentsMargins();
    QTextLayout layout;
    const qreal room = width - m.left() - m.right() - 2 * margin();
    // The layout height is rounded up, so 47.3 becomes 48 and the last line is not cut off.
    return static_cast<int>(std::ceil(lay_out(layout, room))) + margins_height();
}

QSize WrappingLabel::sizeHint() const
{
    const QMargins m = contentsMargins();
    const int width = kWidthHint + m.left() + m.right() + 2 * margin();
    return {width, heightForWidth(width)};
}

QSize WrappingLabel::minimumSizeHint() const
{
    // A minimum width of 0 lets a layout squeeze the label as narrow as it likes; the label then
    // grows through heightForWidth instead.
    return {0, fontMetrics().height() + margins_height()};
}

void WrappingLabel::paintEvent(QPaintEvent *event)
{
    // QFrame draws only the frame here; the text is drawn below in place of QLabel's own drawing.
    QFrame::paintEvent(event);
    const QRect room = contentsRect().adjusted(margin(), margin(), -margin(), -margin());
    QTextLayout layout;
    const qreal height = lay_out(layout, room.width());
    qreal top = room.top();
    // With a room 100 pixels high and text 40 pixels high, centring moves the top down by 30.
    if (alignment() & Qt::AlignVCenter)
        top += (room.height() - height) / 2;
    else if (alignment() & Qt::AlignBottom)
        top += room.height() - height;
    QPainter painter(this);
    painter.setPen(palette().color(isEnabled() ? QPalette::Active : QPalette::Disabled, foregroundRole()));
    layout.draw(&painter, QPointF(room.left(), top));
}
