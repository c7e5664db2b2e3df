// The audit centre's stage 2: the audit on its worker, the member table with its
// filters and the per-cell summary.

#include "ui/main/overview_audit_dialog.h"

#include "audit/audit_report.h"
#include "base/native_names.h"
#include "ui/main/audit_workers.h"
#include "ui/main/work_progress.h"
#include "ui/services/prompts.h"
#include "ui/services/theme.h"
#include "widgets/table_setup.h"
#include "widgets/widget_style.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QProgressDialog>
#include <QPushButton>
#include <QSignalBlocker>
#include <QTabWidget>
#include <QTimer>
#include <QTableWidget>
#include <QVBoxLayout>

namespace {

// How long a cancel waits for the worker to reach the end of its folder.
constexpr int kCancelWaitMs = 2000;
// Rendering the member table hands the event loop a pass after every this many rows, so a large
// unit keeps the dialog responsive and a filter edit typed mid-fill can set render_again_. With
// 250 shown rows, processEvents runs after rows 100 and 200; row 0 is skipped by the row > 0 test.
constexpr int kRowsPerEventPass = 100;

// The shape given to make_named_button for the action-row and filter buttons; kCellShape is the
// smaller one that the tables' sheets give their row buttons.
constexpr ButtonShape kShape{6, 12, 6};
constexpr ButtonShape kCellShape{3, 8, 4};
constexpr ButtonColours kGrey{"#64748B", "#475569", "#334155"};

// Colours passed to emphasise; kMuted is what count_item uses for a zero count, so empty columns
// in the cell summary read as quiet rather than green, red or amber.
const QString kGreen = QStringLiteral("#16A34A");
const QString kRed = QStringLiteral("#DC2626");
const QString kAmber = QStringLiteral("#D97706");
const QString kMuted = QStringLiteral("#64748B");

// Shown by on_choice_changed while the chosen folder or unit model differs from the one the shown
// results were audited on; the text it replaces is kept in status_before_stale_ and put back when
// the choice matches again.
const QString kStaleStatus = QStringLiteral("⚠️ Đã đổi thư mục hoặc mô hình: kiểm tra lại (Giai đoạn 2) trước khi sửa "
                                            "lỗi hoặc xuất báo cáo.");

// A folder as the results remember it, so "/a/b/" and "/a/b" are one folder.
QString absolute_folder(const QString &folder) { return QDir::cleanPath(QFileInfo(folder).absoluteFilePath()); }

// Column indices of table_results, in the same order as the headers given to make_table in
// build_member_tab; reordering one without the other puts cells under the wrong headers.
enum MemberColumn { M_STT, M_CELL, M_FOLDER, M_STATUS, M_BADGES, M_DETAILS, M_FILES, M_ACTIONS };
// Column indices of table_chibo, matching the header order in build_result_tabs.
enum CellColumn { C_STT, C_NAME, C_TOTAL, C_COMPLIANT, C_NEEDING, C_FIXABLE, C_PERCENT, C_ACTIONS };

// setCellWidget takes a single widget per cell, so the buttons go into one holder whose layout
// reparents them to it; an empty list yields an empty holder.
QWidget *button_cell(const QList<QPushButton *> &buttons)
{
    auto *holder = new QWidget;
    auto *row = new QHBoxLayout(holder);
    row->setContentsMargins(4, 2, 4, 2);
    row->setSpacing(4);
    for (QPushButton *b : buttons)
        row->addWidget(b);
    return holder;
}

// The row buttons take their look from their table's sheet: a sheet of their own
// per button costs a style pass each, milliseconds a row.
QPushButton *row_button(const QString &name, const QString &text, const QString &tool_tip = {})
{
    auto *b = new QPushButton(text);
    // The object name is what the table's sheet selector (QPushButton#btn_open_folder and the
    // like) matches, so a name the sheet does not list leaves the button unstyled.
    b->setObjectName(name);
    b->setToolTip(tool_tip);
    return b;
}

QTableWidgetItem *count_item(const QString &text, int count, const QString &colour_when_positive)
{
    // Emphasis and colour only when the count is positive: a cell with 3 fixable folders shows "⚡
    // 3" emphasised in amber, one with 0 shows "⚡ 0" unemphasised in kMuted.
    return emphasise(text_item(text, true), count > 0, count > 0 ? colour_when_positive : kMuted);
}

}  // namespace

// ---------------------------------------------------------------------------
// Layout

QLayout *OverviewAuditDialog::build_action_row()
{
    auto *row = new QHBoxLayout;
    btn_start_audit = make_named_button(QStringLiteral("btn_start_audit"),
                                        QStringLiteral("🚀 KIỂM TRA ALL-IN-ONE (Giai đoạn 2)"), palette::GREEN, 10, kShape);
    btn_fix_all = make_named_button(
        QStringLiteral("btn_fix_all"), QStringLiteral("⚡ 1-CLICK XỬ LÝ TẤT CẢ LỖI SẴN SÀNG"), palette::AMBER, 10, kShape,
        QStringLiteral("Tự động sửa toàn bộ lỗi có thể khắc phục: đổi ảnh sang .jpg, đổi tên file PDF theo chuẩn 7402 "
                       "và nén các file PDF quá nặng."));
    // Both stay disabled until update_actions finds member folders to audit or a finished audit
    // has offered fixes.
    btn_start_audit->setEnabled(false);
    btn_fix_all->setEnabled(false);
    lbl_status = new QLabel(QStringLiteral("Sẵn sàng rà soát..."));
    lbl_status->setObjectName(QStringLiteral("lbl_status"));
    // Plain text, so folder names and worker messages put in the status are never read as rich
    // text.
    lbl_status->setTextFormat(Qt::PlainText);
    lbl_status->setStyleSheet(QStringLiteral("color: #334155; ") + font_css(9.5, true));
    lbl_status->setWordWrap(true);   // a long report of the run takes a second line beside the buttons
    row->addWidget(btn_start_audit);
    row->addWidget(btn_fix_all);
    row->addWidget(lbl_status, 1);
    connect(btn_start_audit, &QPushButton::clicked, this, &OverviewAuditDialog::_start_audit_stage2);
    connect(btn_fix_all, &QPushButton::clicked, this, &OverviewAuditDialog::_run_quick_fix_all);
    return row;
}

QWidget *OverviewAuditDialog::build_result_tabs()
{
    tabs_results = new QTabWidget;
    tabs_results->setObjectName(QStringLiteral("tabs_results"));
    // The member tab must stay at index 0: _filter_by_chibo_name switches to tab 0 to show the
    // filtered members.
    tabs_results->addTab(build_member_tab(), QStringLiteral("📋 BẢNG HỒ SƠ ĐẢNG VIÊN CÁ NHÂN"));
    table_chibo = make_table(QStringLiteral("table_chibo"),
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
    elide_header_labels(table_chibo, header_label_font(), HEADER_LABEL_PADDING);
    // One sheet on the table styles every btn_view_cell the rows create, since row_button gives
    // the buttons no sheet of their own.
    table_chibo->setStyleSheet(button_sheet(QStringLiteral("QPushButton#btn_view_cell"), palette::INDIGO, 8.5, kCellShape));
    tabs_results->addTab(table_chibo, QStringLiteral("🏛️ THỐNG KÊ TỶ LỆ ĐẠT THEO CHI BỘ"));
    return tabs_results;
}

QWidget *OverviewAuditDialog::build_member_tab()
{
    auto *page = new QWidget;
    auto *layout = new QVBoxLayout(page);
    layout->setContentsMargins(6, 6, 6, 6);
    auto *filters = new QHBoxLayout;
    filters->addWidget(new QLabel(QStringLiteral("🔍 Tìm kiếm:")));
    txt_search = new QLineEdit;
    name_widget(txt_search, QStringLiteral("txt_search"));
    txt_search->setPlaceholderText(QStringLiteral("Tìm tên Đảng viên hoặc số CCCD..."));
    filters->addWidget(txt_search, 1);
    filters->addWidget(new QLabel(QStringLiteral("Lọc Chi bộ:")));
    cmb_chibo = new QComboBox;
    name_widget(cmb_chibo, QStringLiteral("cmb_chibo"));
    // The all-cells entry sits at index 0, which _populate_chibo_dropdown rebuilds first and falls
    // back to when the previous cell is gone.
    cmb_chibo->addItem(ALL_CELLS_ENTRY);
    filters->addWidget(cmb_chibo);
    filters->addWidget(new QLabel(QStringLiteral("Trạng thái:")));
    cmb_status = new QComboBox;
    name_widget(cmb_status, QStringLiteral("cmb_status"));
    // The items must keep the order of AuditStatusFilter, because _render_results_table casts the
    // combo's index straight to that enum.
    cmb_status->addItems(audit_status_filter_labels());
    filters->addWidget(cmb_status);
    btn_expand = make_named_button(QStringLiteral("btn_expand"), QStringLiteral("🗖 Mở Rộng Màn Hình"), palette::BLUE, 9,
                                   kShape,
                                   QStringLiteral("Phóng to toàn màn hình và ẩn các thanh cấu hình bên trên để xem bảng "
                                                  "thống kê đầy đủ hơn"));
    filters->addWidget(btn_expand);
    layout->addLayout(filters);

    table_results = make_table(QStringLiteral("table_results"),
                               {QStringLiteral("STT"), QStringLiteral("Chi Bộ"), QStringLiteral("Tên Thư Mục / Đảng Viên"),
                                QStringLiteral("Trạng Thái"), QStringLiteral("Bộ Badge Tiêu Chí"),
                                QStringLiteral("Chi Tiết Cần Bổ Sung / Cảnh Báo"), QStringLiteral("Tổng File"),
                                QStringLiteral("Thao Tác Nhanh")},
                               {{ColumnWidth::Fit},
                                {ColumnWidth::Pixels, 130},
                                {ColumnWidth::Pixels, 190},
                                {ColumnWidth::Fit},
                                {ColumnWidth::Fit},
                                {ColumnWidth::Stretch},
                                {ColumnWidth::Fit},
                                {ColumnWidth::Fit}});
    elide_header_labels(table_results, header_label_font(), HEADER_LABEL_PADDING);
    // One line a row: the details' full text is in their tool tip.
    table_results->setWordWrap(false);
    // Both row button kinds get their look from this one sheet, the two rules joined by a space.
    table_results->setStyleSheet(
        button_sheet(QStringLiteral("QPushButton#btn_open_folder"), palette::BLUE, 8.5, kCellShape) + u' ' +
        button_sheet(QStringLiteral("QPushButton#btn_quick_fix"), palette::AMBER, 8.5, kCellShape));
    layout->addWidget(table_results, 1);

    // Every filter edit re-renders the whole member table; an edit arriving while rows are still
    // being filled is caught by rendering_ and restarts the fill.
    connect(txt_search, &QLineEdit::textChanged, this, &OverviewAuditDialog::_render_results_table);
    connect(cmb_chibo, &QComboBox::currentIndexChanged, this, &OverviewAuditDialog::_render_results_table);
    connect(cmb_status, &QComboBox::currentIndexChanged, this, &OverviewAuditDialog::_render_results_table);
    connect(btn_expand, &QPushButton::clicked, this, &OverviewAuditDialog::_toggle_expand_screen);
    return page;
}

// ---------------------------------------------------------------------------
// The audit run

void OverviewAuditDialog::_start_audit_stage2()
{
    // Only one worker at a time: an audit is refused while either the audit or the fix worker is
    // still running.
    if (worker_running())
        return;
    // Stage 1 is flushed before the root folder and the discovered member folders are read, so the
    // checks below see its latest state.
    flush_stage1();
    const QString folder = existing_root_folder();
    if (folder.isEmpty()) {
        prompts::warning(this, QStringLiteral("Cảnh báo"), QStringLiteral("Vui lòng chọn thư mục gốc hợp lệ!"));
        return;
    }
    if (!discovered_info || discovered_info->member_folders.empty()) {
        prompts::warning(this, QStringLiteral("Cảnh báo"),
                         QStringLiteral("Không tìm thấy thư mục Đảng viên nào để rà soát!"));
        return;
    }
    const AuditOptions options = current_options();
    if (options.checked_codes.isEmpty()) {
        prompts::warning(this, QStringLiteral("Cảnh báo"),
                         QStringLiteral("Vui lòng chọn ít nhất 1 hạng mục tài liệu để rà soát!"));
        return;
    }

    // Fix-all is withdrawn while the new audit runs; _on_worker_finished offers it again only if
    // the new results hold fixable errors.
    fix_all_offered_ = false;
    lbl_status->setText(QStringLiteral("⏳ Đang thực hiện kiểm tra All-in-One từng thư mục..."));
    progress_audit->setValue(0);

    const int members = static_cast<int>(discovered_info->member_folders.size());
    // Any earlier dialog is dismissed before the pointer is replaced, so at most one audit
    // progress dialog is open.
    dismiss_progress_dialog(audit_progress_dialog);
    audit_progress_dialog =
        open_progress_dialog(QStringLiteral("📊 KIỂM TRA ALL-IN-ONE CẢ ĐẢNG BỘ"),
                             QStringLiteral("📊 Đang thực hiện kiểm tra All-in-One toàn bộ hồ sơ..."), members, 200);
    connect(audit_progress_dialog, &QProgressDialog::canceled, this, &OverviewAuditDialog::_cancel_audit_worker);

    // Parented to the dialog, which lets stop_workers_now find it with findChildren; it is freed
    // by deleteLater once its thread ends.
    auto *worker = new AuditWorker(engine, folder, options, _get_unit_type(), discovered_info->member_folders, this);
    audit_worker_ = worker;
    audit_cancelled_ = false;
    // The QPointer goes null when the worker is deleted, so a queued signal never compares against
    // a freed worker.
    const QPointer<AuditWorker> guard(worker);
    // Signals of a worker that was cancelled or replaced are dropped.
    const auto current = [this, guard] { return guard && guard == audit_worker_ && !audit_cancelled_; };
    worker->on_progress(this, [this, current](int c, int t, const QString &m) {
        if (current())
            _on_worker_progress(c, t, m);
    });
    connect(worker, &AuditWorker::finished_signal, this,
            [this, current, scope = AuditScope{absolute_folder(folder), _get_unit_type()}](const AuditResultList &results) {
                if (!current())
                    return;
                results_scope_ = scope;
                _on_worker_finished(results);
            });
    // on_worker_thread_ended clears audit_worker_ and the dialog when the thread stops, including
    // when no result arrived.
    connect(worker, &QThread::finished, this, &OverviewAuditDialog::on_worker_thread_ended);
    connect(worker, &QThread::finished, worker, &QObject::deleteLater);
    // Called after audit_worker_ is set, so the start and fix-all buttons and the member table are
    // disabled for the whole run.
    update_actions();
    worker->start();
}

void OverviewAuditDialog::_on_worker_progress(int current, int total, const QString &message)
{
    // At least 1, so a zero total gives a "0/1" label and a non-zero dialog maximum; the dialog is
    // only updated once it has become visible.
    const int maximum = std::max(1, total);
    progress_audit->setValue(progress_percent(current, total));
    lbl_status->setText(message);
    if (audit_progress_dialog && audit_progress_dialog->isVisible()) {
        audit_progress_dialog->setMaximum(maximum);
        audit_progress_dialog->set_label(QStringLiteral("📊 Đang rà soát (%1/%2):\n%3").arg(current).arg(maximum).arg(message));
        audit_progress_dialog->setValue(current);
    }
}

void OverviewAuditDialog::_on_worker_finished(const std::vector<AuditResult> &results)
{
    dismiss_progress_dialog(audit_progress_dialog);
    audit_results = results;
    // The new results match the current choice by construction, so any stale note is dropped and a
    // later choice change is compared afresh.
    stale_noted_ = false;
    progress_audit->setValue(100);
    const AuditTotals totals = audit_totals(audit_results);
    // Fix-all is offered only when the new totals count at least one fixable error; update_actions
    // turns that into the button's state.
    fix_all_offered_ = totals.fixable > 0;
    lbl_status->setText(QStringLiteral("🎉 Hoàn tất kiểm tra All-in-One cho %1 hồ sơ Đảng viên! (Phát hiện %2 lỗi có "
                                       "thể sửa 1-Click)")
                            .arg(totals.members)
                            .arg(totals.fixable));
    // The dropdown is rebuilt before the table renders, so the cell filter it reads belongs to the
    // new results.
    _populate_chibo_dropdown();
    _render_results_table();
    _render_chibo_summary_table();
    update_actions();
    // The stage panes are sized once, on the first results while the dialog is shown, unless the
    // user has already moved them.
    if (!stages_moved_ && isVisible())
        size_stage_panes();
}

void OverviewAuditDialog::_cancel_audit_worker()
{
    // Sets audit_cancelled_, so late progress or results from this worker fail the current() check
    // and are dropped.
    cancel_worker(audit_worker_, audit_cancelled_, audit_progress_dialog,
                  QStringLiteral("⚠️ Đã hủy tiến trình kiểm tra All-in-One."));
}

// ---------------------------------------------------------------------------
// Which folder the results belong to

bool OverviewAuditDialog::results_match_choice() const
{
    // With no results, or results that carry no scope, nothing is stale.
    if (audit_results.empty() || !results_scope_)
        return true;
    const QString folder = existing_root_folder();
    // Both sides are cleaned absolute paths, so "/a/b/" matches "/a/b"; an empty or missing root
    // folder counts as not matching.
    return !folder.isEmpty() && absolute_folder(folder) == results_scope_->folder &&
           _get_unit_type() == results_scope_->unit_type;
}

void OverviewAuditDialog::on_choice_changed()
{
    // Acts only when staleness flips: choosing another folder saves the finished-run text and
    // shows kStaleStatus, and choosing the audited folder again restores that text.
    const bool stale = !results_match_choice();
    if (stale == stale_noted_)
        return;
    stale_noted_ = stale;
    if (stale) {
        status_before_stale_ = lbl_status->text();
        lbl_status->setText(kStaleStatus);
    } else {
        lbl_status->setText(status_before_stale_);
    }
}

bool OverviewAuditDialog::refuse_stale_results()
{
    // Returns true after warning when the results belong to another choice, and callers then stop;
    // results_scope_ is set here, since a missing scope makes results_match_choice return true.
    if (results_match_choice())
        return false;
    prompts::warning(this, QStringLiteral("Cảnh báo"),
                     QStringLiteral("⚠️ Kết quả đang hiển thị là của thư mục '%1' (%2), không phải thư mục và mô hình "
                                    "đang chọn.\nVui lòng bấm '🚀 KIỂM TRA ALL-IN-ONE (Giai đoạn 2)' để rà soát lại "
                                    "trước khi sửa lỗi hoặc xuất báo cáo.")
                         .arg(QDir::toNativeSeparators(results_scope_->folder),
                              unit_model_label(results_scope_->unit_type)));
    return true;
}

// ---------------------------------------------------------------------------
// Views

void OverviewAuditDialog::_populate_chibo_dropdown()
{
    // Blocked so clear and addItems do not fire currentIndexChanged and re-render the table once
    // per item; the earlier cell is found again by its text.
    const QSignalBlocker quiet(cmb_chibo);
    const QString shown = cmb_chibo->currentText();
    cmb_chibo->clear();
    cmb_chibo->addItem(ALL_CELLS_ENTRY);
    cmb_chibo->addItems(audit_cell_names(audit_results));
    const int again = cmb_chibo->findText(shown);
    cmb_chibo->setCurrentIndex(again >= 0 ? again : 0);
}

void OverviewAuditDialog::_render_results_table()
{
    // Re-entered through processEvents during a fill: the flag makes the running loop stop and
    // start over with the new filter instead of nesting a second fill.
    if (rendering_) {
        render_again_ = true;   // an edit came in while rows were being filled
        return;
    }
    rendering_ = true;
    do {
        render_again_ = false;
        const AuditTotals t = audit_totals(audit_results);
        // Counters cover all results whatever the filter; the empty case shows zeros without
        // colour.
        if (audit_results.empty())
            set_counters(QStringLiteral("📁 <b>0</b> Hồ sơ"), QStringLiteral("✅ <b>0</b> Đạt chuẩn đủ"),
                         QStringLiteral("⚠️ <b>0</b> Cần xử lý / Thiếu"), QStringLiteral("⚡ <b>0</b> Sẵn sàng sửa 1-Click"));
        else
            set_counters(QStringLiteral("📁 <b>%1</b> Hồ sơ").arg(t.members),
                         QStringLiteral("✅ <b style='color:#16A34A;'>%1</b> Đạt chuẩn đủ").arg(t.compliant),
                         QStringLiteral("⚠️ <b style='color:#DC2626;'>%1</b> Cần xử lý / Thiếu").arg(t.needing_work()),
                         QStringLiteral("⚡ <b style='color:#D97706;'>%1</b> Sẵn sàng sửa 1-Click").arg(t.fixable));

        // currentIndex is -1 on an empty combo, so it is clamped to 0, the first status filter.
        const AuditRowFilter filter{static_cast<AuditStatusFilter>(std::max(0, cmb_status->currentIndex())),
                                    cmb_chibo->currentText(), txt_search->text()};
        std::vector<const AuditResult *> shown;
        for (const AuditResult &r : audit_results)
            if (audit_row_shown(r, filter))
                shown.push_back(&r);

        // Updates and signals are held off while rows are cleared and refilled, so the table is
        // not repainted per cell.
        table_results->setUpdatesEnabled(false);
        table_results->blockSignals(true);
        table_results->clearContents();
        table_results->setRowCount(static_cast<int>(shown.size()));
        // The fill stops as soon as render_again_ is set, and the outer loop then rebuilds from
        // the current filters; the half-filled rows are cleared by clearContents.
        for (int row = 0; row < table_results->rowCount() && !render_again_; ++row) {
            fill_member_row(row, *shown[static_cast<std::size_t>(row)]);
            if (row > 0 && row % kRowsPerEventPass == 0)
                QCoreApplication::processEvents();
        }
        table_results->blockSignals(false);
        table_results->setUpdatesEnabled(true);
    } while (render_again_);
    // Row heights are measured once, after the last pass, rather than per fill.
    table_results->resizeRowsToContents();
    rendering_ = false;
}

void OverviewAuditDialog::fill_member_row(int row, const AuditResult &r)
{
    const QString verdict_colour = r.is_compliant ? kGreen : kAmber;
    // The number is the row's place in the filtered list, so it always runs from 1 up whatever is
    // hidden.
    table_results->setItem(row, M_STT, text_item(QString::number(row + 1), true));
    table_results->setItem(row, M_CELL, text_item(r.chibo_name));
    // The folder's tool tip holds its full path as native::shown gives it.
    table_results->setItem(row, M_FOLDER,
                           emphasise(text_item(r.folder_name, false, native::shown(r.folder_path)), true));
    table_results->setItem(row, M_STATUS,
                           emphasise(text_item(audit_status_text(r), true), true, r.is_compliant ? kGreen : kRed));
    table_results->setItem(row, M_BADGES, emphasise(text_item(audit_badges_text(r), true), false, verdict_colour));
    table_results->setItem(row, M_DETAILS,
                           emphasise(text_item(audit_details_text(r), false, audit_details_tool_tip(r)), false,
                                     r.is_compliant ? QStringLiteral("#059669") : kRed));
    table_results->setItem(row, M_FILES, text_item(QStringLiteral("%1 file").arg(r.total_files), true));
    table_results->setCellWidget(row, M_ACTIONS, member_actions(r));
}

QWidget *OverviewAuditDialog::member_actions(const AuditResult &r)
{
    QList<QPushButton *> buttons;
    QPushButton *open = row_button(QStringLiteral("btn_open_folder"), QStringLiteral("📂 Mở"),
                                   QStringLiteral("Mở thư mục cá nhân trên Explorer"));
    // The path is checked to still be a folder at click time, since the folder may have been moved
    // or removed after the audit.
    connect(open, &QPushButton::clicked, this, [path = r.folder_path] {
        if (native::kind_of(path) == native::Kind::Folder)
            prompts::open_path(path);
    });
    buttons << open;
    // A fix button appears only for folders with at least one fixable error, its label carrying
    // that count.
    if (r.fixable_count > 0) {
        QPushButton *fix =
            row_button(QStringLiteral("btn_quick_fix"), QStringLiteral("⚡ Sửa Nhanh (%1)").arg(r.fixable_count),
                       QStringLiteral("Xem chi tiết danh sách lỗi 1-Click của hồ sơ này trước khi xác nhận sửa"));
        // The path is captured by value, so the button does not depend on the result row outliving
        // it.
        connect(fix, &QPushButton::clicked, this, [this, path = r.folder_path] { _run_quick_fix_single(path); });
        buttons << fix;
    }
    return button_cell(buttons);
}

void OverviewAuditDialog::_render_chibo_summary_table()
{
    // One row per cell from summarise_cells, rebuilt in full on each audit.
    const std::vector<CellSummary> cells = summarise_cells(audit_results);
    table_chibo->setUpdatesEnabled(false);
    table_chibo->clearContents();
    table_chibo->setRowCount(static_cast<int>(cells.size()));
    for (int row = 0; row < table_chibo->rowCount(); ++row)
        fill_cell_row(row, cells[static_cast<std::size_t>(row)]);
    table_chibo->setUpdatesEnabled(true);
    table_chibo->resizeRowsToContents();
}

void OverviewAuditDialog::fill_cell_row(int row, const CellSummary &cell)
{
    const AuditTotals &t = cell.totals;
    // The completion percent also picks the colour of its column through completion_colour.
    const int p = cell.percent();
    table_chibo->setItem(row, C_STT, text_item(QString::number(row + 1), true));
    table_chibo->setItem(row, C_NAME, emphasise(text_item(QStringLiteral("🏛️ ") + cell.cell), true));
    table_chibo->setItem(row, C_TOTAL, text_item(QStringLiteral("%1 hồ sơ").arg(t.members), true));
    table_chibo->setItem(row, C_COMPLIANT,
                         emphasise(text_item(QStringLiteral("✅ %1/%2").arg(t.compliant).arg(t.members), true), true, kGreen));
    table_chibo->setItem(row, C_NEEDING, count_item(QStringLiteral("⚠️ %1").arg(t.needing_work()), t.needing_work(), kRed));
    table_chibo->setItem(row, C_FIXABLE, count_item(QStringLiteral("⚡ %1").arg(t.fixable), t.fixable, kAmber));
    table_chibo->setItem(row, C_PERCENT,
                         emphasise(text_item(QStringLiteral("%1% Đạt").arg(p), true), true, completion_colour(p)));
    QPushButton *view = row_button(QStringLiteral("btn_view_cell"), QStringLiteral("🔍 Xem Hồ Sơ Chi Bộ Này"));
    // The cell name is captured by value; clicking filters the member table to that cell.
    connect(view, &QPushButton::clicked, this, [this, name = cell.cell] { _filter_by_chibo_name(name); });
    table_chibo->setCellWidget(row, C_ACTIONS, button_cell({view}));
}

void OverviewAuditDialog::_filter_by_chibo_name(const QString &cell)
{
    // A name not in the dropdown leaves the filter as it was, but the member tab is still shown; a
    // found name re-renders through currentIndexChanged.
    const int index = cmb_chibo->findText(cell);
    if (index >= 0)
        cmb_chibo->setCurrentIndex(index);
    tabs_results->setCurrentIndex(0);
}

// ---------------------------------------------------------------------------
// Worker bookkeeping

WorkerProgressDialog *OverviewAuditDialog::open_progress_dialog(const QString &title, const QString &label_text,
                                                                int maximum, int minimum_duration_ms)
{
    // Folder names in the label show as written, cut in the middle when long.
    return new WorkerProgressDialog(this, title, label_text, maximum, minimum_duration_ms);
}

bool OverviewAuditDialog::worker_running() const
{
    // Judged by isFinished, so a worker whose thread has ended already counts as idle here, even
    // before on_worker_thread_ended clears its pointer, unlike update_actions.
    return (audit_worker_ && !audit_worker_->isFinished()) || (fix_worker_ && !fix_worker_->isFinished());
}

void OverviewAuditDialog::cancel_worker(AuditCentreWorker *worker, bool &cancelled,
                                        QPointer<WorkerProgressDialog> &dialog, const QString &status)
{
    // A null worker makes this a no-op, leaving the status and buttons untouched.
    if (!worker)
        return;
    // The flag is set before the request, so signals the worker sends while stopping are dropped.
    cancelled = true;
    worker->request_cancel();
    // Waits at most kCancelWaitMs, then tidies the dialog and status whether or not the thread has
    // stopped; update_actions still sees the worker until its thread ends.
    worker->wait(kCancelWaitMs);
    dismiss_progress_dialog(dialog);
    lbl_status->setText(status);
    update_actions();
}

void OverviewAuditDialog::on_worker_thread_ended()
{
    // A worker that ended without its result (its error went to the exception
    // hook) leaves the tables as they were.
    if (audit_worker_ && audit_worker_->isFinished()) {
        // Each pointer is cleared only once its thread has ended, so a cancel that timed out keeps
        // the dialog busy until the worker really stops.
        audit_worker_ = nullptr;
        dismiss_progress_dialog(audit_progress_dialog);
    }
    if (fix_worker_ && fix_worker_->isFinished()) {
        fix_worker_ = nullptr;
        fix_spinner_timer->stop();
        dismiss_progress_dialog(fix_progress_dialog);
    }
    update_actions();
    // A close asked for during a run is carried out only when both workers are gone.
    if (pending_close_ && !audit_worker_ && !fix_worker_)
        QDialog::done(*pending_close_);
}

void OverviewAuditDialog::update_actions()
{
    // Busy while either pointer is set, which lasts until on_worker_thread_ended clears it.
    const bool busy = audit_worker_ || fix_worker_;
    // An audit needs at least one discovered member folder.
    btn_start_audit->setEnabled(!busy && discovered_info && discovered_info->total_member_folders > 0);
    btn_fix_all->setEnabled(!busy && fix_all_offered_);
    // The row buttons fix folders: not while a worker holds the results.
    table_results->setEnabled(!busy);
}

void OverviewAuditDialog::stop_workers_now()
{
    for (AuditCentreWorker *worker : findChildren<AuditCentreWorker *>()) {
        // Disconnected first so no result or progress reaches the dialog while it is torn down;
        // each worker is then waited on with no time limit.
        disconnect(worker, nullptr, this, nullptr);
        worker->request_cancel();
        worker->wait();
    }
}
