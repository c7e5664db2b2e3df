// The compressor dialog's rows, badges, buttons, banner and inspector, drawn
// from the derivations of the records.

#include "ui/compressor/compressor_dialog.h"
#include "ui/compressor/page_size_chart.h"
#include "widgets/widget_style.h"

#include <QFontMetrics>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QTimer>

namespace {

// Room around a cell's text: the item's margins and the focus frame.
constexpr int kCellPadding = 28;
// What the name column keeps at least when the findings take more room.
constexpr int kNameRoom = 160;

}  // namespace

void PdfCompressorDialog::_fill_rows()
{
    // Updates stay off while every row is drawn, so the table repaints once. _render_row also
    // skips its own column fitting in this state, and the fit runs once at the end over all rows.
    table->setUpdatesEnabled(false);
    table->setRowCount(static_cast<int>(batch_files_info.size()));
    for (int i = 0; i < table->rowCount(); ++i)
        _render_row(i);
    table->setUpdatesEnabled(true);
    _fit_finding_columns();
}

void PdfCompressorDialog::_fit_finding_columns()
{
    // The columns that hold a finding are as wide as their longest one; the name takes what is left.
    for (int col : {COL_RULE_FILE, COL_RULE_PAGE, COL_AFTER, COL_STATUS}) {
        int needed = 0;
        for (int row = 0; row < table->rowCount(); ++row)
            if (const QTableWidgetItem *item = table->item(row, col)) {
                QFont font = table->font();
                font.setBold(item->font().bold());
                // The width is measured in the table's font with the item's own boldness, plus
                // kCellPadding; a text 90 px wide needs 118 px.
                needed = std::max(needed, QFontMetrics(font).horizontalAdvance(item->text()) + kCellPadding);
            }
        // The sum covers every column but the first, the name column, and includes col itself. So
        // room is what is left once the name column keeps kNameRoom: a viewport of 900 with others
        // at 600 leaves a room of 140.
        int others = 0;
        for (int c = 1; c < table->columnCount(); ++c)
            others += table->columnWidth(c);
        const int room = table->viewport()->width() - kNameRoom - others;
        // Columns only grow, and by no more than room; when room is zero or less the column stays
        // as it is.
        if (needed > table->columnWidth(col) && room > 0)
            table->setColumnWidth(col, table->columnWidth(col) + std::min(room, needed - table->columnWidth(col)));
    }
}

// Empties both record lists and the table, blanks the chart and puts back the inspector's prompt.
void PdfCompressorDialog::_clear_list()
{
    batch_files_info.clear();
    branch_non_pdf_files.clear();
    table->setRowCount(0);
    chart->set_sizes({});
    lbl_inspector->setText(QStringLiteral("Chọn một file trong bảng để xem."));
}

void PdfCompressorDialog::_render_row(int idx)
{
    // An index outside either the records or the table's rows is ignored, so a record whose row
    // does not exist yet is not drawn.
    if (idx < 0 || idx >= static_cast<int>(batch_files_info.size()) || idx >= table->rowCount())
        return;
    const RowCells cells = row_cells(batch_files_info[static_cast<std::size_t>(idx)], _rules(), _mode());
    for (int col = 0; col < static_cast<int>(cells.size()); ++col)
        table->setItem(idx, col, _cell(cells[static_cast<std::size_t>(col)]));
    // Fits the columns only when a single row is redrawn; during _fill_rows updates are off and
    // the fit runs once after.
    if (table->updatesEnabled())
        _fit_finding_columns();
}

void PdfCompressorDialog::_schedule_refresh()
{
    // Starting the timer only when it is idle folds many requests into one refresh; restarting an
    // active QTimer would push that refresh back.
    if (!refresh_timer_->isActive())
        refresh_timer_->start();
}

void PdfCompressorDialog::_refresh_view()
{
    const CompressorView view = _refresh_controls();
    // The status line changes only when the view carries a banner; otherwise it keeps its last
    // text.
    if (view.banner)
        _set_status(view.banner->kind, view.banner->text);
}

CompressorView PdfCompressorDialog::_refresh_controls()
{
    // Stops any pending refresh, since the work is done now.
    refresh_timer_->stop();
    const CompressorView view = derive_view(batch_files_info, static_cast<int>(branch_non_pdf_files.size()), _rules(),
                                            _mode(), _scanning);
    _style_rule_state(card_rule_file, lbl_rule_file, view.file_badge.verdict, view.file_badge.text);
    _style_rule_state(card_rule_page, lbl_rule_page, view.page_badge.verdict, view.page_badge.text);
    lbl_summary->setText(view.summary);
    btn_signed->setText(literal_label(view.signature_button.text));
    btn_signed->setEnabled(view.signature_button.enabled);
    btn_signed->setVisible(view.signature_button.shown);
    btn_compress->setText(literal_label(view.run_button.text));
    btn_compress->setEnabled(view.run_button.enabled);
    btn_compress->setVisible(view.run_button.shown);
    return view;
}

void PdfCompressorDialog::_on_rules_changed()
{
    // Every row is drawn again because the verdicts in its cells depend on the rules.
    for (int i = 0; i < table->rowCount(); ++i)
        _render_row(i);
    _refresh_view();
}

void PdfCompressorDialog::_on_table_selection_changed()
{
    const int row = table->currentRow();
    const bool inside = row >= 0 && row < static_cast<int>(batch_files_info.size());
    // Without a current row inside the records, inspector_view is given nullptr.
    const InspectorView view = inspector_view(inside ? &batch_files_info[static_cast<std::size_t>(row)] : nullptr);
    chart->set_sizes(view.sizes);
    lbl_inspector->setText(view.text);
}

void PdfCompressorDialog::_refresh_inspector_if_current(int row)
{
    // Redraws the inspector only when the changed row is the selected one.
    if (row == table->currentRow())
        _on_table_selection_changed();
}
