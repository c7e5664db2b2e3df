/*
 * Draws wrapping cells with a break allowed after each '_' and '.', and keeps the measured size of
 * plain text cells in a hash keyed by everything the measurement depends on. sizeHint builds the
 * key from the text as written, so a hit skips both the breakable form and the style's measuring.
 * The view's style and font changes, seen through the event filter, empty the hash.
 */
#include "widgets/breakable_text_delegate.h"

#include <QApplication>
#include <QEvent>
#include <QStyle>

namespace {

// The sizes kept at most: columns of many widths, met while a window is resized, are measured again.
constexpr qsizetype kMostSizesKept = 4096;

}  // namespace

BreakableTextDelegate::BreakableTextDelegate(QWidget *view) : QStyledItemDelegate(view), view_(view)
{
    // The view's events reach eventFilter, which drops every kept size when the view's style or
    // font changes.
    view->installEventFilter(this);
}

void BreakableTextDelegate::initStyleOption(QStyleOptionViewItem *option, const QModelIndex &index) const
{
    QStyledItemDelegate::initStyleOption(option, index);
    if (option->features & QStyleOptionViewItem::WrapText)
        option->text = breakable(option->text);
}

QSize BreakableTextDelegate::sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    // Cells with their own size hint, an icon or a check box are never kept: their sizes always
    // come from the base class.
    if (index.data(Qt::SizeHintRole).isValid())
        return QStyledItemDelegate::sizeHint(option, index);
    QStyleOptionViewItem opt = option;
    QStyledItemDelegate::initStyleOption(&opt, index);   // the text as written: the key
    if (opt.features & (QStyleOptionViewItem::HasDecoration | QStyleOptionViewItem::HasCheckIndicator))
        return QStyledItemDelegate::sizeHint(option, index);
    SizeKey key{opt.text,
                opt.font,
                opt.rect.width(),
                int(opt.features),
                int(opt.state),
                int(opt.displayAlignment),
                int(opt.direction),
                int(opt.viewItemPosition)};
    if (const auto it = sizes_.constFind(key); it != sizes_.constEnd())
        return *it;
    // As QStyledItemDelegate measures it.
    if (opt.features & QStyleOptionViewItem::WrapText)
        opt.text = breakable(opt.text);
    const QWidget *widget = opt.widget;
    const QStyle *style = widget ? widget->style() : QApplication::style();
    const QSize size = style->sizeFromContents(QStyle::CT_ItemViewItem, &opt, QSize(), widget);
    // At the limit the whole hash is emptied rather than single entries; the calls that follow
    // fill it again.
    if (sizes_.size() >= kMostSizesKept)
        sizes_.clear();
    sizes_.insert(std::move(key), size);
    return size;
}

bool BreakableTextDelegate::eventFilter(QObject *watched, QEvent *event)
{
    if (watched != view_)
        return QStyledItemDelegate::eventFilter(watched, event);
    // Another style or font measures every text anew.
    const QEvent::Type type = event->type();
    if (type == QEvent::StyleChange || type == QEvent::FontChange || type == QEvent::ApplicationFontChange)
        sizes_.clear();
    // Returning false leaves every event to the view as well.
    return false;
}
