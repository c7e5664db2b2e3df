#include "ui/main/preview_table.h"

#include "engine/preview_edit.h"
#include "widgets/elided_header_view.h"
#include "widgets/name_elide_delegate.h"
#include "widgets/table_setup.h"
#include "widgets/widget_style.h"

#include <QCoreApplication>
#include <QHeaderView>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QTableWidget>

namespace {

enum Column { COL_STT, COL_ORIGINAL, COL_CODE, COL_RULE, COL_NEW, COL_STATUS, COLUMN_COUNT };

constexpr int kRowsPerEventPass = 200;
constexpr int kMinTableHeight = 210;   // the header and about five rows
constexpr int kHeaderPadding = 8;     // the style sheet's header labels: 9.5 pt bold, 8 px padding

// A preview cell stores only its text: how it looks (centred, coloured, a name
// whose whole text is its tooltip) comes from its kind, so filling thousands of
// rows makes one small value list per cell. Roles set on it later still win.
class PreviewCell : public QTableWidgetItem {
public:
    struct Look {
        bool centred = false;
        const QBrush *colour = nullptr;
        bool name = false;
    };
    PreviewCell(const QString &text, const Look &look) : QTableWidgetItem(text), look_(look) {}

    QVariant data(int role) const override
    {
        QVariant stored = QTableWidgetItem::data(look_.name && role == Qt::ToolTipRole ? Qt::DisplayRole : role);
        if (stored.isValid())
            return stored;
        if (role == Qt::TextAlignmentRole && look_.centred)
            return int(Qt::AlignCenter);
        if (role == Qt::ForegroundRole && look_.colour)
            return *look_.colour;
        return stored;
    }
    QTableWidgetItem *clone() const override { return new PreviewCell(*this); }

private:
    Look look_;
};

const QBrush &code_colour()
{
    static const QBrush brush(QColor(QStringLiteral("#D97706")));
    return brush;
}

const QBrush &ready_colour()
{
    static const QBrush brush(QColor(QStringLiteral("#16A34A")));
    return brush;
}

QTableWidgetItem *preview_cell(const QString &text, const PreviewCell::Look &look, bool editable = false)
{
    auto *cell = new PreviewCell(text, look);
    if (!editable)
        cell->setFlags(cell->flags() & ~Qt::ItemIsEditable);
    return cell;
}

QString shown_new_name(const PreviewItem &item)
{
    return item.display_new.isEmpty() ? item.new_name : item.display_new;
}

void setup_preview_table(QTableWidget *table)
{
    name_widget(table, QStringLiteral("table_preview"));
    QFont header_font = ui_font();
    header_font.setPointSizeF(9.5);
    header_font.setBold(true);
    table->setHorizontalHeader(new ElidedHeaderView(Qt::Horizontal, header_font, kHeaderPadding, table));
    table->setColumnCount(COLUMN_COUNT);
    table->setHorizontalHeaderLabels({QStringLiteral("STT"), QStringLiteral("Tên File Gốc"), QStringLiteral("Mã Số"),
                                      QStringLiteral("Quy Tắc Khớp Tương Ứng"), QStringLiteral("Tên File Mới Dự Kiến"),
                                      QStringLiteral("Trạng Thái")});
    table->verticalHeader()->setVisible(false);
    table->setSelectionBehavior(QAbstractItemView::SelectRows);
    table->setSelectionMode(QAbstractItemView::ExtendedSelection);
    table->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    table->verticalScrollBar()->setSingleStep(25);
    table->setContextMenuPolicy(Qt::CustomContextMenu);
    // A long name keeps both ends in view; a path of a recursive scan keeps its
    // file name whole, beside the end of its folder.
    // Rows are one line: a wrapped name would be cut after its first line instead.
    table->setTextElideMode(Qt::ElideMiddle);
    table->setWordWrap(false);
    for (const int column : {COL_ORIGINAL, COL_NEW})
        table->setItemDelegateForColumn(column, new NameElideDelegate(table));
    // The window's field padding would leave the cell editor too little height for
    // its glyphs (underscores read as blanks).
    table->setStyleSheet(QStringLiteral("QLineEdit { padding: 0px 4px; border: 1px solid #2563EB; border-radius: 0px; }"));
    QHeaderView *header = table->horizontalHeader();
    header->setSectionResizeMode(COL_STT, QHeaderView::ResizeToContents);
    header->setSectionResizeMode(COL_ORIGINAL, QHeaderView::Interactive);
    header->setSectionResizeMode(COL_CODE, QHeaderView::ResizeToContents);
    header->setSectionResizeMode(COL_RULE, QHeaderView::Interactive);
    header->setSectionResizeMode(COL_NEW, QHeaderView::Stretch);
    header->setSectionResizeMode(COL_STATUS, QHeaderView::ResizeToContents);
    table->setColumnWidth(COL_ORIGINAL, 230);
    table->setColumnWidth(COL_RULE, 230);
}

}  // namespace

PreviewTable::PreviewTable(QTableWidget *table, std::vector<PreviewItem> &items,
                           std::function<void()> selection_restored, QObject *parent)
    : QObject(parent), table_(table), items_(items), selection_restored_(std::move(selection_restored))
{
    setup_preview_table(table_);
    table_->setMinimumHeight(kMinTableHeight);
    connect(table_, &QTableWidget::itemChanged, this, &PreviewTable::on_item_changed);
}

PreviewTable::Counts PreviewTable::refill(std::vector<PreviewItem> found)
{
    // Refilling the table drops its selection: the same files are selected again.
    const KeptSelection kept = kept_selection();
    items_ = std::move(found);
    const int total = static_cast<int>(items_.size());

    int ready = 0, same = 0, others = 0;
    {
        const QSignalBlocker block(table_);
        const ContentSizingPaused sizing(table_->horizontalHeader());
        table_->setUpdatesEnabled(false);
        table_->clearContents();
        table_->setRowCount(total);
        // The model tells its view of every cell set; the view hears once, at the end.
        QAbstractItemModel *model = table_->model();
        const QSignalBlocker quiet_model(model);
        // The list is read afresh for every row: the event passes may run a new scan's start.
        for (int row = 0; row < total && row < static_cast<int>(items_.size()); ++row) {
            const PreviewItem &item = items_[static_cast<size_t>(row)];
            fill_row(row, item);
            if (item.status == PreviewStatus::READY)
                ++ready;
            else if (item.status == PreviewStatus::SAME_NAME)
                ++same;
            else
                ++others;
            if (row > 0 && row % kRowsPerEventPass == 0)
                QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
        }
        if (total > 0) {
            model->blockSignals(false);
            emit model->dataChanged(model->index(0, 0), model->index(model->rowCount() - 1, COLUMN_COUNT - 1));
        }
        table_->setUpdatesEnabled(true);
    }
    restore_selection(kept);
    return {total, same + ready, others};
}

void PreviewTable::fill_row(int row, const PreviewItem &item)
{
    const bool ready = item.status == PreviewStatus::READY;
    const bool editable = item.status != PreviewStatus::UNREADABLE_NAME;   // no name would reach the file
    table_->setItem(row, COL_STT, preview_cell(QString::number(row + 1), {true}));
    table_->setItem(row, COL_ORIGINAL,
                           preview_cell(item.display_orig.isEmpty() ? item.original_name : item.display_orig,
                                        {false, nullptr, true}));
    table_->setItem(row, COL_CODE, preview_cell(item.code, {true, &code_colour()}));
    table_->setItem(row, COL_RULE, preview_cell(item.rule_template, {false, nullptr, true}));
    table_->setItem(row, COL_NEW,
                           preview_cell(shown_new_name(item), {false, ready ? &ready_colour() : nullptr, true}, editable));
    table_->setItem(row, COL_STATUS, preview_cell(preview_status_word(item.status), {true}));
}

PreviewTable::KeptSelection PreviewTable::kept_selection() const
{
    KeptSelection kept;
    for (const QModelIndex &index : table_->selectionModel()->selectedIndexes())
        if (index.row() < static_cast<int>(items_.size()))
            kept.paths.insert(items_[static_cast<size_t>(index.row())].original_path);
    const QModelIndex current = table_->currentIndex();
    if (current.isValid() && current.row() < static_cast<int>(items_.size())) {
        kept.current_path = items_[static_cast<size_t>(current.row())].original_path;
        kept.current_column = current.column();
    }
    return kept;
}

void PreviewTable::restore_selection(const KeptSelection &kept)
{
    if (kept.paths.isEmpty() && kept.current_path.isEmpty())
        return;
    QAbstractItemModel *model = table_->model();
    QItemSelectionModel *selection_model = table_->selectionModel();
    QItemSelection selection;
    QModelIndex current;
    for (int row = 0; row < static_cast<int>(items_.size()); ++row) {
        const QString &path = items_[static_cast<size_t>(row)].original_path;
        if (kept.paths.contains(path))
            selection.select(model->index(row, 0), model->index(row, COLUMN_COUNT - 1));
        if (path == kept.current_path)
            current = model->index(row, kept.current_column);
    }
    {
        // One picture for the whole selection, drawn below.
        const QSignalBlocker quiet(selection_model);
        if (current.isValid())
            selection_model->setCurrentIndex(current, QItemSelectionModel::NoUpdate);
        selection_model->select(selection, QItemSelectionModel::ClearAndSelect);
    }
    table_->viewport()->update();
    selection_restored_();
}

void PreviewTable::on_item_changed(QTableWidgetItem *cell)
{
    if (!cell || cell->column() != COL_NEW)
        return;
    const int row = cell->row();
    if (row < 0 || row >= static_cast<int>(items_.size()))
        return;
    PreviewItem &item = items_[static_cast<size_t>(row)];
    const QSignalBlocker block(table_);
    if (!apply_proposed_name(item, cell->text())) {
        // Nothing changes; the cell shows the proposal again.
        cell->setText(shown_new_name(item));
        return;
    }
    cell->setText(shown_new_name(item));   // with the extension it was given
    if (QTableWidgetItem *status = table_->item(row, COL_STATUS))
        status->setText(item.status_text);
}
