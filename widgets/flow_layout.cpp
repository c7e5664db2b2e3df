/*
 * Packs the visible items into lines from left to right and starts a new line when the next item
 * would overflow the width. arrange uses the same line breaking both to report a height
 * (heightForWidth) and to place items (setGeometry), so the height reported matches the items
 * placed. place then sets each line's items, those from right_from_ onward counted from the right
 * edge. right_from_ is an index into items_, so takeAt shifts it to keep marking the same item.
 */
#include "widgets/flow_layout.h"

#include <QWidget>

#include <algorithm>

FlowLayout::FlowLayout(QWidget *parent, int spacing) : QLayout(parent), spacing_(spacing)
{
    setContentsMargins(0, 0, 0, 0);
}

FlowLayout::~FlowLayout()
{
    // The layout owns its items and deletes each one as it is taken out.
    while (QLayoutItem *item = takeAt(0))
        delete item;
}

void FlowLayout::addItem(QLayoutItem *item) { items_.append(item); }

// QList::value gives nullptr past the end, which ends a caller's walk over itemAt.
QLayoutItem *FlowLayout::itemAt(int index) const { return items_.value(index); }

QLayoutItem *FlowLayout::takeAt(int index)
{
    if (index < 0 || index >= items_.size())
        return nullptr;
    // Removing an item before the mark moves the mark down one, so it stays on the same item.
    if (right_from_ > index)
        --right_from_;
    return items_.takeAt(index);
}

int FlowLayout::heightForWidth(int width) const { return arrange(QRect(0, 0, width, 0), false); }

// The largest single minimum, since any item can stand alone on a line.
QSize FlowLayout::minimumSize() const
{
    QSize size;
    for (const QLayoutItem *item : items_)
        size = size.expandedTo(item->minimumSize());
    const QMargins m = contentsMargins();
    return size + QSize(m.left() + m.right(), m.top() + m.bottom());
}

QSize FlowLayout::sizeHint() const
{
    int width = 0;
    int widest = 0;
    int shown = 0;
    int height = 0;
    for (const QLayoutItem *item : items_) {
        if (item->isEmpty())
            continue;
        // The hint lays all visible items on one line. Widths 40, 60 and 50 with spacing 6 give
        // 162 plain, or 3 × 60 + 12 = 192 when shared.
        width += (width > 0 ? spacing_ : 0) + item->sizeHint().width();
        widest = std::max(widest, item->sizeHint().width());
        height = std::max(height, item->sizeHint().height());
        ++shown;
    }
    if (share_ && shown > 0)
        width = shown * widest + (shown - 1) * spacing_;
    const QMargins m = contentsMargins();
    return {width + m.left() + m.right(), height + m.top() + m.bottom()};
}

void FlowLayout::setGeometry(const QRect &rect)
{
    QLayout::setGeometry(rect);
    arrange(rect, true);
}

namespace {

struct Line {
    QList<int> items;
    int width = 0;    // the hints' widths and spacing
    int widest = 0;   // the widest hint
};

// The height an item takes at width.
int height_at(const QLayoutItem *item, int width)
{
    return item->hasHeightForWidth() ? item->heightForWidth(width) : item->sizeHint().height();
}

}  // namespace

int FlowLayout::arrange(const QRect &rect, bool apply) const
{
    const QRect area = rect.marginsRemoved(contentsMargins());
    // One empty line to start makes last() valid; an empty line is skipped below.
    QList<Line> lines(1);
    for (int i = 0; i < items_.size(); ++i) {
        if (items_[i]->isEmpty())
            continue;
        const int hint = items_[i]->sizeHint().width();
        Line *line = &lines.last();
        const int count = static_cast<int>(line->items.size());
        // With shared width every item counts as wide as the widest. Two items of widest 60 plus a
        // hint of 80 at spacing 6 need 3 × 80 + 2 × 6 = 252.
        const int needed = share_ ? (count + 1) * std::max(line->widest, hint) + count * spacing_
                                  : line->width + (count > 0 ? spacing_ : 0) + hint;
        // A first item always joins its line, so one wider than the area gets a line of its own.
        if (count > 0 && needed > area.width()) {
            lines.append(Line());
            line = &lines.last();
        }
        line->width += (line->items.isEmpty() ? 0 : spacing_) + hint;
        line->widest = std::max(line->widest, hint);
        line->items.append(i);
    }

    int y = area.top();
    int used = 0;
    for (const Line &line : lines) {
        if (line.items.isEmpty())
            continue;
        // Each item's width on this line, then the line's height.
        const int count = static_cast<int>(line.items.size());
        // The last shared item takes the remainder. Width 100, three items and spacing 6 give 29,
        // 29 and 100 − 2 × 35 = 30.
        const int share = (area.width() - (count - 1) * spacing_) / count;
        const int spare = std::max(0, area.width() - line.width);
        QList<int> widths;
        int height = 0;
        for (int k = 0; k < count; ++k) {
            const QLayoutItem *item = items_[line.items[k]];
            int width = 0;
            if (share_) {
                width = k + 1 < count ? share : area.width() - (count - 1) * (share + spacing_);
            } else {
                const int hint = item->sizeHint().width();
                // Only the filler grows, by the line's spare width, and every width is held to the
                // area's width.
                width = std::min(filler_ && item->widget() == filler_ ? hint + spare : hint, area.width());
            }
            widths.append(width);
            height = std::max(height, height_at(item, width));
        }
        // Measured to the bottom of the last line, so the spacing after it is not counted.
        used = y + height - area.top();
        if (apply)
            place(line.items, widths, QRect(area.left(), y, area.width(), height));
        y += height + spacing_;
    }
    // The vertical margins are added back, since rect includes them.
    return used + contentsMargins().top() + contentsMargins().bottom();
}

void FlowLayout::place(const QList<int> &line, const QList<int> &widths, const QRect &band) const
{
    // Left items from the left edge; right items end at the right edge.
    int right_width = 0;
    for (int k = 0; k < line.size(); ++k)
        if (right_from_ >= 0 && line[k] >= right_from_)
            right_width += (right_width > 0 ? spacing_ : 0) + widths[k];
    int x = band.left();
    // The right items start where they end at the band's right edge, or at its left edge when they
    // are wider than the band.
    int right_x = band.left() + std::max(0, band.width() - right_width);
    for (int k = 0; k < line.size(); ++k) {
        QLayoutItem *item = items_[line[k]];
        const bool right = right_from_ >= 0 && line[k] >= right_from_;
        int &at = right ? right_x : x;
        // Shared items fill the band's height; others take their own height at their width, then
        // align in the band.
        const int height = share_ ? band.height() : height_at(item, widths[k]);
        const Qt::Alignment vertical = item->alignment() & Qt::AlignVertical_Mask;
        const int top = vertical & Qt::AlignTop      ? band.top()
                        : vertical & Qt::AlignBottom ? band.top() + band.height() - height
                                                     : band.top() + (band.height() - height) / 2;
        item->setGeometry(QRect(at, top, widths[k], height));
        at += widths[k] + spacing_;
    }
}
