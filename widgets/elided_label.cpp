/*
 * Keeps the full text and shows each of its lines cut in the middle to the label's contents width.
 * This happens again on every resize and every new text.
 */
#include "widgets/elided_label.h"

#include <QFontMetrics>
#include <QStringList>

namespace {

constexpr int kWidthHint = 120;

}  // namespace

ElidedLabel::ElidedLabel(QWidget *parent) : QLabel(parent)
{
    setTextFormat(Qt::PlainText);
    setWordWrap(false);
}

void ElidedLabel::set_full_text(const QString &text)
{
    // Unchanged text returns before any eliding or setText.
    if (text == full_text_)
        return;
    full_text_ = text;
    elide();
}

// A fixed width hint of 120 keeps layouts from sizing the label to its text; the minimum width of
// 0 lets it shrink to nothing.
QSize ElidedLabel::sizeHint() const { return {kWidthHint, QLabel::sizeHint().height()}; }

QSize ElidedLabel::minimumSizeHint() const { return {0, QLabel::minimumSizeHint().height()}; }

void ElidedLabel::resizeEvent(QResizeEvent *event)
{
    QLabel::resizeEvent(event);
    elide();
}

void ElidedLabel::elide()
{
    const QFontMetrics metrics(font());
    const int room = contentsRect().width();
    QStringList lines = full_text_.split(u'\n');
    for (QString &line : lines)
        line = metrics.elidedText(line, Qt::ElideMiddle, room);
    const QString shown = lines.join(u'\n');
    setText(shown);
    // The tool tip is set only when some line was cut.
    setToolTip(shown == full_text_ ? QString() : full_text_);
}
