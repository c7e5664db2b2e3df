#include "widgets/flow_layout.h"

#include <QWidget>

#include <algorithm>

FlowLayout::FlowLayout(QWidget *parent, int spacing) : QLayout(parent), spacing_(spacing)
{
    setContentsMargins(0, 0, 0, 0);
}

FlowLayout::~FlowLayout()
{
    while (QLayoutItem *item = takeAt(0))
        delete item;
}

void FlowLayout::addItem(QLayoutItem *item) { items_.append(item); }

QLayoutItem *FlowLayout::itemAt(int index) const { return items_.value(index); }

QLayoutItem *FlowLayout::takeAt(int index)
{
    if (index < 0 || index >= items_.size())
        return nullptr;
    if (right_from_ > index)
        --right_from_;
    return items_.takeAt(index);
}

int FlowLayout::heightForWidth(int width) const { return arrange(QRect(0, 0, width, 0), false); }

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
    int height = 0;
    for (const QLayoutItem *item : items_) {
        if (item->isEmpty())
            continue;
        width += (width > 0 ? spacing_ : 0) + item->sizeHint().width();
        height = std::max(height, item->sizeHint().height());
    }
    const QMargins m = contentsMargins();
    return {width + m.left() + m.right(), height + m.top() + m.bottom()};
}

void FlowLayout::setGeometry(const QRect &rect)
{
    QLayout::setGeometry(rect);
    arrange(rect, true);
}

int FlowLayout::arrange(const QRect &rect, bool apply) const
{
    const QRect area = rect.marginsRemoved(contentsMargins());
    struct Line {
        QList<int> items;
        int width = 0;
        int height = 0;
    };
    QList<Line> lines(1);
    for (int i = 0; i < items_.size(); ++i) {
        if (items_[i]->isEmpty())
            continue;
        const QSize hint = items_[i]->sizeHint();
        Line *line = &lines.last();
        const int needed = line->items.isEmpty() ? hint.width() : line->width + spacing_ + hint.width();
        if (!line->items.isEmpty() && needed > area.width()) {
            lines.append(Line());
            line = &lines.last();
        }
        line->width = line->items.isEmpty() ? hint.width() : line->width + spacing_ + hint.width();
        line->height = std::max(line->height, hint.height());
        line->items.append(i);
    }

    int y = area.top();
    int used = 0;
    for (const Line &line : lines) {
        if (line.items.isEmpty())
            continue;
        used = y + line.height - area.top();
        if (apply) {
            // Left items from the left edge; right items end at the right edge.
            int right_width = 0;
            for (const int i : line.items)
                if (right_from_ >= 0 && i >= right_from_)
                    right_width += (right_width > 0 ? spacing_ : 0) + items_[i]->sizeHint().width();
            const int spare = std::max(0, area.width() - line.width);
            int x = area.left();
            int right_x = area.left() + std::max(0, area.width() - right_width);
            for (const int i : line.items) {
                const QSize hint = items_[i]->sizeHint();
                const bool right = right_from_ >= 0 && i >= right_from_;
                int &at = right ? right_x : x;
                const int grown = filler_ && items_[i]->widget() == filler_ ? hint.width() + spare : hint.width();
                const int width = std::min(grown, area.width());
                items_[i]->setGeometry(QRect(at, y + (line.height - hint.height()) / 2, width, hint.height()));
                at += width + spacing_;
            }
        }
        y += line.height + spacing_;
    }
    return used + contentsMargins().top() + contentsMargins().bottom();
}
