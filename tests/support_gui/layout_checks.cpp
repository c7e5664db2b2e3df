/*
 * Measures how tables and labels fit their text: cells and headers wider than their room, cell
 * widgets wider than their cell, labels cut short, rows fully in view, an active horizontal scroll
 * bar, and the number of lines a label wraps into. The table checks ask the item delegate for its
 * size hint under an option built as the view paints the cell, and compare that hint with the
 * cell's visual rectangle. Results therefore depend on the table having been laid out at its real
 * size.
 */
#include "support_gui/layout_checks.h"

#include "widgets/elided_label.h"

#include <QAbstractItemDelegate>
#include <QHeaderView>
#include <QLabel>
#include <QScrollBar>
#include <QStyleOptionViewItem>
#include <QTableView>
#include <QAbstractTextDocumentLayout>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextLayout>

namespace {

// The ellipsis character matched in the texts of plain labels.
const QChar kEllipsis(0x2026);

// The option a view paints a cell with, as far as the cell's size depends on it.
QStyleOptionViewItem cell_option(const QTableView *table, const QModelIndex &index)
{
    QStyleOptionViewItem option;
    // Palette and state come from the viewport and the font from the table; icons default to 16x16
    // when the table has no valid icon size.
    option.initFrom(table->viewport());
    option.widget = table;
    option.font = table->font();
    option.rect = table->visualRect(index);
    option.textElideMode = table->textElideMode();
    option.decorationSize = table->iconSize().isValid() ? table->iconSize() : QSize(16, 16);
    // WrapText is set only when the table wraps, so the delegate sizes the text as the view paints
    // it.
    if (table->wordWrap())
        option.features |= QStyleOptionViewItem::WrapText;
    return option;
}

bool cell_cut(const QTableView *table, const QModelIndex &index)
{
    // Empty cells are never reported, whatever the delegate's hint.
    if (index.data(Qt::DisplayRole).toString().isEmpty())
        return false;
    const QStyleOptionViewItem option = cell_option(table, index);
    // Example: a hint of 120x20 in a 100x24 cell is cut by width; a hint of 90x30 in a 100x24 cell
    // is cut only when the table wraps.
    const QSize needed = table->itemDelegateForIndex(index)->sizeHint(option, index);
    // A wrapped text is cut when its lines need more height, or when a word
    // too long for a line is elided.
    return needed.width() > option.rect.width() || (table->wordWrap() && needed.height() > option.rect.height());
}

}  // namespace

QStringList elided_cells(const QTableView *table, int column)
{
    QStringList found;
    const QAbstractItemModel *model = table->model();
    const QHeaderView *header = table->horizontalHeader();
    for (int c = 0; c < model->columnCount(); ++c) {
        // column -1 checks every column; hidden columns are always skipped.
        if ((column >= 0 && c != column) || table->isColumnHidden(c))
            continue;
        // A header counts only while it is visible and its section is narrower than the section's
        // size hint.
        if (header->isVisible() && header->sectionSize(c) < header->sectionSizeHint(c))
            found << QStringLiteral("header %1: %2").arg(c).arg(model->headerData(c, Qt::Horizontal).toString());
        for (int r = 0; r < model->rowCount(); ++r) {
            if (table->isRowHidden(r))
                continue;
            const QModelIndex index = model->index(r, c);
            if (cell_cut(table, index))
                found << QStringLiteral("row %1, column %2: %3").arg(r).arg(c).arg(index.data().toString());
            // Index widgets are compared by their minimum size hint, not by their current width.
            const QWidget *widget = table->indexWidget(index);
            if (widget && widget->minimumSizeHint().width() > table->visualRect(index).width())
                found << QStringLiteral("widget %1, %2: %3#%4")
                             .arg(r)
                             .arg(c)
                             .arg(QString::fromLatin1(widget->metaObject()->className()), widget->objectName());
        }
    }
    return found;
}

QStringList elided_labels(const QWidget *root)
{
    QStringList found;
    for (const QLabel *label : root->findChildren<QLabel *>()) {
        // Labels hidden relative to root are skipped.
        if (!label->isVisibleTo(root))
            continue;
        const auto *elided = qobject_cast<const ElidedLabel *>(label);
        const QString full = elided ? elided->full_text() : QString();
        // An ElidedLabel counts when its shown text differs from its full text; any other label
        // counts when its text contains the ellipsis.
        if (elided ? label->text() != full : label->text().contains(kEllipsis))
            found << QString::fromLatin1(label->metaObject()->className()) + u'#' + label->objectName() +
                         QStringLiteral(": ") + label->text();
    }
    return found;
}

int rows_shown_whole(const QTableView *table)
{
    const int height = table->viewport()->height();
    int shown = 0;
    // Starts at the row at the top of the viewport (none when rowAt gives -1), skips rows starting
    // above it, and stops at the first row whose bottom passes it. With a 100 px viewport and 30
    // px rows from 0, rows at 0, 30 and 60 fit, and the row at 90 ends at 120, so the result is 3.
    for (int r = table->rowAt(0); r >= 0 && r < table->model()->rowCount(); ++r) {
        if (table->isRowHidden(r))
            continue;
        const int top = table->rowViewportPosition(r);
        if (top < 0)
            continue;
        if (top + table->rowHeight(r) > height)
            break;
        ++shown;
    }
    return shown;
}

bool horizontal_scroll_bar_shown(const QAbstractScrollArea *area)
{
    const QScrollBar *bar = area->horizontalScrollBar();
    // A visible bar with no range counts as not shown.
    return bar->isVisibleTo(area) && bar->maximum() > bar->minimum();
}

int shown_lines(const QLabel *label)
{
    // As the label lays its text out: its font, its contents' width, no document margin.
    QTextDocument document;
    document.setDefaultFont(label->font());
    document.setDocumentMargin(0);
    // Text is parsed as HTML only when it looks like rich text and the label is not set to plain
    // text.
    if (Qt::mightBeRichText(label->text()) && label->textFormat() != Qt::PlainText)
        document.setHtml(label->text());
    else
        document.setPlainText(label->text());
    // Without word wrap the width is -1, so lines break only at explicit newlines.
    document.setTextWidth(label->wordWrap() ? label->contentsRect().width() - 2 * label->margin() : -1);
    // Reading the size forces the layout, so the blocks' line counts are ready below.
    document.documentLayout()->documentSize();   // lays the blocks out
    int lines = 0;
    // Blocks without text (those around a table) take no line of the label's.
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next())
        if (!block.text().isEmpty())
            lines += block.layout()->lineCount();
    return lines;
}
