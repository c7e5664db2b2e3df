#include "widgets/breakable_text_delegate.h"

#include <QApplication>
#include <QStyle>

namespace {

// Everything a plain text cell's size follows from, in one key.
QString size_key(const QStyleOptionViewItem &option)
{
    const int numbers[] = {option.rect.width(), int(option.features), int(option.state), int(option.displayAlignment),
                           int(option.direction), int(option.viewItemPosition)};
    QString key = option.font.key();
    for (const int n : numbers)
        key += u'\x1f' + QString::number(n);
    return key + u'\x1f' + option.text;
}

}  // namespace

void BreakableTextDelegate::initStyleOption(QStyleOptionViewItem *option, const QModelIndex &index) const
{
    QStyledItemDelegate::initStyleOption(option, index);
    if (option->features & QStyleOptionViewItem::WrapText)
        option->text = breakable(option->text);
}

QSize BreakableTextDelegate::sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    if (!keeping_ || index.data(Qt::SizeHintRole).isValid())
        return QStyledItemDelegate::sizeHint(option, index);
    QStyleOptionViewItem opt = option;
    initStyleOption(&opt, index);
    if (opt.features & (QStyleOptionViewItem::HasDecoration | QStyleOptionViewItem::HasCheckIndicator))
        return QStyledItemDelegate::sizeHint(option, index);
    const QString key = size_key(opt);
    if (const auto it = sizes_.constFind(key); it != sizes_.constEnd())
        return *it;
    // As QStyledItemDelegate measures it.
    const QWidget *widget = opt.widget;
    const QStyle *style = widget ? widget->style() : QApplication::style();
    const QSize size = style->sizeFromContents(QStyle::CT_ItemViewItem, &opt, QSize(), widget);
    sizes_.insert(key, size);
    return size;
}

void BreakableTextDelegate::begin_pass() { keeping_ = true; }

void BreakableTextDelegate::end_pass()
{
    keeping_ = false;
    sizes_.clear();
}
