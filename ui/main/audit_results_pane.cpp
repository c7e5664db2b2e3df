#include "ui/main/audit_results_pane.h"

#include "base/native_names.h"
#include "ui/main/audit_cell_table.h"
#include "ui/main/audit_centre_parts.h"
#include "widgets/breakable_text_delegate.h"
#include "ui/services/prompts.h"
#include "ui/services/theme.h"
#include "widgets/accessible_table.h"
#include "widgets/elided_header_view.h"
#include "widgets/shared_size_button.h"
#include "widgets/table_setup.h"
#include "widgets/widget_style.h"

#include <QComboBox>
#include <QElapsedTimer>
#include <QCoreApplication>
#include <QEvent>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QStyle>
#include <QTableWidget>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <optional>
#include <utility>

using namespace auditcentre;

namespace {

// Rows are filled (or fitted) at most this long before the event loop runs again.
constexpr qint64 kSliceMs = 8;
// Button cells are made ahead at most this long at a time, between the steps
// of a run, with this long between: the window takes a quarter of a processor
// from the run's threads, not a whole one at the run's start.
constexpr qint64 kSpareSliceMs = 4;
constexpr int kSpareRestMs = 12;
// A unit's worth of rows is always fitted in one pass, whatever the machine's load.
constexpr int kRowsPerSliceAtLeast = 30;
// A row is two lines: ten members show at the window's opening size on a
// laptop screen. The findings that fit whole in them show, the others counted.
constexpr int kRowLines = 2;
constexpr int kRowPadding = 4;
// The widths the cell, name and badge columns keep while the findings keep
// kDetailsLeast; below that the badges give way first, then the cell and name.
constexpr int kCellWidth = 130;
constexpr int kFolderWidth = 190;
constexpr int kBadgesWidth = 200;
constexpr int kDetailsLeast = 220;

enum MemberColumn { M_STT, M_CELL, M_FOLDER, M_STATUS, M_BADGES, M_DETAILS, M_FILES, M_ACTIONS };

// The columns that keep their width when the findings need room.
bool fixed_column(int column)
{
    return column == M_STT || column == M_STATUS || column == M_FILES || column == M_ACTIONS;
}

// The lines text takes in a cell whose text has width pixels, broken as the table breaks it.
int lines_at(const QFontMetrics &metrics, int width, const QString &text)
{
    const QRect needed =
        metrics.boundingRect(QRect(0, 0, std::max(1, width), 1 << 20), Qt::TextWordWrap, breakable(text));
    return std::max(1, (needed.height() + metrics.lineSpacing() / 2) / metrics.lineSpacing());
}

// The findings line of result with as many findings, whole, as fit in lines;
// lines_of(text) is the lines a findings text takes.
template <typename LinesOf>
QString fitting_details(const AuditResult &result, int lines, const LinesOf &lines_of)
{
    const QString all = audit_details_text(result);
    const int total = static_cast<int>(result.missing_details.size());
    if (lines_of(all) <= lines)
        return all;
    // The first always shows; when it leaves no room for the count, alone (the status counts them all).
    if (lines_of(audit_details_shown(result, 1)) > lines)
        return audit_first_detail(result);
    int fits = 1;
    for (int low = 2, high = total - 1; low <= high;) {
        const int mid = (low + high) / 2;
        if (lines_of(audit_details_shown(result, mid)) <= lines) {
            fits = mid;
            low = mid + 1;
        } else {
            high = mid - 1;
        }
    }
    return audit_details_shown(result, fits);
}

QString expand_button_css(const ButtonColours &colours)
{
    return solid_button_css(QLatin1String(colours.normal), QLatin1String(colours.hover), 9, 6, 12, 6);
}

}  // namespace

// In the window's sheet, the row buttons are styled with the window: a sheet of
// the tables' own was applied again to all they hold each time they were put in place.
QString AuditResultsPane::style_rules()
{
    return button_sheet(QStringLiteral("QPushButton#btn_open_folder"), palette::BLUE, 8.5, kCellShape) + u' ' +
           button_sheet(QStringLiteral("QPushButton#btn_quick_fix"), palette::AMBER, 8.5, kCellShape) + u' ' +
           button_sheet(QStringLiteral("QPushButton#btn_view_cell"), palette::INDIGO, 8.5, kCellShape);
}

AuditResultsPane::AuditResultsPane(QWidget *parent) : QTabWidget(parent)
{
    setObjectName(QStringLiteral("tabs_results"));
    addTab(build_member_tab(), QStringLiteral("📋 BẢNG HỒ SƠ ĐẢNG VIÊN CÁ NHÂN"));
    cells_ = new AuditCellTable(this);
    connect(cells_, &AuditCellTable::cell_chosen, this, &AuditResultsPane::filter_by_cell);
    addTab(cells_->table(), QStringLiteral("🏛️ THỐNG KÊ TỶ LỆ ĐẠT THEO CHI BỘ"));
    connect(this, &QTabWidget::currentChanged, this, &AuditResultsPane::finish_cells_in_view);
}

void AuditResultsPane::fit_columns_to_headers() { widen_to_headers(table_results_); }

QWidget *AuditResultsPane::build_member_tab()
{
    auto *page = new QWidget;
    auto *layout = new QVBoxLayout(page);
    layout->setContentsMargins(6, 6, 6, 6);
    auto *filters = new QHBoxLayout;
    filters->addWidget(new QLabel(QStringLiteral("🔍 Tìm kiếm:")));
    txt_search_ = new QLineEdit;
    name_widget(txt_search_, QStringLiteral("txt_search"));
    txt_search_->setPlaceholderText(QStringLiteral("Tìm tên Đảng viên hoặc số CCCD..."));
    filters->addWidget(txt_search_, 1);
    filters->addWidget(new QLabel(QStringLiteral("Lọc Chi bộ:")));
    cmb_chibo_ = new QComboBox;
    name_widget(cmb_chibo_, QStringLiteral("cmb_chibo"));
    cmb_chibo_->addItem(ALL_CELLS_ENTRY);
    cmb_chibo_->setSizeAdjustPolicy(QComboBox::AdjustToContents);   // the longest cell name shows whole
    filters->addWidget(cmb_chibo_);
    filters->addWidget(new QLabel(QStringLiteral("Trạng thái:")));
    cmb_status_ = new QComboBox;
    name_widget(cmb_status_, QStringLiteral("cmb_status"));
    cmb_status_->addItems(audit_status_filter_labels());
    filters->addWidget(cmb_status_);
    btn_expand_ = make_named_button(QStringLiteral("btn_expand"), QStringLiteral("🗖 Mở Rộng Màn Hình"), palette::BLUE,
                                    9, kShape,
                                    QStringLiteral("Phóng to toàn màn hình và ẩn các thanh cấu hình bên trên để xem "
                                                   "bảng thống kê đầy đủ hơn"));
    filters->addWidget(btn_expand_);
    layout->addLayout(filters);

    table_results_ = make_table(QStringLiteral("table_results"),
                                {QStringLiteral("STT"), QStringLiteral("Chi Bộ"),
                                 QStringLiteral("Tên Thư Mục / Đảng Viên"), QStringLiteral("Trạng Thái"),
                                 QStringLiteral("Bộ Badge Tiêu Chí"), QStringLiteral("Chi Tiết Cần Bổ Sung / Cảnh Báo"),
                                 QStringLiteral("Tổng File"), QStringLiteral("Thao Tác Nhanh")},
                                {{ColumnWidth::Fit},
                                 {ColumnWidth::Pixels, kCellWidth},
                                 {ColumnWidth::Pixels, kFolderWidth},
                                 {ColumnWidth::Fit},
                                 {ColumnWidth::Pixels, kBadgesWidth},
                                 {ColumnWidth::Stretch},
                                 {ColumnWidth::Fit},
                                 {ColumnWidth::Fit}});
    elide_header_labels(table_results_, header_label_font(), HEADER_LABEL_PADDING);
    static_cast<ElidedHeaderView *>(table_results_->horizontalHeader())->set_two_line_labels(true);
    // The findings, names and badges wrap in their cells, each row as tall as
    // its text: the findings column keeps the width the others leave.
    table_results_->setWordWrap(true);
    cell_delegate_ = new BreakableTextDelegate(table_results_);
    table_results_->setItemDelegate(cell_delegate_);
    table_results_->installEventFilter(this);
    expose_cell_buttons(table_results_);
    button_sizes_ = new ButtonSizes(table_results_);
    layout->addWidget(table_results_, 1);

    connect(txt_search_, &QLineEdit::textChanged, this, &AuditResultsPane::render_results_table);
    connect(cmb_chibo_, &QComboBox::currentIndexChanged, this, &AuditResultsPane::render_results_table);
    connect(cmb_status_, &QComboBox::currentIndexChanged, this, &AuditResultsPane::render_results_table);
    connect(btn_expand_, &QPushButton::clicked, this, &AuditResultsPane::expand_requested);
    // Columns of another width wrap their text again: the rows follow, once the resizing is over.
    relayout_ = new QTimer(this);
    relayout_->setSingleShot(true);
    connect(relayout_, &QTimer::timeout, this, &AuditResultsPane::relayout);
    spare_maker_ = new QTimer(this);
    spare_maker_->setInterval(kSpareRestMs);
    connect(spare_maker_, &QTimer::timeout, this, &AuditResultsPane::make_spare_cells);
    connect(table_results_->horizontalHeader(), &QHeaderView::sectionResized, this, [this](int column) {
        if (balancing_)
            return;
        balance_pending_ = balance_pending_ || fixed_column(column);
        relayout_->start();
    });
    return page;
}

bool AuditResultsPane::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == table_results_ && event->type() == QEvent::Resize && relayout_) {
        balance_pending_ = true;
        relayout_->start();
    }
    return QTabWidget::eventFilter(watched, event);
}

void AuditResultsPane::relayout()
{
    if (balance_pending_) {
        balance_pending_ = false;
        balance_columns();
    }
    fit_member_rows();
}

void AuditResultsPane::balance_columns()
{
    QHeaderView *header = table_results_->horizontalHeader();
    const int total = table_results_->viewport()->width();
    int fixed = 0;
    for (int c = 0; c < header->count(); ++c)
        fixed += fixed_column(c) ? header->sectionSize(c) : 0;
    int short_by = kCellWidth + kFolderWidth + kBadgesWidth - (total - fixed - kDetailsLeast);
    const auto give_way = [&](int column, int wanted, int share) {
        const int given = std::max(header->sectionSizeHint(column), wanted - std::max(0, share));
        header->resizeSection(column, given);
        short_by -= wanted - given;
    };
    balancing_ = true;
    give_way(M_BADGES, kBadgesWidth, short_by);
    const int names = kCellWidth + kFolderWidth;
    const int short_of_names = short_by;
    give_way(M_CELL, kCellWidth, short_of_names * kCellWidth / names);
    give_way(M_FOLDER, kFolderWidth, short_of_names * kFolderWidth / names);
    balancing_ = false;
}

AuditResult *AuditResultsPane::result_for(const QString &folder_path)
{
    const auto it = std::find_if(results_.begin(), results_.end(),
                                 [&](const AuditResult &r) { return r.folder_path == folder_path; });
    return it == results_.end() ? nullptr : &*it;
}

void AuditResultsPane::show_audit(std::vector<AuditResult> results)
{
    results_ = std::move(results);
    populate_cell_list();
    redraw();
}

void AuditResultsPane::show_fixed(std::vector<AuditResult> results)
{
    results_ = std::move(results);
    redraw();
}

void AuditResultsPane::redraw()
{
    render_results_table();
    cells_->show_cells(results_);
    finish_cells_in_view();
}

void AuditResultsPane::finish_cells_in_view()
{
    if (currentWidget() == cells_->table())
        cells_->finish_rows();
}

void AuditResultsPane::set_rows_enabled(bool enabled)
{
    // A button keeps the size it measured in the state it was made in: rows
    // going in take the state of the first, whatever comes in between.
    if (rendering_) {
        rows_enabled_later_ = enabled;
        return;
    }
    table_results_->setEnabled(enabled);
}

int AuditResultsPane::rows_height(int rows) const
{
    int shown = 0;
    for (int r = 0; r < rows; ++r)
        shown += r < table_results_->rowCount() ? table_results_->rowHeight(r)
                                                : table_results_->verticalHeader()->defaultSectionSize();
    return shown;
}

int AuditResultsPane::table_viewport_height() const { return table_results_->viewport()->height(); }

void AuditResultsPane::show_expanded(bool expanded)
{
    btn_expand_->setText(expanded ? QStringLiteral("🗗 Thu Nhỏ Màn Hình") : QStringLiteral("🗖 Mở Rộng Màn Hình"));
    btn_expand_->setStyleSheet(expand_button_css(expanded ? kGrey : palette::BLUE));
}

void AuditResultsPane::populate_cell_list()
{
    const QSignalBlocker quiet(cmb_chibo_);
    const QString shown = cmb_chibo_->currentText();
    cmb_chibo_->clear();
    cmb_chibo_->addItem(ALL_CELLS_ENTRY);
    cmb_chibo_->addItems(audit_cell_names(results_));
    const int again = cmb_chibo_->findText(shown);
    cmb_chibo_->setCurrentIndex(again >= 0 ? again : 0);
}

void AuditResultsPane::render_results_table()
{
    if (rendering_) {
        render_again_ = true;   // an edit came in while rows were being filled
        return;
    }
    rendering_ = true;
    spare_maker_->stop();   // the rows take what was made; the rest come with them
    // The table shows again once its rows are fitted: rows of another height a moment later are not worth a paint.
    table_results_->setUpdatesEnabled(false);
    do {
        render_again_ = false;
        emit rendered();
        const AuditRowFilter filter{static_cast<AuditStatusFilter>(std::max(0, cmb_status_->currentIndex())),
                                    cmb_chibo_->currentText(), txt_search_->text()};
        std::vector<const AuditResult *> shown;
        for (const AuditResult &r : results_)
            if (audit_row_shown(r, filter))
                shown.push_back(&r);

        shown_rows_ = shown;
        table_results_->blockSignals(true);
        table_results_->clearContents();
        table_results_->setRowCount(static_cast<int>(shown.size()));
        {
            // Columns fitted to their cells are measured once all rows are in, not again for each new cell.
            const ContentSizingPaused held(table_results_->horizontalHeader());
            QElapsedTimer slice;
            slice.start();
            for (int row = 0; row < table_results_->rowCount() && !render_again_; ++row) {
                fill_member_row(row, *shown[static_cast<std::size_t>(row)]);
                if (slice.elapsed() >= kSliceMs) {
                    QCoreApplication::processEvents();
                    slice.restart();
                }
            }
        }
        table_results_->blockSignals(false);
    } while (render_again_);
    rendering_ = false;
    if (const std::optional<bool> enabled = std::exchange(rows_enabled_later_, std::nullopt))
        table_results_->setEnabled(*enabled);
    // Rows are fitted once, to the widths the columns take for them (the
    // fitted columns and the scroll bar settle when the event loop runs).
    fitted_widths_.clear();
    next_fit_row_ = 0;
    relayout_->start();
}

QList<int> AuditResultsPane::column_widths() const
{
    QList<int> widths;
    for (int c = 0; c < table_results_->columnCount(); ++c)
        widths << table_results_->columnWidth(c);
    return widths;
}

AuditResultsPane::RowFit AuditResultsPane::row_fit() const
{
    const QTableWidget *t = table_results_;
    const int margins = 2 * (t->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, t) + 1) + 3;
    return {QFontMetrics(t->font()), margins, {}};
}

int AuditResultsPane::RowFit::repeated_lines(int column, int width, const QString &text) const
{
    const auto key = std::make_pair(column, text);
    if (const auto it = lines.constFind(key); it != lines.constEnd())
        return *it;
    return *lines.insert(key, lines_at(plain, width, text));
}

void AuditResultsPane::fit_member_row(int row, const RowFit &fit)
{
    // Each row shows the findings that fit, whole, in its lines; all of them
    // are in the cell's tool tip.
    QTableWidget *t = table_results_;
    QTableWidgetItem *details = t->item(row, M_DETAILS);
    if (!details || row >= static_cast<int>(shown_rows_.size()))
        return;
    const int room = t->columnWidth(M_DETAILS) - fit.margins;
    const AuditResult &r = *shown_rows_[static_cast<std::size_t>(row)];
    // Members short of the same documents try the same findings lines: each is measured once.
    const QString shown = fitting_details(
        r, kRowLines, [&](const QString &text) { return fit.repeated_lines(M_DETAILS, room, text); });
    if (details->text() != shown)
        details->setText(shown);
    t->resizeRowToContents(row);
    const int most = kRowLines * fit.plain.lineSpacing() + kRowPadding;
    if (t->rowHeight(row) > most)
        t->setRowHeight(row, most);
}

void AuditResultsPane::fit_member_rows()
{
    if (rendering_)
        return;   // the rows being filled are fitted once they are all in
    // Rows depend on their texts and the column widths only: the same widths need no second pass.
    const QList<int> widths = column_widths();
    if (widths != fitted_widths_) {
        fitted_widths_ = widths;
        next_fit_row_ = 0;
    } else if (next_fit_row_ >= table_results_->rowCount()) {
        table_results_->setUpdatesEnabled(true);
        if (std::exchange(fit_ending_, false))
            emit rows_fitted();
        return;
    }
    const RowFit fit = row_fit();
    QElapsedTimer slice;
    slice.start();
    for (int fitted = 0; next_fit_row_ < table_results_->rowCount(); ++fitted) {
        if (fitted >= kRowsPerSliceAtLeast && slice.elapsed() >= kSliceMs)
            break;
        fit_member_row(next_fit_row_++, fit);
    }
    // The rest after the window has had its turn; the last rows too, before
    // the table is painted again with all of them.
    fit_ending_ = next_fit_row_ >= table_results_->rowCount();
    relayout_->start();
}

bool AuditResultsPane::rows_settled() const
{
    return !rendering_ && !relayout_->isActive() && next_fit_row_ >= table_results_->rowCount() &&
           fitted_widths_ == column_widths();
}

void AuditResultsPane::fill_member_row(int row, const AuditResult &r)
{
    QTableWidget *t = table_results_;
    const QString verdict_colour = r.is_compliant ? kGreen : kAmber;
    t->setItem(row, M_STT, text_item(QString::number(row + 1), true));
    t->setItem(row, M_CELL, text_item(r.chibo_name));
    t->setItem(row, M_FOLDER, emphasise(text_item(r.folder_name, false, native::shown(r.folder_path)), true));
    t->setItem(row, M_STATUS, emphasise(text_item(audit_status_text(r), true), true, r.is_compliant ? kGreen : kRed));
    t->setItem(row, M_BADGES, emphasise(text_item(audit_badges_text(r), true), false, verdict_colour));
    QTableWidgetItem *details = emphasise(text_item(audit_details_text(r), false, audit_details_tool_tip(r)), false,
                                          r.is_compliant ? QStringLiteral("#059669") : kRed);
    details->setData(Qt::AccessibleTextRole, audit_details_text(r));   // every finding, however few are shown
    t->setItem(row, M_DETAILS, details);
    t->setItem(row, M_FILES, text_item(QStringLiteral("%1 file").arg(r.total_files), true));
    // The row's buttons read with the folder they act on.
    auto *actions = new QTableWidgetItem;
    actions->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
    actions->setData(Qt::AccessibleTextRole, r.folder_name);
    t->setItem(row, M_ACTIONS, actions);
    t->setCellWidget(row, M_ACTIONS, member_actions(r));
}

QWidget *AuditResultsPane::new_action_cell(QWidget *parent) const
{
    QPushButton *open = row_button(button_sizes_, QStringLiteral("btn_open_folder"), QStringLiteral("📂 Mở"),
                                   QStringLiteral("Mở thư mục cá nhân trên Explorer"));
    QPushButton *fix =
        row_button(button_sizes_, QStringLiteral("btn_quick_fix"), QStringLiteral("⚡ Sửa Nhanh"),
                   QStringLiteral("Xem chi tiết danh sách lỗi 1-Click của hồ sơ này trước khi xác nhận sửa"));
    return button_cell({open, fix}, parent);
}

void AuditResultsPane::prepare_rows(int rows)
{
    spare_cells_wanted_ = rows;
    if (static_cast<int>(spare_cells_.size()) < rows && !spare_maker_->isActive())
        spare_maker_->start();
}

void AuditResultsPane::make_spare_cells()
{
    // Made where the table shows them, so their style pass is the one they keep.
    QElapsedTimer slice;
    slice.start();
    while (static_cast<int>(spare_cells_.size()) < spare_cells_wanted_ && slice.elapsed() < kSpareSliceMs) {
        QWidget *cell = new_action_cell(table_results_->viewport());
        cell->ensurePolished();
        spare_cells_.emplace_back(cell);
    }
    if (static_cast<int>(spare_cells_.size()) >= spare_cells_wanted_)
        spare_maker_->stop();
}

QWidget *AuditResultsPane::member_actions(const AuditResult &r)
{
    QWidget *cell = nullptr;
    while (!cell && !spare_cells_.empty()) {
        cell = spare_cells_.front();
        spare_cells_.pop_front();
    }
    if (!cell)
        cell = new_action_cell();
    auto *open = cell->findChild<QPushButton *>(QStringLiteral("btn_open_folder"));
    auto *fix = cell->findChild<QPushButton *>(QStringLiteral("btn_quick_fix"));
    connect(open, &QPushButton::clicked, this, [path = r.folder_path] {
        if (native::kind_of(path) == native::Kind::Folder)
            prompts::open_path(path);
    });
    if (r.fixable_count > 0) {
        fix->setText(QStringLiteral("⚡ Sửa Nhanh (%1)").arg(r.fixable_count));
        connect(fix, &QPushButton::clicked, this, [this, path = r.folder_path] { emit quick_fix_requested(path); });
    } else {
        delete fix;
    }
    return cell;
}

void AuditResultsPane::filter_by_cell(const QString &cell)
{
    const int index = cmb_chibo_->findText(cell);
    if (index >= 0)
        cmb_chibo_->setCurrentIndex(index);
    setCurrentIndex(0);
}
