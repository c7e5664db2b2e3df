/*
 * Builds read-only, row-selecting tables and their cells, with width rules per column set at
 * creation. Headers can be widened or swapped for eliding ones afterwards. A scope guard suspends
 * content-fitted columns during bulk changes and lets them fit once at the end.
 */
#include "widgets/table_setup.h"

#include "widgets/elided_header_view.h"
#include "widgets/widget_style.h"

#include <QHeaderView>
#include <QTableWidget>
#include <QTextDocument>

#include <algorithm>
#include <utility>

QTableWidget *make_table(const QString &name, const QStringList &headers, const std::vector<ColumnWidth> &widths)
{
    // The table is created without a parent, so whoever adds it to a layout or window takes
    // ownership.
    auto *table = new QTableWidget(0, static_cast<int>(headers.size()));
    name_widget(table, name);
    table->setHorizontalHeaderLabels(headers);
    table->verticalHeader()->setVisible(false);
    table->setSelectionBehavior(QAbstractItemView::SelectRows);
    table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    QHeaderView *header = table->horizontalHeader();
    // widths may list fewer columns than headers. The remaining columns keep the header's default
    // resize mode.
    for (int c = 0; c < static_cast<int>(widths.size()); ++c) {
        switch (widths[c].mode) {
        case ColumnWidth::Fit:
            header->setSectionResizeMode(c, QHeaderView::ResizeToContents);
            break;
        case ColumnWidth::Stretch:
            header->setSectionResizeMode(c, QHeaderView::Stretch);
            break;
        case ColumnWidth::Pixels:
            header->setSectionResizeMode(c, QHeaderView::Interactive);
            // The mode is set first, so the user can drag the column from this start width.
            table->setColumnWidth(c, widths[c].pixels);
            break;
        }
    }
    return table;
}

void widen_to_headers(QTableWidget *table)
{
    QHeaderView *header = table->horizontalHeader();
    // Polishing first applies the style sheet's font, so the size hints match what is drawn.
    header->ensurePolished();
    for (int c = 0; c < header->count(); ++c) {
        // Only user-resizable columns are touched, because Fit and Stretch columns manage their
        // own width. A column is never narrowed.
        if (header->sectionResizeMode(c) == QHeaderView::Interactive)
            table->setColumnWidth(c, std::max(table->columnWidth(c), header->sectionSizeHint(c)));
    }
}

void elide_header_labels(QTableWidget *table, const QFont &label_font, int horizontal_padding)
{
    // The new header starts with default modes and sizes, so each column's rule is recorded before
    // the swap.
    QHeaderView *old = table->horizontalHeader();
    std::vector<std::pair<QHeaderView::ResizeMode, int>> columns;
    for (int c = 0; c < old->count(); ++c)
        columns.emplace_back(old->sectionResizeMode(c), old->sectionSize(c));
    table->setHorizontalHeader(new ElidedHeaderView(Qt::Horizontal, label_font, horizontal_padding, table));
    QHeaderView *header = table->horizontalHeader();
    for (int c = 0; c < static_cast<int>(columns.size()); ++c) {
        header->setSectionResizeMode(c, columns[c].first);
        // Only Interactive columns get their saved width back. Fit and Stretch columns recompute
        // theirs.
        if (columns[c].first == QHeaderView::Interactive)
            header->resizeSection(c, columns[c].second);
        // The tool tip carries the full label, since the drawn one may end in "…".
        if (QTableWidgetItem *item = table->horizontalHeaderItem(c))
            item->setToolTip(item->text());
    }
}

QString literal_tool_tip(const QString &text)
{
    // "<b>x" passes for markup and is converted so it shows literally. "report.pdf" is returned
    // unchanged.
    return Qt::mightBeRichText(text) ? Qt::convertFromPlainText(text, Qt::WhiteSpaceNormal) : text;
}

QTableWidgetItem *text_item(const QString &text, bool centred, const QString &tool_tip)
{
    auto *item = new QTableWidgetItem(text);
    // Without ItemIsEditable the cell stays read-only whatever the table's edit triggers.
    item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
    if (centred)
        item->setTextAlignment(Qt::AlignCenter);
    if (!tool_tip.isEmpty())
        item->setToolTip(literal_tool_tip(tool_tip));
    return item;
}

QTableWidgetItem *emphasise(QTableWidgetItem *item, bool bold, const QString &colour)
{
    QFont font = item->font();
    font.setBold(bold);
    item->setFont(font);
    if (!colour.isEmpty())
        item->setForeground(QColor(colour));
    return item;
}

ContentSizingPaused::ContentSizingPaused(QHeaderView *header) : header_(header)
{
    // The paused column indices are recorded so the destructor restores only columns this guard
    // changed.
    for (int i = 0; i < header_->count(); ++i)
        if (header_->sectionResizeMode(i) == QHeaderView::ResizeToContents) {
            paused_.push_back(i);
            header_->setSectionResizeMode(i, QHeaderView::Interactive);
        }
}

ContentSizingPaused::~ContentSizingPaused()
{
    // Switching back to ResizeToContents makes each of these columns fit its contents once.
    for (const int i : paused_)
        header_->setSectionResizeMode(i, QHeaderView::ResizeToContents);
}
