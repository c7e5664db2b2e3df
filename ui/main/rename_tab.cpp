// The rename tab: its widgets, the background preview scan and the editing of proposed names.

#include "ui/services/prompts.h"
#include "ui/main/main_window.h"
#include "ui/main/scan_worker.h"
#include "ui/main/tab_helpers.h"
#include "widgets/scaled_image_label.h"
#include "widgets/widget_style.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QProgressDialog>
#include <QPushButton>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QSplitter>
#include <QTableWidget>
#include <QTextEdit>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>

namespace {

enum Column { COL_STT, COL_ORIGINAL, COL_CODE, COL_RULE, COL_NEW, COL_STATUS, COLUMN_COUNT };

constexpr int kScanWaitMs = 3000;
constexpr int kRowsPerEventPass = 200;
constexpr int kScanLogEvery = 15;
constexpr int kBarFrameMs = 16;
constexpr int kLogFlushMs = 50;

const QString kEmptySummary = QStringLiteral("Tổng số: 0 file | Đã khớp: 0 | Chưa có quy tắc: 0");
const QString kPreviewPlaceholder = QStringLiteral("Vui lòng chọn 1 file .pdf\ntrong danh sách để xem trước");
const QString kNoFileChosen = QStringLiteral("Chưa chọn file");
constexpr ButtonShape kButtonShape{5, 10, 6};
constexpr double kDefaultButtonPt = 9.5;

QString table_status_text(PreviewStatus status)
{
    switch (status) {
    case PreviewStatus::SAME_NAME: return QStringLiteral("Đã đúng tên");
    case PreviewStatus::READY: return QStringLiteral("Cần đổi tên");
    case PreviewStatus::UNREADABLE_NAME: return status_text_for(status);
    default: return QStringLiteral("Không khớp");
    }
}

QTableWidgetItem *preview_cell(const QString &text, bool centred = false, const char *colour = nullptr,
                               bool editable = false)
{
    auto *cell = new QTableWidgetItem(text);
    if (centred)
        cell->setTextAlignment(Qt::AlignCenter);
    if (colour)
        cell->setForeground(QColor(QLatin1String(colour)));
    if (!editable)
        cell->setFlags(cell->flags() & ~Qt::ItemIsEditable);
    return cell;
}

// Columns sized to their contents measure rows on every cell change; while a
// table is filled they keep their width and measure once at the end.
class ContentSizingPaused {
public:
    explicit ContentSizingPaused(QHeaderView *header) : header_(header)
    {
        for (int i = 0; i < header_->count(); ++i)
            if (header_->sectionResizeMode(i) == QHeaderView::ResizeToContents) {
                paused_.push_back(i);
                header_->setSectionResizeMode(i, QHeaderView::Interactive);
            }
    }
    ~ContentSizingPaused()
    {
        for (const int i : paused_)
            header_->setSectionResizeMode(i, QHeaderView::ResizeToContents);
    }
    ContentSizingPaused(const ContentSizingPaused &) = delete;
    ContentSizingPaused &operator=(const ContentSizingPaused &) = delete;

private:
    QHeaderView *header_;
    std::vector<int> paused_;
};

QString shown_new_name(const PreviewItem &item)
{
    return item.display_new.isEmpty() ? item.new_name : item.display_new;
}

// What follows the last slash or backslash.
QString last_path_component(const QString &text)
{
    const qsizetype cut = std::max(text.lastIndexOf(u'/'), text.lastIndexOf(u'\\'));
    return text.mid(cut + 1);
}

// A tool launcher shown in the tab; its action belongs to the file-table actions.
QPushButton *launcher(const QString &name, const QString &text, const ButtonColours &colours, double point_size)
{
    QPushButton *button = make_button(text, colours, point_size, kButtonShape);
    name_widget(button, name, false);
    button->setEnabled(false);
    return button;
}

QHBoxLayout *build_folder_row(MainWindow &w)
{
    auto *row = new QHBoxLayout;
    row->addWidget(new QLabel(QStringLiteral("Thư mục chứa file:")));
    w.txt_folder = new QLineEdit;
    name_widget(w.txt_folder, QStringLiteral("txt_folder"));
    w.txt_folder->setPlaceholderText(QStringLiteral("Chọn hoặc dán đường dẫn thư mục chứa các file .pdf..."));
    row->addWidget(w.txt_folder, 1);
    w.btn_browse = make_button(QStringLiteral("Chọn Thư Mục..."), palette::BLUE, 9, kButtonShape);
    name_widget(w.btn_browse, QStringLiteral("btn_browse"), false);
    row->addWidget(w.btn_browse);
    w.btn_clear_folder = make_button(QStringLiteral("✖ Clear"), palette::RED, 9.5, kButtonShape);
    name_widget(w.btn_clear_folder, QStringLiteral("btn_clear_folder"), false);
    w.btn_clear_folder->setToolTip(QStringLiteral("Xóa đường dẫn thư mục đã chọn"));
    row->addWidget(w.btn_clear_folder);
    return row;
}

QHBoxLayout *build_options_row(MainWindow &w)
{
    auto *row = new QHBoxLayout;
    row->addWidget(new QLabel(QStringLiteral("Định dạng file:")));
    w.txt_extensions = new QLineEdit(QStringLiteral(".pdf"));
    name_widget(w.txt_extensions, QStringLiteral("txt_extensions"));
    w.txt_extensions->setFixedWidth(55);
    row->addWidget(w.txt_extensions);
    w.chk_recursive = new QCheckBox(QStringLiteral("Quét tất cả thư mục con bên trong (Recursive Scan)"));
    name_widget(w.chk_recursive, QStringLiteral("chk_recursive"), false);
    row->addWidget(w.chk_recursive);
    w.chk_always_suffix = new QCheckBox(QStringLiteral("Luôn thêm hậu tố .1 (khi chỉ có 1 file)"));
    name_widget(w.chk_always_suffix, QStringLiteral("chk_always_suffix"), false);
    row->addWidget(w.chk_always_suffix);
    row->addStretch();
    w.btn_activity_log = launcher(QStringLiteral("btn_activity_log"), QStringLiteral("📜 Nhật Ký && Thống Kê"),
                                  palette::AMBER, kDefaultButtonPt);
    row->addWidget(w.btn_activity_log);
    w.btn_refresh = make_button(QStringLiteral("🔄 Làm Mới Preview"), palette::BLUE, kDefaultButtonPt, kButtonShape);
    name_widget(w.btn_refresh, QStringLiteral("btn_refresh"), false);
    row->addWidget(w.btn_refresh);
    return row;
}

QHBoxLayout *build_tool_row(MainWindow &w)
{
    auto *row = new QHBoxLayout;
    const struct {
        QPushButton *MainWindow::*field;
        const char *name;
        QString text;
        ButtonColours colours;
    } tools[] = {
        {&MainWindow::btn_audit_overview, "btn_audit_overview", QStringLiteral("📊 Kiểm Tra Tổng Quan"), palette::INDIGO},
        {&MainWindow::btn_a3_merge, "btn_a3_merge", QStringLiteral("📰 Ghép Hồ Sơ A3"), palette::GREEN},
        {&MainWindow::btn_booklet, "btn_booklet", QStringLiteral("✂ Cắt && Ghép Sổ Lý Lịch"), palette::VIOLET},
        {&MainWindow::btn_pdf_mgr, "btn_pdf_mgr", QStringLiteral("📄 Quản Lý Trang PDF"), palette::CYAN},
        {&MainWindow::btn_compress_pdf, "btn_compress_pdf", QStringLiteral("⚡ Giảm Dung Lượng PDF"), palette::AMBER},
        {&MainWindow::btn_img_to_pdf, "btn_img_to_pdf", QStringLiteral("📷 Ảnh <-> PDF"), palette::BLUE},
        {&MainWindow::btn_passport_photo, "btn_passport_photo", QStringLiteral("📸 Cắt Ảnh Thẻ 3x4"), palette::EMERALD},
        {&MainWindow::btn_trash, "btn_trash", QStringLiteral("🗑️ Thùng Rác"), palette::SLATE},
    };
    for (const auto &tool : tools) {
        w.*tool.field = launcher(QLatin1String(tool.name), tool.text, tool.colours, 9);
        row->addWidget(w.*tool.field);
    }
    row->addStretch();
    return row;
}

QGroupBox *build_source_group(MainWindow &w)
{
    w.grp_source = new QGroupBox(QStringLiteral("Cấu hình && Thư mục nguồn"));
    w.grp_source->setObjectName(QStringLiteral("grp_source"));
    auto *rows = new QVBoxLayout(w.grp_source);
    rows->addLayout(build_folder_row(w));
    rows->addLayout(build_options_row(w));
    rows->addLayout(build_tool_row(w));
    return w.grp_source;
}

void setup_preview_table(QTableWidget *table)
{
    name_widget(table, QStringLiteral("table_preview"));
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

QGroupBox *build_pdf_preview_group(MainWindow &w)
{
    auto *group = new QGroupBox(QStringLiteral("Xem Trước Trang Đầu PDF"));
    auto *column = new QVBoxLayout(group);
    w.lbl_pdf_preview = new ScaledImageLabel(kPreviewPlaceholder);
    w.lbl_pdf_preview->setObjectName(QStringLiteral("lbl_pdf_preview"));
    w.lbl_pdf_preview->setStyleSheet(QStringLiteral("ScaledImageLabel { background-color: white; border: 1px dashed "
                                                    "#CBD5E1; border-radius: 4px; color: #64748B; font-size: 9pt; }"));
    column->addWidget(w.lbl_pdf_preview, 1);

    w.lbl_pdf_info = new QLabel(kNoFileChosen);
    w.lbl_pdf_info->setObjectName(QStringLiteral("lbl_pdf_info"));
    w.lbl_pdf_info->setAlignment(Qt::AlignCenter);
    w.lbl_pdf_info->setWordWrap(true);
    w.lbl_pdf_info->setStyleSheet(QStringLiteral("color: #334155; font-size: 8.5pt; font-weight: 600;"));
    column->addWidget(w.lbl_pdf_info);

    auto *rotations = new QHBoxLayout;
    w.btn_rotate_left = launcher(QStringLiteral("btn_rotate_left"), QStringLiteral("↶ Xoay trái"), palette::BLUE, 9);
    w.btn_rotate_180 = launcher(QStringLiteral("btn_rotate_180"), QStringLiteral("🔄 Xoay 180°"), palette::BLUE, 9);
    w.btn_rotate_right = launcher(QStringLiteral("btn_rotate_right"), QStringLiteral("↷ Xoay phải"), palette::BLUE, 9);
    rotations->addWidget(w.btn_rotate_left);
    rotations->addWidget(w.btn_rotate_180);
    rotations->addWidget(w.btn_rotate_right);
    column->addLayout(rotations);
    w.btn_open_pdf = launcher(QStringLiteral("btn_open_pdf"), QStringLiteral("📂 Mở Tệp PDF Này"), palette::BLUE, 9.5);
    column->addWidget(w.btn_open_pdf);
    return group;
}

QSplitter *build_preview_splitter(MainWindow &w)
{
    auto *splitter = new QSplitter(Qt::Horizontal);
    splitter->setChildrenCollapsible(false);
    auto *list_group = new QGroupBox(QStringLiteral("Danh sách xem trước kết quả Đổi tên (Live Preview)"));
    auto *list_layout = new QVBoxLayout(list_group);
    w.table_preview = new QTableWidget;
    setup_preview_table(w.table_preview);
    list_layout->addWidget(w.table_preview);
    splitter->addWidget(list_group);
    splitter->addWidget(build_pdf_preview_group(w));
    splitter->setStretchFactor(0, 77);
    splitter->setStretchFactor(1, 23);
    return splitter;
}

QHBoxLayout *build_bottom_row(MainWindow &w)
{
    auto *row = new QHBoxLayout;
    w.lbl_summary = new QLabel(kEmptySummary);
    w.lbl_summary->setObjectName(QStringLiteral("lbl_summary"));
    w.lbl_summary->setStyleSheet(QStringLiteral("color: #2563EB; ") + font_css(9.5, true));
    row->addWidget(w.lbl_summary);
    row->addStretch();
    w.btn_execute = make_button(QStringLiteral("🚀 BẮT ĐẦU ĐỔI TÊN HÀNG LOẠT"), palette::GREEN, 10, kButtonShape);
    name_widget(w.btn_execute, QStringLiteral("btn_execute"), false);
    w.btn_undo = make_button(QStringLiteral("↩️ HOÀN TÁC (UNDO)"), palette::AMBER, 10, kButtonShape);
    name_widget(w.btn_undo, QStringLiteral("btn_undo"), false);
    w.btn_auto_delete_invalid = launcher(QStringLiteral("btn_auto_delete_invalid"),
                                         QStringLiteral("🔴 XÓA FILE KHÔNG CHUẨN..."), palette::DEEP_RED, 10);
    row->addWidget(w.btn_execute);
    row->addWidget(w.btn_undo);
    row->addWidget(w.btn_auto_delete_invalid);
    return row;
}

}  // namespace

void MainWindow::setup_renamer_tab()
{
    auto *layout = new QVBoxLayout(tab_renamer);
    layout->addWidget(build_source_group(*this));
    layout->addWidget(build_preview_splitter(*this), 1);
    layout->addLayout(build_bottom_row(*this));

    progress_bar = new QProgressBar;
    progress_bar->setObjectName(QStringLiteral("progress_bar"));
    progress_bar->setFixedHeight(10);
    progress_bar->setTextVisible(false);
    progress_bar->setValue(0);
    layout->addWidget(progress_bar);

    txt_log = new QTextEdit;
    name_widget(txt_log, QStringLiteral("txt_log"));
    txt_log->setReadOnly(true);
    txt_log->setFixedHeight(65);
    txt_log->setPlaceholderText(QStringLiteral("Nhật ký thao tác sẽ hiển thị ở đây..."));
    layout->addWidget(txt_log);
    log_flush_timer_ = new QTimer(this);
    log_flush_timer_->setSingleShot(true);
    log_flush_timer_->setInterval(kLogFlushMs);
    connect(log_flush_timer_, &QTimer::timeout, this, &MainWindow::flush_log);

    connect(btn_browse, &QPushButton::clicked, this, &MainWindow::browse_folder);
    connect(btn_clear_folder, &QPushButton::clicked, this, &MainWindow::clear_folder_selection);
    connect(btn_refresh, &QPushButton::clicked, this, &MainWindow::update_preview);
    connect(btn_execute, &QPushButton::clicked, this, &MainWindow::execute_rename);
    connect(btn_undo, &QPushButton::clicked, this, &MainWindow::undo_rename);
    connect(table_preview, &QTableWidget::itemChanged, this, &MainWindow::on_table_item_changed);

    restore_option(chk_recursive, QStringLiteral("chk_recursive"));
    restore_option(chk_always_suffix, QStringLiteral("chk_always_suffix"));
}

// Restored with the box's signals blocked, so restoring starts no scan.
void MainWindow::restore_option(QCheckBox *box, const QString &key)
{
    {
        const QSignalBlocker block(box);
        box->setChecked(prefs_manager->get(key, false).toBool());
    }
    connect(box, &QCheckBox::toggled, this, [this, key](bool on) {
        prefs_manager->set(key, on);
        update_preview();
    });
}

void MainWindow::append_log(const QString &line)
{
    flush_log();
    append_log_lines(txt_log, {line});
}

// Each edit of the pane lays out and shapes its text again; many progress lines
// in a row go in together, soon after.
void MainWindow::queue_log(const QString &line)
{
    pending_log_ << line;
    if (!log_flush_timer_->isActive())
        log_flush_timer_->start();
}

void MainWindow::flush_log()
{
    log_flush_timer_->stop();
    append_log_lines(txt_log, pending_log_);
    pending_log_.clear();
}

void MainWindow::set_log(const QStringList &lines)
{
    log_flush_timer_->stop();
    pending_log_.clear();
    set_log_lines(txt_log, lines);
}

void MainWindow::show_summary(int total, int matched, int others)
{
    lbl_summary->setText(
        QStringLiteral("Tổng số: %1 file | Đã khớp: %2 | Chưa có quy tắc: %3").arg(total).arg(matched).arg(others));
}

void MainWindow::browse_folder()
{
    const QString folder = prompts::existing_directory(this, QStringLiteral("Chọn thư mục chứa file PDF"), {});
    if (folder.isEmpty())
        return;
    txt_folder->setText(folder);
    update_preview();
}

void MainWindow::update_preview()
{
    if (rename_worker)
        return;   // the batch rescans when it ends
    const QString folder = txt_folder->text().trimmed();
    if (folder.isEmpty() || !QFileInfo::exists(folder)) {
        // A scan still running would fill the table again later.
        stop_scan_worker();
        dismiss_progress_dialog(scan_progress_dialog);
        current_preview_items.clear();
        table_preview->setRowCount(0);
        return;
    }
    renamer_engine->set_rules(rules_manager->get_rules());
    stop_scan_worker();
    dismiss_progress_dialog(scan_progress_dialog);
    scan_progress_dialog = make_progress_dialog(this, QStringLiteral("🔍 PHÂN TÍCH VÀ ĐỔI TÊN HÀNG LOẠT"),
                                                QStringLiteral("⏳ Đang phân tích danh sách tệp tin trong thư mục..."),
                                                100, 200);
    connect(scan_progress_dialog, &QProgressDialog::canceled, this, &MainWindow::_cancel_scan_worker);
    start_scan(folder);
}

void MainWindow::start_scan(const QString &folder)
{
    QStringList extensions;
    for (const QString &piece : txt_extensions->text().split(u','))
        if (!piece.trimmed().isEmpty())
            extensions << piece.trimmed();

    auto *worker = new ScanWorker(*renamer_engine, folder, extensions, chk_always_suffix->isChecked(),
                                  chk_recursive->isChecked(), this);
    scan_worker = worker;
    const QPointer<ScanWorker> guard(worker);
    worker->on_progress(this, [this, guard](int current, int total, const QString &message) {
        if (guard && guard == scan_worker)
            on_scan_progress(current, total, message);
    });
    connect(worker, &ScanWorker::finished_signal, this, [this, guard](const PreviewItemList &items) {
        if (guard && guard == scan_worker)
            on_scan_finished(items);
    });
    connect(worker, &QThread::finished, this, [this, worker] { on_scan_thread_ended(worker); });
    connect(worker, &QThread::finished, worker, &QObject::deleteLater);
    update_worker_actions();
    worker->start();
}

bool MainWindow::stop_scan_worker()
{
    ScanWorker *worker = scan_worker;
    if (!worker)
        return false;
    scan_worker = nullptr;
    worker->request_cancel();
    // Past the bound it ends by itself: it has its own rules and nothing reads its result.
    worker->wait(kScanWaitMs);
    update_worker_actions();
    return true;
}

void MainWindow::on_scan_thread_ended(ScanWorker *worker)
{
    if (worker != scan_worker)
        return;
    // Ended without a result (its error went to the exception hook): the table stays.
    scan_worker = nullptr;
    dismiss_progress_dialog(scan_progress_dialog);
    flush_log();
    update_worker_actions();
}

void MainWindow::show_worker_progress(QProgressDialog *dialog, int current, int total, const QString &dialog_label,
                                      const QString &log_line)
{
    const int maximum = std::max(1, total);
    // The bar repaints itself at once on every step; it follows at a frame rate.
    if (!progress_bar_clock_.isValid() || progress_bar_clock_.elapsed() >= kBarFrameMs) {
        progress_bar->setMaximum(maximum);
        progress_bar->setValue(current);
        progress_bar_clock_.start();
    }
    if (dialog && dialog->isVisible()) {
        dialog->setMaximum(maximum);
        dialog->setLabelText(dialog_label);
        dialog->setValue(current);
    }
    if (!log_line.isEmpty())
        queue_log(log_line);
    if (progress_depth_ == 0) {
        ++progress_depth_;
        QCoreApplication::processEvents();
        --progress_depth_;
    }
}

void MainWindow::on_scan_progress(int current, int total, const QString &message)
{
    const QString log_line =
        current % kScanLogEvery == 0 || current == total ? QStringLiteral("🔍 ") + message : QString();
    const QString label =
        QStringLiteral("⏳ Đang phân tích (%1/%2):\n").arg(current).arg(std::max(1, total)) + message;
    show_worker_progress(scan_progress_dialog, current, total, label, log_line);
}

void MainWindow::fill_preview_row(int row, const PreviewItem &item)
{
    const bool ready = item.status == PreviewStatus::READY;
    table_preview->setItem(row, COL_STT, preview_cell(QString::number(row + 1), true));
    table_preview->setItem(
        row, COL_ORIGINAL, preview_cell(item.display_orig.isEmpty() ? item.original_name : item.display_orig));
    table_preview->setItem(row, COL_CODE, preview_cell(item.code, true, "#D97706"));
    table_preview->setItem(row, COL_RULE, preview_cell(item.rule_template));
    const bool editable = item.status != PreviewStatus::UNREADABLE_NAME;   // no name would reach the file
    table_preview->setItem(row, COL_NEW,
                           preview_cell(shown_new_name(item), false, ready ? "#16A34A" : nullptr, editable));
    table_preview->setItem(row, COL_STATUS, preview_cell(table_status_text(item.status), true));
}

void MainWindow::on_scan_finished(const std::vector<PreviewItem> &items)
{
    if (ScanWorker *worker = scan_worker) {
        worker->wait();   // it has sent its result; only its return is left
        scan_worker = nullptr;
    }
    dismiss_progress_dialog(scan_progress_dialog);
    current_preview_items = items;
    progress_bar->setValue(progress_bar->maximum());

    int ready = 0, same = 0, others = 0;
    {
        const QSignalBlocker block(table_preview);
        const ContentSizingPaused sizing(table_preview->horizontalHeader());
        table_preview->setUpdatesEnabled(false);
        table_preview->clearContents();
        table_preview->setRowCount(static_cast<int>(items.size()));
        for (int row = 0; row < static_cast<int>(items.size()); ++row) {
            const PreviewItem &item = items[static_cast<size_t>(row)];
            fill_preview_row(row, item);
            if (item.status == PreviewStatus::READY)
                ++ready;
            else if (item.status == PreviewStatus::SAME_NAME)
                ++same;
            else
                ++others;
            if (row > 0 && row % kRowsPerEventPass == 0)
                QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
        }
        table_preview->setUpdatesEnabled(true);
    }
    const int total = static_cast<int>(items.size());
    show_summary(total, same + ready, others);
    append_log(QStringLiteral("✅ Hoàn tất phân tích %1 file.").arg(total));

    const auto stuck = std::count_if(items.begin(), items.end(), [](const PreviewItem &item) {
        return item.original_name.contains(QStringLiteral("__temp_rename_"));
    });
    if (stuck > 0) {
        append_log(QStringLiteral("⚠️ CẢNH BÁO: Phát hiện %1 tệp tên tạm (__temp_rename...) bị kẹt trong thư mục này "
                                  "do sự cố trước đó!")
                       .arg(stuck));
        append_log(QStringLiteral("👉 Bấm chuột phải vào bảng hoặc vào mục '📜 Nhật Ký && Thống Kê' để mở "
                                  "'🚑 Cứu Hộ / Khôi Phục File Tên Tạm'."));
    }
    update_worker_actions();
}

void MainWindow::_cancel_scan_worker()
{
    if (!stop_scan_worker())
        return;
    dismiss_progress_dialog(scan_progress_dialog);
    append_log(QStringLiteral("⚠️ Đã hủy đợt phân tích danh sách tệp tin."));
}

void MainWindow::clear_folder_selection()
{
    stop_scan_worker();
    dismiss_progress_dialog(scan_progress_dialog);
    txt_folder->clear();
    current_preview_items.clear();
    table_preview->setRowCount(0);
    lbl_pdf_preview->set_preview_pixmap();
    lbl_pdf_info->setText(kNoFileChosen);
    lbl_summary->setText(kEmptySummary);
    append_log(QStringLiteral("🧹 Đã làm sạch danh sách làm việc."));
    progress_bar->setValue(0);
}

void MainWindow::on_table_item_changed(QTableWidgetItem *cell)
{
    if (!cell || cell->column() != COL_NEW)
        return;
    const int row = cell->row();
    if (row < 0 || row >= static_cast<int>(current_preview_items.size()))
        return;
    PreviewItem &item = current_preview_items[static_cast<size_t>(row)];
    const QString text = cell->text().trimmed();
    const QString name = last_path_component(text);
    if (text.isEmpty() || !is_safe_file_name(name) || item.status == PreviewStatus::UNREADABLE_NAME) {
        // Nothing changes; the cell shows the proposal again.
        const QSignalBlocker block(table_preview);
        cell->setText(shown_new_name(item));
        return;
    }
    item.new_name = name;
    item.new_path = QFileInfo(item.original_path).dir().filePath(name);
    item.display_new = item.rel_dir.isEmpty() ? name : item.rel_dir + u'/' + name;
    item.status = name == item.original_name ? PreviewStatus::SAME_NAME : PreviewStatus::READY;
    item.status_text = table_status_text(item.status);
    if (QTableWidgetItem *status = table_preview->item(row, COL_STATUS)) {
        const QSignalBlocker block(table_preview);
        status->setText(item.status_text);
    }
}
