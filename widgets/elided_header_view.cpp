/*
 * Fits each section's label just before it is drawn. It keeps the label as it is when it fits,
 * else uses the two-line form when enabled and narrow enough, else ends it in "…".
 * sectionSizeFromContents asks for less width by what the two-line form saves and for one more
 * line of height. Both measure with the label font and padding given to the constructor, not the
 * header's own font.
 */
#include "widgets/elided_header_view.h"

#include <QFontMetrics>
#include <QStyleOptionHeader>

#include <algorithm>

namespace {

int widest_line(const QFontMetrics &metrics, const QString &text)
{
    int widest = 0;
    for (const QString &line : text.split(u'\n'))
        widest = std::max(widest, metrics.horizontalAdvance(line));
    return widest;
}

// The label broken at the blank that gives the narrowest two lines; the label
// itself when it has no blank.
QString two_line_form(const QFontMetrics &metrics, const QString &text)
{
    QString best = text;
    int best_width = metrics.horizontalAdvance(text);
    // A blank at position 0 ends the loop at once, so a label starting with a blank stays on one
    // line.
    for (qsizetype i = text.indexOf(u' '); i > 0; i = text.indexOf(u' ', i + 1)) {
        const QString broken = text.left(i) + u'\n' + text.mid(i + 1);
        // Only a strictly narrower form replaces the best, so among equal widths the earliest
        // blank wins.
        if (const int width = widest_line(metrics, broken); width < best_width) {
            best = broken;
            best_width = width;
        }
    }
    return best;
}

}  // namespace

ElidedHeaderView::ElidedHeaderView(Qt::Orientation orientation, const QFont &label_font, int horizontal_padding,
                                   QWidget *parent)
    : QHeaderView(orientation, parent), label_font_(label_font), padding_(horizontal_padding)
{
}

void ElidedHeaderView::set_two_line_labels(bool two_lines)
{
    two_lines_ = two_lines;
    // The header's geometry is computed again for the changed line count.
    updateGeometries();
}

void ElidedHeaderView::initStyleOptionForIndex(QStyleOptionHeader *option, int logical_index) const
{
    QHeaderView::initStyleOptionForIndex(option, logical_index);
    // The section's width less the padding on both sides and 2 px.
    const int room = std::max(0, sectionSize(logical_index) - 2 * padding_ - 2);
    const QFontMetrics metrics(label_font_, this);
    if (metrics.horizontalAdvance(option->text) <= room)
        return;
    if (two_lines_) {
        const QString broken = two_line_form(metrics, option->text);
        if (widest_line(metrics, broken) <= room) {
            option->text = broken;
            return;
        }
    }
    option->text = metrics.elidedText(option->text, Qt::ElideRight, room);
}

QSize ElidedHeaderView::sectionSizeFromContents(int logical_index) const
{
    QSize size = QHeaderView::sectionSizeFromContents(logical_index);
    // Only horizontal headers with a model ask for the two-line size.
    if (!two_lines_ || orientation() != Qt::Horizontal || !model())
        return size;
    const QFontMetrics metrics(label_font_, this);
    const QString text = model()->headerData(logical_index, orientation()).toString();
    // The width saved is the one-line width minus the widest of the two lines.
    const int saved = metrics.horizontalAdvance(text) - widest_line(metrics, two_line_form(metrics, text));
    return {size.width() - std::max(0, saved), size.height() + metrics.lineSpacing()};
}
