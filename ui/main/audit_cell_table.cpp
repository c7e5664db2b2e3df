/*
 * Builds and fills the audit centre's table of cells in two stages. show_cells writes the text
 * items of every row from summarise_cells and queues each row's cell name. finish_rows later turns
 * that queue into one "view" button per row and then sizes the action column and the rows. The
 * costly widget work can therefore wait until the table is wanted. Each button emits cell_chosen
 * with the cell name captured for its row. All buttons measure through the single ButtonSizes made
 * in the constructor.
 */
#include "ui/main/audit_cell_table.h"

#include "ui/main/audit_centre_parts.h"
#include "ui/main/audit_views.h"
#include "ui/services/theme.h"
#include "widgets/accessible_table.h"
#include "widgets/elided_header_view.h"
#include "widgets/shared_size_button.h"
#include "widgets/table_setup.h"

#include <QPushButton>
#include <QTableWidget>

#include <utility>

using namespace auditcentre;

namespace {

// The order must match the header titles given to make_table in the constructor.
enum CellColumn { C_STT, C_NAME, C_TOTAL, C_COMPLIANT, C_NEEDING, C_FIXABLE, C_PERCENT, C_ACTIONS };

QTableWidgetItem *count_item(const QString &text, int count, const QString &colour_when_positive)
{
    // Positive counts are bold in the given colour. A zero stays plain and muted, so empty
    // categories recede.
    return emphasise(text_item(text, true), count > 0, count > 0 ? colour_when_positive : kMuted);
}

}  // namespace

AuditCellTable::AuditCellTable(QWidget *parent) : QObject(parent)
{
    table_ = make_table(QStringLiteral("table_chibo"),
                        {QStringLiteral("STT"), QStringLiteral("Tên Chi Bộ"), QStringLiteral("Tổng Số Hồ Sơ"),
                         QStringLiteral("Đạt Chuẩn Đủ (✅)"), QStringLiteral("Cần Bổ Sung / Thiếu (⚠️)"),
                         QStringLiteral("Sẵn Sàng 1-Click (⚡)"), QStringLiteral("Tỷ Lệ Hoàn Thành (%)"),
                         QStringLiteral("Thao Tác Nhanh")},
                        {{ColumnWidth::Fit},
                         {ColumnWidth::Stretch},
                         {ColumnWidth::Fit},
                         {ColumnWidth::Fit},
                         {ColumnWidth::Fit},
                         {ColumnWidth::Fit},
                         {ColumnWidth::Fit},
                         {ColumnWidth::Fit}});
    // The table is reparented to the caller's widget, so it lives in that widget's tree while this
    // object only drives it.
    table_->setParent(parent);
    expose_cell_buttons(table_);
    elide_header_labels(table_, header_label_font(), HEADER_LABEL_PADDING);
    // A single ButtonSizes for the whole table, so every row button shares one measured size
    // instead of measuring its own.
    button_sizes_ = new ButtonSizes(table_);
}

void AuditCellTable::show_cells(const std::vector<AuditResult> &results)
{
    const std::vector<CellSummary> cells = summarise_cells(results);
    // Repaints are off while every row is rewritten, so the table redraws once at the end rather
    // than once per item.
    table_->setUpdatesEnabled(false);
    table_->clearContents();
    table_->setRowCount(static_cast<int>(cells.size()));
    // The queue restarts here so that it holds exactly these rows, in row order, for finish_rows.
    cells_without_buttons_.clear();
    for (int row = 0; row < table_->rowCount(); ++row)
        fill_row(row, cells[static_cast<std::size_t>(row)]);
    table_->setUpdatesEnabled(true);
}

void AuditCellTable::finish_rows()
{
    // Taking the queue empties it, so a second call adds no buttons and skips the resizing.
    const QStringList cells = std::exchange(cells_without_buttons_, {});
    // Bounded by the row count as well, so a queue longer than the table cannot address rows that
    // do not exist.
    for (int row = 0; row < cells.size() && row < table_->rowCount(); ++row) {
        QPushButton *view =
            row_button(button_sizes_, QStringLiteral("btn_view_cell"), QStringLiteral("🔍 Xem Hồ Sơ Chi Bộ Này"));
        // The name is captured by value, so each button keeps its own cell even after the queue is
        // gone.
        connect(view, &QPushButton::clicked, this, [this, name = cells[row]] { emit cell_chosen(name); });
        table_->setCellWidget(row, C_ACTIONS, button_cell({view}));
    }
    // With nothing queued, the two resize passes over the whole table are skipped.
    if (cells.isEmpty())
        return;
    table_->resizeColumnToContents(C_ACTIONS);
    table_->resizeRowsToContents();
}

void AuditCellTable::fill_row(int row, const CellSummary &cell)
{
    const AuditTotals &t = cell.totals;
    // The same percentage drives both the text and completion_colour, so the two always agree.
    const int p = cell.percent();
    table_->setItem(row, C_STT, text_item(QString::number(row + 1), true));
    table_->setItem(row, C_NAME, emphasise(text_item(QStringLiteral("🏛️ ") + cell.cell), true));
    table_->setItem(row, C_TOTAL, text_item(QStringLiteral("%1 hồ sơ").arg(t.members), true));
    table_->setItem(row, C_COMPLIANT,
                    emphasise(text_item(QStringLiteral("✅ %1/%2").arg(t.compliant).arg(t.members), true), true, kGreen));
    table_->setItem(row, C_NEEDING, count_item(QStringLiteral("⚠️ %1").arg(t.needing_work()), t.needing_work(), kRed));
    table_->setItem(row, C_FIXABLE, count_item(QStringLiteral("⚡ %1").arg(t.fixable), t.fixable, kAmber));
    table_->setItem(row, C_PERCENT,
                    emphasise(text_item(QStringLiteral("%1% Đạt").arg(p), true), true, completion_colour(p)));
    auto *actions = new QTableWidgetItem;   // the button reads with the cell it lists
    // Enabled and selectable but not editable, so the empty item cannot be typed into behind its
    // button.
    actions->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
    actions->setData(Qt::AccessibleTextRole, cell.cell);
    table_->setItem(row, C_ACTIONS, actions);
    // Queued by name for finish_rows, which builds the button of this row.
    cells_without_buttons_ << cell.cell;
}
