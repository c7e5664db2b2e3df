/*
 * Keeps the size tool's file records and draws them as a table. set_files and clear replace the
 * records, while set_page_report, set_result and clear_result change one record. Each change goes
 * through render_row, which rebuilds that row's items from row_cells under the stored rules and
 * mode. Column widths are refitted after a full fill or a single-row redraw. Selecting a row calls
 * show_current, which turns that record into the chart's sizes and the inspector's text; a new
 * report or result for the selected row refreshes the inspector as well.
 */
#include "ui/compressor/compressor_file_table.h"

#include "pdf/sizing/size_engine.h"
#include "ui/compressor/compressor_parts.h"
#include "ui/compressor/page_size_chart.h"
#include "widgets/name_elide_delegate.h"
#include "widgets/table_setup.h"
#include "widgets/widget_style.h"

#include <QFontMetrics>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QTableWidget>
#include <QVBoxLayout>

using namespace compressor_parts;

namespace {

// Room around a cell's text: the item's margins and the focus frame.
constexpr int kCellPadding = 28;
// What the name column keeps at least when the findings take more room.
constexpr int kNameRoom = 160;

const QString kNoneSelected = QStringLiteral("Chọn một file trong bảng để xem.");

}  // namespace

CompressorFileTable::CompressorFileTable(QWidget *parent) : QFrame(parent)
{
    QVBoxLayout *layout = card_layout(this);
    layout->setSpacing(6);
    lbl_summary = named_label(QString(), QStringLiteral("Summary"));
    lbl_summary->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    lbl_summary->setWordWrap(true);
    lbl_summary->setTextFormat(Qt::RichText);
    layout->addWidget(step_header(QStringLiteral("2"), QStringLiteral("Kết quả kiểm tra"), lbl_summary));

    // The name column stretches, and the other five start at fixed pixel widths;
    // fit_finding_columns may widen the four finding columns later.
    table = make_table(QStringLiteral("table_files"),
                       {QStringLiteral("Tên file"), QStringLiteral("Số trang"), QStringLiteral("Tổng dung lượng"),
                        QStringLiteral("Trang trên %1").arg(PAGE_LIMIT_TEXT), QStringLiteral("Sau khi nén"),
                        QStringLiteral("Trạng thái")},
                       {{ColumnWidth::Stretch},
                        {ColumnWidth::Pixels, 72},
                        {ColumnWidth::Pixels, 140},
                        {ColumnWidth::Pixels, 196},
                        {ColumnWidth::Pixels, 138},
                        {ColumnWidth::Pixels, 220}});
    table->horizontalHeaderItem(COL_RULE_FILE)->setToolTip(QStringLiteral("Tổng dung lượng file, giới hạn %1").arg(FILE_LIMIT_TEXT));
    table->horizontalHeaderItem(COL_RULE_PAGE)->setToolTip(QStringLiteral("File có trang nào lớn hơn %1 không").arg(PAGE_LIMIT_TEXT));
    // Every column except the name elides in the middle; the name column's delegate handles its
    // own cutting.
    table->setTextElideMode(Qt::ElideMiddle);
    // A path of branch mode keeps the member's name and its file name (cut in its middle when long).
    table->setItemDelegateForColumn(COL_NAME,
                                    new NameElideDelegate(table, QStringLiteral("/"), Qt::ElideMiddle, true));
    table->setWordWrap(false);
    table->setMinimumHeight(118);
    table->verticalHeader()->setDefaultSectionSize(26);
    table->setAlternatingRowColors(true);
    table->setShowGrid(false);
    // Single selection keeps currentRow the one row the inspector shows.
    table->setSelectionMode(QAbstractItemView::SingleSelection);
    layout->addWidget(table, 1);
    layout->addWidget(build_inspector());
    widen_to_headers(table);
    // Every selection change, including one made by select_row or select_first_to_work, refreshes
    // the inspector.
    connect(table, &QTableWidget::itemSelectionChanged, this, &CompressorFileTable::show_current);
}

QWidget *CompressorFileTable::build_inspector()
{
    // One band under the table: what the selected file's pages come to, the chart, its legend.
    auto *inspector = new QWidget;
    inspector->setObjectName(QStringLiteral("Plain"));
    auto *inspector_layout = new QHBoxLayout(inspector);
    inspector_layout->setContentsMargins(0, 0, 0, 0);
    auto *left = new QWidget;
    left->setObjectName(QStringLiteral("Plain"));
    left->setFixedWidth(270);
    auto *left_layout = new QVBoxLayout(left);
    left_layout->setContentsMargins(0, 0, 0, 0);
    left_layout->setSpacing(2);
    left_layout->addWidget(styled_label(QStringLiteral("Dung lượng từng trang"), QStringLiteral("font-weight: 700; color: #0F172A;")));
    lbl_inspector = named_label(kNoneSelected, QStringLiteral("Hint"));
    lbl_inspector->setTextFormat(Qt::RichText);
    lbl_inspector->setWordWrap(true);
    left_layout->addWidget(lbl_inspector);
    left_layout->addStretch();
    inspector_layout->addWidget(left);
    chart = new PageSizeChart;
    inspector_layout->addWidget(chart, 1);
    QLabel *legend = named_label(QStringLiteral("<span style=\"color:#10B981;\">■</span> Đạt<br><span style=\"color:#EF4444;\">■</span> "
                                                "Vượt 1 MB<br><span style=\"color:#B45309;\">- - -</span> Giới hạn"),
                                 QStringLiteral("Hint"));
    legend->setTextFormat(Qt::RichText);
    inspector_layout->addWidget(legend, 0, Qt::AlignVCenter);
    return inspector;
}

void CompressorFileTable::judge_by(const CompressionRules &rules, CompressorMode mode)
{
    // The rules and mode are kept because later single-row redraws, from set_page_report or
    // set_result, judge by them too.
    rules_ = rules;
    mode_ = mode;
    for (int i = 0; i < table->rowCount(); ++i)
        render_row(i);
}

void CompressorFileTable::clear()
{
    // Records, rows, chart and inspector text are all reset, so a cleared table shows nothing
    // selected.
    files_.clear();
    others_.clear();
    table->setRowCount(0);
    chart->set_sizes({});
    lbl_inspector->setText(kNoneSelected);
}

void CompressorFileTable::set_files(const CompressionFileList &pdfs, const CompressionFileList &others)
{
    files_ = pdfs;
    others_ = others;
    fill_rows();
}

// A row counts only if it indexes files_; a negative row, such as currentRow's -1 when nothing is
// selected, is refused.
bool CompressorFileTable::holds(int row) const { return row >= 0 && row < static_cast<int>(files_.size()); }

bool CompressorFileTable::set_page_report(int row, const PdfScanReport &report)
{
    if (!holds(row))
        return false;
    CompressionFileInfo &info = files_[static_cast<std::size_t>(row)];
    // Only the page details and the signed flag come from the report; the rest of the record,
    // including any result, stays as it was.
    info.page_details = report.page_details;
    info.is_signed = report.is_signed;
    render_row(row);
    refresh_inspector_if_current(row);
    return true;
}

void CompressorFileTable::set_result(int row, const CompressionRowResult &result)
{
    if (!holds(row))
        return;
    files_[static_cast<std::size_t>(row)].result = result;
    render_row(row);
    refresh_inspector_if_current(row);
}

void CompressorFileTable::clear_result(int row)
{
    if (!holds(row))
        return;
    // After reset() the record holds no result, and the row is drawn again without one.
    files_[static_cast<std::size_t>(row)].result.reset();
    render_row(row);
}

void CompressorFileTable::set_summary(const QString &rich_text) { lbl_summary->setText(rich_text); }

void CompressorFileTable::select_row(int row) { table->selectRow(row); }

void CompressorFileTable::select_first_to_work()
{
    // first_row_to_select picks the row from the records and the stored rules, and only when
    // nothing is selected and there are rows.
    if (table->selectionModel()->selectedRows().isEmpty() && table->rowCount() > 0)
        table->selectRow(first_row_to_select(files_, rules_));
}

void CompressorFileTable::fill_rows()
{
    // Updates are off while every row is rebuilt, so render_row skips its per-row fitting and a
    // single fit runs after the loop instead.
    table->setUpdatesEnabled(false);
    table->setRowCount(static_cast<int>(files_.size()));
    for (int i = 0; i < table->rowCount(); ++i)
        render_row(i);
    table->setUpdatesEnabled(true);
    fit_finding_columns();
}

void CompressorFileTable::fit_finding_columns()
{
    // The columns that hold a finding are as wide as their longest one; the name takes what is left.
    for (int col : {COL_RULE_FILE, COL_RULE_PAGE, COL_AFTER, COL_STATUS}) {
        int needed = 0;
        for (int row = 0; row < table->rowCount(); ++row)
            if (const QTableWidgetItem *item = table->item(row, col)) {
                // Each text is measured in the table's font with the item's boldness, since bold
                // text is wider.
                QFont font = table->font();
                font.setBold(item->font().bold());
                needed = std::max(needed, QFontMetrics(font).horizontalAdvance(item->text()) + kCellPadding);
            }
        int others = 0;
        // others sums every column except the name at column 0, including the one being fitted,
        // and it is recomputed for each column, so earlier growth leaves less room for later
        // columns.
        for (int c = 1; c < table->columnCount(); ++c)
            others += table->columnWidth(c);
        // room is what the columns can still take while the viewport keeps kNameRoom for names: a
        // 1100 px viewport with the starting 766 px of other columns leaves 1100 − 160 − 766 = 174
        // px.
        const int room = table->viewport()->width() - kNameRoom - others;
        // A column only grows, by the smaller of the room and its shortfall: with 174 px of room,
        // a 220 px status column needing 420 px becomes 394 px.
        if (needed > table->columnWidth(col) && room > 0)
            table->setColumnWidth(col, table->columnWidth(col) + std::min(room, needed - table->columnWidth(col)));
    }
}

void CompressorFileTable::render_row(int row)
{
    // Both the records and the widget's row count are checked, so a row beyond either one is
    // skipped.
    if (!holds(row) || row >= table->rowCount())
        return;
    // One item is made for each cell spec, and setItem replaces any item already in that cell.
    const RowCells cells = row_cells(files_[static_cast<std::size_t>(row)], rules_, mode_);
    for (int col = 0; col < static_cast<int>(cells.size()); ++col)
        table->setItem(row, col, cell(cells[static_cast<std::size_t>(col)]));
    // A single-row redraw refits the columns only outside fill_rows, where updates are on.
    if (table->updatesEnabled())
        fit_finding_columns();
}

QTableWidgetItem *CompressorFileTable::cell(const CellSpec &spec) const
{
    auto *item = new QTableWidgetItem(spec.text);
    // Items are selectable but not editable, so a click selects the row without opening an editor.
    item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
    // CellAlign maps to Qt's horizontal flags, with Left for anything else; vertical centring is
    // always added.
    const Qt::Alignment horizontal = spec.align == CellAlign::Center  ? Qt::AlignHCenter
                                     : spec.align == CellAlign::Right ? Qt::AlignRight
                                                                      : Qt::AlignLeft;
    item->setTextAlignment(horizontal | Qt::AlignVCenter);
    // An empty colour or tooltip leaves the item's default in place.
    if (!spec.color.isEmpty())
        item->setForeground(QColor(spec.color));
    if (spec.bold) {
        QFont font = item->font();
        font.setBold(true);
        item->setFont(font);
    }
    if (!spec.tooltip.isEmpty())
        item->setToolTip(plain_tip(spec.tooltip));
    return item;
}

void CompressorFileTable::show_current()
{
    const int row = table->currentRow();
    // A current row of -1, or one past the records, passes nullptr to inspector_view instead of a
    // record.
    const InspectorView view = inspector_view(holds(row) ? &files_[static_cast<std::size_t>(row)] : nullptr);
    chart->set_sizes(view.sizes);
    lbl_inspector->setText(view.text);
}

void CompressorFileTable::refresh_inspector_if_current(int row)
{
    // Only a change to the selected row reaches the inspector.
    if (row == table->currentRow())
        show_current();
}
