/*
 * Fits a page manager item's label to its cell before the style draws it. After the base class
 * fills in the option, items with a page record and some text are checked with fits, which lays
 * the label out with word wrap in the text rectangle less a side margin. If the label overflows,
 * the source name after "[" is shortened in its middle. The width left for it is whatever the rest
 * of that bracketed part needs.
 */
#include "ui/booklet/page_item_delegate.h"

#include "ui/booklet/page_item_data.h"

#include <QApplication>
#include <QStyle>
#include <QTextLayout>

namespace {

// Whether text, laid out as the style lays out an item's text (word wrap,
// lines as given), fits box with no line too wide and no line out of sight.
bool fits(const QString &text, const QFont &font, const QRectF &box)
{
    QTextLayout layout(text, font);
    QTextOption option;
    option.setWrapMode(QTextOption::WordWrap);
    layout.setTextOption(option);
    qreal height = 0;
    bool too_wide = false;
    layout.beginLayout();
    // Each line gets the full box width. A single word wider than the box still overflows, and
    // naturalTextWidth then exceeds the width, which marks the text as too wide.
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(box.width());
        height += line.height();
        too_wide = too_wide || line.naturalTextWidth() > box.width();
    }
    layout.endLayout();
    return !too_wide && height <= box.height();
}

}  // namespace

void PageItemDelegate::initStyleOption(QStyleOptionViewItem *option, const QModelIndex &index) const
{
    QStyledItemDelegate::initStyleOption(option, index);
    const QVariant data = index.data(Qt::UserRole);
    if (!data.canConvert<PageItemData>() || option->text.isEmpty())
        return;
    const PageItemData record = data.value<PageItemData>();
    const QString name = record.source_name.isEmpty() ? QStringLiteral("PDF") : record.source_name;
    const QWidget *widget = option->widget;
    const QStyle *style = widget ? widget->style() : QApplication::style();
    // The measuring box loses the focus-frame margin plus one pixel on each side.
    const int margin = style->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, widget) + 1;
    const QRectF box = QRectF(style->subElementRect(QStyle::SE_ItemViewItemText, option, widget))
                           .adjusted(margin, 0, -margin, 0);
    if (fits(option->text, option->font, box))
        return;
    // The name's line ("[name tag]") then fits the width whole.
    const QString opening = QLatin1Char('[') + name + QLatin1Char(' ');
    const int at = option->text.indexOf(opening);
    if (at < 0)
        return;
    const int close = option->text.indexOf(QLatin1Char(']'), at + opening.size());
    // The tag runs from just after "name " through the closing bracket, so "[a.pdf p.4]" gives
    // "p.4]".
    const QString rest = option->text.mid(at + opening.size(), close - at - opening.size() + 1);   // "p.4]"
    const QFontMetricsF metrics(option->font);
    // The name gets the width left after "[ " and the tag, less one pixel. With a 180-pixel box
    // and 30 pixels for "[ p.4]", that is 149 pixels. A negative width is raised to 0.
    const qreal room = box.width() - metrics.horizontalAdvance(QStringLiteral("[ ") + rest) - 1;
    const QString shortened = metrics.elidedText(name, Qt::ElideMiddle, std::max<qreal>(room, 0));
    // The name is replaced at its first bracketed place, just after "[", by its shortened form,
    // over the name's full length.
    option->text.replace(at + 1, name.size(), shortened);
}
