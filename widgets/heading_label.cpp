/*
 * Sizes a label so that marks stacked above capitals are not clipped: extra_height turns the text
 * into plain text, mark_overflow finds how far its tallest line's ink rises above the ascent, and
 * both size hints add that room to what QLabel reports.
 */
#include "widgets/heading_label.h"

#include <QFontMetrics>
#include <QTextDocumentFragment>

#include <algorithm>

HeadingLabel::HeadingLabel(const QString &text, QWidget *parent) : QLabel(text, parent) {}

int HeadingLabel::mark_overflow(const QFont &font, const QString &plain_text, bool bold)
{
    QFont measured = font;
    if (bold)
        measured.setBold(true);
    const QFontMetrics fm(measured);
    int overflow = 0;
    for (const QString &line : plain_text.split(u'\n'))
        overflow = std::max(overflow, -fm.tightBoundingRect(line).top() - fm.ascent());
    return overflow;
}

int HeadingLabel::extra_height() const
{
    const bool rich = textFormat() == Qt::RichText || (textFormat() == Qt::AutoText && Qt::mightBeRichText(text()));
    const QString plain = rich ? QTextDocumentFragment::fromHtml(text()).toPlainText() : text();
    const int overflow = mark_overflow(font(), plain, rich);
    // The text is centred vertically, so the room above comes with as much below.
    return overflow > 0 ? 2 * (overflow + 1) : 0;
}

QSize HeadingLabel::sizeHint() const { return QLabel::sizeHint() + QSize(0, extra_height()); }

QSize HeadingLabel::minimumSizeHint() const { return QLabel::minimumSizeHint() + QSize(0, extra_height()); }
