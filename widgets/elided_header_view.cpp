#include "widgets/elided_header_view.h"

#include <QFontMetrics>
#include <QStyleOptionHeader>

#include <algorithm>

ElidedHeaderView::ElidedHeaderView(Qt::Orientation orientation, const QFont &label_font, int horizontal_padding,
                                   QWidget *parent)
    : QHeaderView(orientation, parent), label_font_(label_font), padding_(horizontal_padding)
{
}

void ElidedHeaderView::initStyleOptionForIndex(QStyleOptionHeader *option, int logical_index) const
{
    QHeaderView::initStyleOptionForIndex(option, logical_index);
    const int room = sectionSize(logical_index) - 2 * padding_ - 2;
    option->text = QFontMetrics(label_font_, this).elidedText(option->text, Qt::ElideRight, std::max(0, room));
}
