/*
 * Cuts cell texts so the part after the last separator stays readable: elide_keeping_end does the
 * cutting, and NameElideDelegate gives it each cell's text and the width the style leaves for it.
 */
#include "widgets/name_elide_delegate.h"

#include <QApplication>
#include <QFontMetrics>
#include <QStyle>

QString elide_keeping_end(const QFontMetrics &metrics, const QString &text, int width, const QString &separator,
                          Qt::TextElideMode alone, bool keep_folder_name)
{
    if (metrics.horizontalAdvance(text) <= width)
        return text;
    // With no separator, or one only at the very start, the whole text is cut in the `alone` mode.
    const qsizetype at = separator.isEmpty() ? -1 : text.lastIndexOf(separator);
    if (at <= 0)
        return metrics.elidedText(text, alone, width);
    const QString head = text.left(at);
    const QString last = text.mid(at);   // with its separator
    // room is what the head may use once the last part, separator included, is placed.
    const int room = width - metrics.horizontalAdvance(last);
    if (keep_folder_name) {
        // A file name too wide to leave its folder's name in view shares the
        // width with it: "…Name/" and the file name cut as `alone` says.
        const QString folder = head.mid(head.lastIndexOf(separator) + 1);
        const QString name = folder.mid(folder.lastIndexOf(u'_') + 1);
        const QString kept = QChar(0x2026) + name + separator;
        const int kept_width = metrics.horizontalAdvance(kept);
        // The folder name is kept only when the head's room is narrower than it and the kept piece
        // takes at most two thirds of the width: at width 300 a piece of 200 passes (600 ≤ 600)
        // and one of 201 does not.
        if (room < kept_width - metrics.horizontalAdvance(separator) && 3 * kept_width <= 2 * width)
            return kept + metrics.elidedText(text.mid(at + separator.size()), alone, width - kept_width);
    }
    // When not even an ellipsis fits before the last part, only the text after the separator is
    // cut, to the full width.
    if (room < metrics.horizontalAdvance(QChar(0x2026)))
        return metrics.elidedText(text.mid(at + separator.size()), alone, width);
    return metrics.elidedText(head, Qt::ElideLeft, room) + last;
}

NameElideDelegate::NameElideDelegate(QObject *parent, QString separator, Qt::TextElideMode alone,
                                     bool keep_folder_name)
    : QStyledItemDelegate(parent), separator_(std::move(separator)), alone_(alone), keep_folder_name_(keep_folder_name)
{
}

void NameElideDelegate::initStyleOption(QStyleOptionViewItem *option, const QModelIndex &index) const
{
    QStyledItemDelegate::initStyleOption(option, index);
    // Cells with no display text, or set to wrap, are left as the base delegate made them.
    if (!(option->features & QStyleOptionViewItem::HasDisplay) || (option->features & QStyleOptionViewItem::WrapText))
        return;
    const QWidget *widget = option->widget;
    const QStyle *style = widget ? widget->style() : QApplication::style();
    // The style draws the text inside its rectangle less a margin on each side.
    const int margin = style->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, widget) + 1;
    const int room = style->subElementRect(QStyle::SE_ItemViewItemText, option, widget).width() - 2 * margin;
    option->text = elide_keeping_end(QFontMetrics(option->font), option->text, room, separator_, alone_, keep_folder_name_);
}
