/*
 * Builds the rename tab's widgets inside a scroll area and joins them to the preview table, the
 * preview scan, the batch rename, the file-table actions and the shared progress bar and log. A
 * folder choice, an option toggle, a refresh or a batch's file change leads to update_preview. It
 * loads the current rules into the engine, replaces any running scan and starts a new one with a
 * progress dialog. When the scan's list arrives, the table is refilled, the summary and log are
 * written, and names left by an interrupted batch are flagged. update_worker_actions enables the
 * controls according to whether a batch or a scan is running.
 */
#include "ui/main/rename_tab.h"

#include "engine/ruleset_manager.h"
#include "engine/temp_name_detection.h"
#include "services/user_prefs_activity.h"
#include "ui/main/batch_rename.h"
#include "ui/main/file_table_actions.h"
#include "ui/main/preview_table.h"
#include "ui/main/preview_scan.h"
#include "ui/main/work_progress.h"
#include "ui/services/prompts.h"
#include "widgets/flow_layout.h"
#include "widgets/scaled_image_label.h"
#include "widgets/width_fit_image_label.h"
#include "widgets/widget_style.h"
#include "widgets/wrapping_label.h"

#include <QCheckBox>
#include <QFileInfo>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QProgressDialog>
#include <QPushButton>
#include <QScrollArea>
#include <QSignalBlocker>
#include <QSplitter>
#include <QTableWidget>
#include <QPlainTextEdit>
#include <QVBoxLayout>

#include <algorithm>

namespace {

constexpr int kScanLogEvery = 15;

// The same text show_summary writes for zero counts; shown at start and after
// clear_folder_selection.
const QString kEmptySummary = QStringLiteral("Tổng số: 0 file | Đã khớp: 0 | Chưa có quy tắc: 0");
const QString kPreviewPlaceholder = QStringLiteral("Vui lòng chọn 1 file .pdf\ntrong danh sách để xem trước");
const QString kNoFileChosen = QStringLiteral("Chưa chọn file");
constexpr ButtonShape kButtonShape{5, 10, 6};
constexpr double kDefaultButtonPt = 9.5;

// Every button of the tab goes through here, so all of them share kButtonShape and carry an object
// name.
QPushButton *named_button(const QString &name, const QString &text, const ButtonColours &colours, double point_size)
{
    QPushButton *button = make_button(text, colours, point_size, kButtonShape);
    name_widget(button, name);
    return button;
}

// A button that starts a tool, listed in buttons: disabled until its launcher is connected.
QPushButton *launcher(Tool tool, const QString &name, const QString &text, const ButtonColours &colours,
                      double point_size, ToolButtons &buttons)
{
    QPushButton *button = named_button(name, text, colours, point_size);
    button->setEnabled(false);
    buttons.emplace_back(tool, button);
    return button;
}

QCheckBox *option_box(const QString &name, const QString &text)
{
    auto *box = new QCheckBox(text);
    name_widget(box, name);
    return box;
}

QLayout *build_tool_row(ToolButtons &buttons)
{
    auto *row = new FlowLayout;
    // One entry per tool, in display order; the FlowLayout wraps them onto further lines when the
    // row is narrower than the buttons.
    const struct {
        Tool tool;
        const char *name;
        QString text;
        ButtonColours colours;
    } tools[] = {
        {Tool::overview_audit, "btn_audit_overview", QStringLiteral("📊 Kiểm Tra Tổng Quan"), palette::INDIGO},
        {Tool::a3_merge, "btn_a3_merge", QStringLiteral("📰 Ghép Hồ Sơ A3"), palette::GREEN},
        {Tool::booklet, "btn_booklet", QStringLiteral("✂ Cắt && Ghép Sổ Lý Lịch"), palette::VIOLET},
        {Tool::pdf_page_manager, "btn_pdf_mgr", QStringLiteral("📄 Quản Lý Trang PDF"), palette::CYAN},
        {Tool::pdf_compressor, "btn_compress_pdf", QStringLiteral("⚡ Giảm Dung Lượng PDF"), palette::AMBER},
        {Tool::image_to_pdf, "btn_img_to_pdf", QStringLiteral("📷 Ảnh <-> PDF"), palette::BLUE},
        {Tool::passport_photo, "btn_passport_photo", QStringLiteral("📸 Cắt Ảnh Thẻ 3x4"), palette::EMERALD},
        {Tool::trash, "btn_trash", QStringLiteral("🗑️ Thùng Rác"), palette::SLATE},
    };
    // All eight launchers use point size 9, slightly smaller than kDefaultButtonPt.
    for (const auto &tool : tools)
        row->addWidget(launcher(tool.tool, QLatin1String(tool.name), tool.text, tool.colours, 9, buttons));
    return row;
}

}  // namespace

RenameTab::RenameTab(const ShellStores &stores, QWidget *parent) : QWidget(parent), stores_(stores)
{
    // Runs first: the helpers below take the widget pointers that build() creates (table_preview,
    // progress_bar, txt_log and the labels).
    build();
    // The callback reads table_actions_, which is set further down; it runs only after a refill,
    // and the constructor starts no scan.
    preview_table_ = new PreviewTable(table_preview, current_preview_items,
                                      [this] { table_actions_->update_pdf_preview_thumbnail(); }, this);
    progress_ = new WorkProgress(progress_bar, txt_log, this);
    // The handlers are given in field order: progress, finished, failed, changed.
    scan_ = new PreviewScan(stores_.renamer_engine,
                            {[this](int current, int total, const QString &message) {
                                 progress_->step(current, total, message);
                             },
                             [this](PreviewItemList items) { on_scan_finished(std::move(items)); },
                             [this] {
                                 // The table stays as it was.
                                 progress_->end_run();
                                 update_worker_actions();
                             },
                             [this] { update_worker_actions(); }},
                            this);
    // BatchRename takes progress_ by reference, so progress_ must exist first; the folder is read
    // afresh through the lambda at each use.
    batch_ = new BatchRename(stores_, *progress_, this, [this] { return chosen_folder(); });
    table_actions_ = new FileTableActions({table_preview, lbl_pdf_preview, lbl_pdf_info}, current_preview_items,
                                          stores_.trash_manager,
                                          {[this] { update_preview(); }, [this] { return chosen_folder(); }}, this);
    // The receiver is table_actions_, so these connections end with it.
    connect(btn_rotate_left, &QPushButton::clicked, table_actions_, [this] { table_actions_->quick_rotate_selected(kTurnLeft); });
    connect(btn_rotate_180, &QPushButton::clicked, table_actions_, [this] { table_actions_->quick_rotate_selected(kTurnOver); });
    connect(btn_rotate_right, &QPushButton::clicked, table_actions_, [this] { table_actions_->quick_rotate_selected(kTurnRight); });
    connect(btn_open_pdf, &QPushButton::clicked, table_actions_, &FileTableActions::open_current_selected_pdf);

    connect(btn_browse, &QPushButton::clicked, this, &RenameTab::browse_folder);
    connect(btn_clear_folder, &QPushButton::clicked, this, &RenameTab::clear_folder_selection);
    connect(btn_refresh, &QPushButton::clicked, this, &RenameTab::update_preview);
    // A scan's list would replace current_preview_items when it ends, so executing is ignored
    // while one runs.
    connect(btn_execute, &QPushButton::clicked, this, [this] {
        if (!scan_->running())
            batch_->execute_rename(current_preview_items);
    });
    connect(btn_undo, &QPushButton::clicked, batch_, &BatchRename::undo_rename);
    // The window hears of a batch starting and ending through renaming_changed, after the buttons
    // are updated.
    connect(batch_, &BatchRename::running_changed, this, [this](bool running) {
        update_worker_actions();
        emit renaming_changed(running);
    });
    // Files renamed or undone by a batch make the table rescan the folder.
    connect(batch_, &BatchRename::files_changed, this, &RenameTab::update_preview);

    // Runs last: restore_option connects the boxes to update_preview, which needs scan_, batch_
    // and progress_ in place.
    restore_option(chk_recursive, QStringLiteral("chk_recursive"));
    restore_option(chk_always_suffix, QStringLiteral("chk_always_suffix"));
}

RenameTab::~RenameTab()
{
    // A running thread may not be destroyed, and the batch's uses the window's engine.
    for (RunWorker *worker : findChildren<RunWorker *>()) {
        // Each child worker is asked to cancel and then waited for with no time limit.
        worker->request_cancel();
        worker->wait();
    }
}

bool RenameTab::is_renaming() const { return batch_->is_running(); }

bool RenameTab::is_scanning() const { return scan_->running(); }

// Trimmed, so a pasted path with surrounding spaces still works, and a blank field counts as no
// folder.
QString RenameTab::chosen_folder() const { return txt_folder->text().trimmed(); }

void RenameTab::build()
{
    // Below the size its rows and table need, the tab scrolls instead of squeezing them.
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto *scroll = new QScrollArea;
    scroll->setObjectName(QStringLiteral("rename_tab_scroll"));
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    // With a resizable widget and no horizontal bar, the content takes the viewport's width and
    // only its height can overflow.
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    outer->addWidget(scroll);
    auto *content = new QWidget;
    scroll->setWidget(content);

    auto *layout = new QVBoxLayout(content);
    layout->addWidget(build_source_group());
    // Stretch 1 gives the splitter all the spare height; the other rows keep their own sizes.
    layout->addWidget(build_preview_splitter(), 1);
    layout->addLayout(build_bottom_row());

    // Created after the rows so they sit at the bottom; the constructor hands both to
    // WorkProgress.
    progress_bar = new QProgressBar;
    progress_bar->setObjectName(QStringLiteral("progress_bar"));
    progress_bar->setFixedHeight(10);
    progress_bar->setTextVisible(false);
    progress_bar->setValue(0);
    progress_bar->setAccessibleName(QStringLiteral("Tiến độ phân tích và đổi tên"));
    layout->addWidget(progress_bar);

    txt_log = new QPlainTextEdit;   // lays out only the lines in view, however long the log grows
    name_widget(txt_log, QStringLiteral("txt_log"));
    txt_log->setReadOnly(true);
    txt_log->setFixedHeight(65);
    txt_log->setPlaceholderText(QStringLiteral("Nhật ký thao tác sẽ hiển thị ở đây..."));
    txt_log->setAccessibleName(QStringLiteral("Nhật ký thao tác"));   // its placeholder is no name
    layout->addWidget(txt_log);
}

QGroupBox *RenameTab::build_source_group()
{
    // A doubled ampersand shows one ampersand in a Qt title instead of marking a shortcut key.
    grp_source = new QGroupBox(QStringLiteral("Cấu hình && Thư mục nguồn"));
    grp_source->setObjectName(QStringLiteral("grp_source"));
    auto *rows = new QVBoxLayout(grp_source);

    auto *folder_row = new QHBoxLayout;
    folder_row->addWidget(new QLabel(QStringLiteral("Thư mục chứa file:")));
    txt_folder = new QLineEdit;
    name_widget(txt_folder, QStringLiteral("txt_folder"));
    txt_folder->setPlaceholderText(QStringLiteral("Chọn hoặc dán đường dẫn thư mục chứa các file .pdf..."));
    folder_row->addWidget(txt_folder, 1);
    btn_browse = named_button(QStringLiteral("btn_browse"), QStringLiteral("Chọn Thư Mục..."), palette::BLUE, 9);
    folder_row->addWidget(btn_browse);
    btn_clear_folder = named_button(QStringLiteral("btn_clear_folder"), QStringLiteral("✖ Clear"), palette::RED, 9.5);
    btn_clear_folder->setToolTip(QStringLiteral("Xóa đường dẫn thư mục đã chọn"));
    folder_row->addWidget(btn_clear_folder);
    rows->addLayout(folder_row);

    // Wraps below the window's full width instead of cutting its boxes and buttons.
    auto *options_row = new FlowLayout;
    auto *extensions = new QWidget;
    auto *extensions_row = new QHBoxLayout(extensions);
    extensions_row->setContentsMargins(0, 0, 0, 0);
    extensions_row->addWidget(new QLabel(QStringLiteral("Định dạng file:")));
    // A comma-separated list; update_preview splits and trims it.
    txt_extensions = new QLineEdit(QStringLiteral(".pdf"));
    name_widget(txt_extensions, QStringLiteral("txt_extensions"));
    txt_extensions->setFixedWidth(55);
    extensions_row->addWidget(txt_extensions);
    options_row->addWidget(extensions);
    chk_recursive = option_box(QStringLiteral("chk_recursive"),
                               QStringLiteral("Quét tất cả thư mục con bên trong (Recursive Scan)"));
    options_row->addWidget(chk_recursive);
    chk_always_suffix =
        option_box(QStringLiteral("chk_always_suffix"), QStringLiteral("Luôn thêm hậu tố .1 (khi chỉ có 1 file)"));
    options_row->addWidget(chk_always_suffix);
    options_row->add_stretch();
    // This launcher is listed in tool_buttons_ like the tool row's, so it stays disabled until its
    // launcher is connected.
    options_row->addWidget(launcher(Tool::activity_log, QStringLiteral("btn_activity_log"),
                                    QStringLiteral("📜 Nhật Ký && Thống Kê"), palette::AMBER, kDefaultButtonPt,
                                    tool_buttons_));
    btn_refresh = named_button(QStringLiteral("btn_refresh"), QStringLiteral("🔄 Làm Mới Preview"), palette::BLUE,
                               kDefaultButtonPt);
    options_row->addWidget(btn_refresh);
    rows->addLayout(options_row);

    // The eight tool launchers take their own wrapping row below the options.
    rows->addLayout(build_tool_row(tool_buttons_));
    return grp_source;
}

QWidget *RenameTab::build_pdf_preview_group()
{
    auto *group = new QGroupBox(QStringLiteral("Xem Trước Trang Đầu PDF"));
    auto *column = new QVBoxLayout(group);
    lbl_pdf_preview = new WidthFitImageLabel(kPreviewPlaceholder);
    lbl_pdf_preview->setObjectName(QStringLiteral("lbl_pdf_preview"));
    lbl_pdf_preview->setStyleSheet(QStringLiteral("ScaledImageLabel { background-color: white; border: 1px dashed "
                                                  "#CBD5E1; border-radius: 4px; color: #64748B; font-size: 9pt; }"));
    // Stretch 1 lets the image take the pane's spare height; the info label and buttons keep their
    // size.
    column->addWidget(WidthFitImageLabel::in_scroll_area(lbl_pdf_preview), 1);

    // A long file name wraps inside the pane instead of widening it.
    lbl_pdf_info = new WrappingLabel(kNoFileChosen);
    lbl_pdf_info->setObjectName(QStringLiteral("lbl_pdf_info"));
    lbl_pdf_info->setAlignment(Qt::AlignCenter);
    lbl_pdf_info->setStyleSheet(QStringLiteral("color: #334155; font-size: 8.5pt; font-weight: 600;"));
    column->addWidget(lbl_pdf_info);

    auto *rotations = new QHBoxLayout;
    btn_rotate_left = named_button(QStringLiteral("btn_rotate_left"), QStringLiteral("↶ Xoay trái"), palette::BLUE, 9);
    btn_rotate_180 = named_button(QStringLiteral("btn_rotate_180"), QStringLiteral("🔄 Xoay 180°"), palette::BLUE, 9);
    btn_rotate_right = named_button(QStringLiteral("btn_rotate_right"), QStringLiteral("↷ Xoay phải"), palette::BLUE, 9);
    rotations->addWidget(btn_rotate_left);
    rotations->addWidget(btn_rotate_180);
    rotations->addWidget(btn_rotate_right);
    column->addLayout(rotations);
    btn_open_pdf = named_button(QStringLiteral("btn_open_pdf"), QStringLiteral("📂 Mở Tệp PDF Này"), palette::BLUE, 9.5);
    column->addWidget(btn_open_pdf);
    return group;
}

QWidget *RenameTab::build_preview_splitter()
{
    auto *splitter = new QSplitter(Qt::Horizontal);
    // Neither pane can be dragged down to zero width.
    splitter->setChildrenCollapsible(false);
    auto *list_group = new QGroupBox(QStringLiteral("Danh sách xem trước kết quả Đổi tên (Live Preview)"));
    auto *list_layout = new QVBoxLayout(list_group);
    table_preview = new QTableWidget;
    list_layout->addWidget(table_preview);
    splitter->addWidget(list_group);
    splitter->addWidget(build_pdf_preview_group());
    // When the splitter is resized, the list gets about 77 parts of the change and the PDF pane
    // 23.
    splitter->setStretchFactor(0, 77);
    splitter->setStretchFactor(1, 23);
    return splitter;
}

QLayout *RenameTab::build_bottom_row()
{
    auto *row = new FlowLayout;
    lbl_summary = new QLabel(kEmptySummary);
    lbl_summary->setObjectName(QStringLiteral("lbl_summary"));
    lbl_summary->setStyleSheet(QStringLiteral("color: #2563EB; ") + font_css(9.5, true));
    row->addWidget(lbl_summary);
    row->add_stretch();
    btn_execute = named_button(QStringLiteral("btn_execute"), QStringLiteral("🚀 BẮT ĐẦU ĐỔI TÊN HÀNG LOẠT"),
                               palette::GREEN, 10);
    btn_undo = named_button(QStringLiteral("btn_undo"), QStringLiteral("↩️ HOÀN TÁC (UNDO)"), palette::AMBER, 10);
    row->addWidget(btn_execute);
    row->addWidget(btn_undo);
    // Disabled like the other launchers until connected; it is listed in the same tool_buttons_.
    row->addWidget(launcher(Tool::auto_delete_invalid, QStringLiteral("btn_auto_delete_invalid"),
                            QStringLiteral("🔴 XÓA FILE KHÔNG CHUẨN..."), palette::DEEP_RED, 10, tool_buttons_));
    return row;
}

// Restored with the box's signals blocked, so restoring starts no scan.
void RenameTab::restore_option(QCheckBox *box, const QString &key)
{
    {
        const QSignalBlocker block(box);
        // With nothing saved under key, the box starts unchecked.
        box->setChecked(stores_.prefs_manager.get(key, false).toBool());
    }
    // Each later toggle saves the choice under the same key and then rescans.
    connect(box, &QCheckBox::toggled, this, [this, key](bool on) {
        stores_.prefs_manager.set(key, on);
        update_preview();
    });
}

void RenameTab::show_summary(int total, int matched, int others)
{
    // For example, 12 files of which 9 matched give "Tổng số: 12 file | Đã khớp: 9 | Chưa có quy
    // tắc: 3".
    lbl_summary->setText(
        QStringLiteral("Tổng số: %1 file | Đã khớp: %2 | Chưa có quy tắc: %3").arg(total).arg(matched).arg(others));
}

void RenameTab::browse_folder()
{
    const QString chosen = prompts::existing_directory(this, QStringLiteral("Chọn thư mục chứa file PDF"), {});
    // An empty result leaves the folder field and the table as they were.
    if (chosen.isEmpty())
        return;
    txt_folder->setText(chosen);
    update_preview();
}

void RenameTab::rescan_existing_folder()
{
    const QString path = chosen_folder();
    // Unlike update_preview, a missing or empty folder leaves the table untouched rather than
    // clearing it.
    if (!path.isEmpty() && QFileInfo::exists(path))
        update_preview();
}

void RenameTab::update_preview()
{
    if (batch_->is_running())
        return;   // the batch rescans when it ends
    const QString path = chosen_folder();
    if (path.isEmpty() || !QFileInfo::exists(path)) {
        // A scan still running would fill the table again later.
        scan_->stop_scan();
        // Ends the running progress display along with the stopped scan before the table is
        // emptied.
        progress_->end_run();
        current_preview_items.clear();
        table_preview->setRowCount(0);
        return;
    }
    // The engine gets the rules manager's current rules before the scan starts, since start_scan
    // hands the worker a copy of them as they are then.
    stores_.renamer_engine.set_rules(stores_.rules_manager.get_rules());
    // The previous scan is forgotten here, so its list is ignored when its thread ends and never
    // reaches the table.
    scan_->stop_scan();
    WorkProgress::Look look;
    look.dialog_title = QStringLiteral("🔍 PHÂN TÍCH VÀ ĐỔI TÊN HÀNG LOẠT");
    look.dialog_label = QStringLiteral("⏳ Đang phân tích danh sách tệp tin trong thư mục...");
    look.dialog_maximum = 100;
    look.minimum_duration_ms = 200;
    look.step_label = [](int current, int maximum, const QString &message) {
        return QStringLiteral("⏳ Đang phân tích (%1/%2):\n").arg(current).arg(maximum) + message;
    };
    look.log_every = kScanLogEvery;
    look.log_prefix = QStringLiteral("🔍 ");
    // Cancelling this run goes through _cancel_scan_worker, which stops the scan and logs it.
    progress_->begin_run(look, [this] { _cancel_scan_worker(); });
    progress_->run_dialog()->setObjectName(QStringLiteral("scan_progress_dialog"));
    // For example, ".pdf, .PDF,," gives [".pdf", ".PDF"]: each piece is trimmed and blank pieces
    // are dropped.
    QStringList extensions;
    for (const QString &piece : txt_extensions->text().split(u','))
        if (!piece.trimmed().isEmpty())
            extensions << piece.trimmed();
    // start_scan calls the changed handler, which disables execute and undo until the scan ends.
    scan_->start_scan(path, extensions, chk_always_suffix->isChecked(), chk_recursive->isChecked());
}

void RenameTab::on_scan_finished(std::vector<PreviewItem> found)
{
    progress_->end_run();
    progress_->fill_bar();
    // matched counts ready items plus those already named so; others is every other status.
    const PreviewTable::Counts counts = preview_table_->refill(std::move(found));
    show_summary(counts.total, counts.matched, counts.others);
    progress_->append_log(QStringLiteral("✅ Hoàn tất phân tích %1 file.").arg(counts.total));

    // Names a cut-off batch leaves: the older temporary names and the swap names.
    const auto stuck = std::count_if(current_preview_items.begin(), current_preview_items.end(), [](const PreviewItem &item) {
        // A name matches when it contains "__temp_rename_" anywhere or when is_swap_name accepts
        // it.
        return item.original_name.contains(QStringLiteral("__temp_rename_")) || is_swap_name(item.original_name);
    });
    if (stuck > 0) {
        progress_->append_log(
            QStringLiteral("⚠️ CẢNH BÁO: Phát hiện %1 tệp tên tạm (__temp_rename...) bị kẹt trong thư mục này "
                           "do sự cố trước đó!")
                .arg(stuck));
        progress_->append_log(QStringLiteral("👉 Bấm chuột phải vào bảng hoặc vào mục '📜 Nhật Ký && Thống Kê' để "
                                             "mở '🚑 Cứu Hộ / Khôi Phục File Tên Tạm'."));
    }
    // The scan's worker pointer is already cleared, so execute and undo become available again.
    update_worker_actions();
}

void RenameTab::_cancel_scan_worker()
{
    // Nothing is logged when no scan was running; stop_scan has already updated the buttons
    // through the changed handler.
    if (!scan_->stop_scan())
        return;
    progress_->end_run();
    progress_->append_log(QStringLiteral("⚠️ Đã hủy đợt phân tích danh sách tệp tin."));
}

void RenameTab::clear_folder_selection()
{
    // Stopped first, so a late list cannot refill the table once it has been cleared.
    scan_->stop_scan();
    progress_->end_run();
    txt_folder->clear();
    current_preview_items.clear();
    table_preview->setRowCount(0);
    // Beyond what update_preview clears, this also resets the PDF pane, the summary and the bar.
    lbl_pdf_preview->set_preview_pixmap();
    lbl_pdf_info->setText(kNoFileChosen);
    lbl_summary->setText(kEmptySummary);
    progress_->append_log(QStringLiteral("🧹 Đã làm sạch danh sách làm việc."));
    progress_->set_bar(0);
}

void RenameTab::update_worker_actions()
{
    const bool renaming = batch_->is_running();
    const bool busy = renaming || scan_->running();
    btn_execute->setEnabled(!busy);
    btn_undo->setEnabled(!busy);
    // A scan alone leaves the folder and options editable, so changing them restarts the scan.
    grp_source->setEnabled(!renaming);
    // The batch works on the listed files: nothing may turn or move them meanwhile.
    table_actions_->set_files_locked(renaming);
    // Rotation is blocked only while renaming; a scan leaves these buttons enabled.
    for (QPushButton *button : {btn_rotate_left, btn_rotate_180, btn_rotate_right})
        button->setEnabled(!renaming);
}
