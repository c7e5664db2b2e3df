#include "ui/main/rename_tab.h"

#include "engine/preview_edit.h"
#include "engine/ruleset_manager.h"
#include "services/user_prefs_activity.h"
#include "ui/main/batch_rename.h"
#include "ui/main/file_table_actions.h"
#include "ui/main/scan_worker.h"
#include "ui/main/work_progress.h"
#include "ui/services/prompts.h"
#include "widgets/elided_header_view.h"
#include "widgets/flow_layout.h"
#include "widgets/scaled_image_label.h"
#include "widgets/widget_style.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QFileInfo>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QProgressDialog>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QSplitter>
#include <QTableWidget>
#include <QPlainTextEdit>
#include <QVBoxLayout>

#include <algorithm>

namespace {

enum Column { COL_STT, COL_ORIGINAL, COL_CODE, COL_RULE, COL_NEW, COL_STATUS, COLUMN_COUNT };

constexpr int kScanWaitMs = 3000;
constexpr int kRowsPerEventPass = 200;
constexpr int kScanLogEvery = 15;
constexpr int kMinTableHeight = 210;   // the header and about five rows
constexpr int kHeaderPadding = 8;     // the style sheet's header labels: 9.5 pt bold, 8 px padding

const QString kEmptySummary = QStringLiteral("Tổng số: 0 file | Đã khớp: 0 | Chưa có quy tắc: 0");
const QString kPreviewPlaceholder = QStringLiteral("Vui lòng chọn 1 file .pdf\ntrong danh sách để xem trước");
const QString kNoFileChosen = QStringLiteral("Chưa chọn file");
constexpr ButtonShape kButtonShape{5, 10, 6};
constexpr double kDefaultButtonPt = 9.5;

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

QPushButton *named_button(const QString &name, const QString &text, const ButtonColours &colours, double point_size)
{
    QPushButton *button = make_button(text, colours, point_size, kButtonShape);
    name_widget(button, name, false);
    return button;
}

// A button whose action is a file-table action or a tool launcher: disabled until that is bound.
QPushButton *launcher(const QString &name, const QString &text, const ButtonColours &colours, double point_size)
{
    QPushButton *button = named_button(name, text, colours, point_size);
    button->setEnabled(false);
    return button;
}

QCheckBox *option_box(const QString &name, const QString &text)
{
    auto *box = new QCheckBox(text);
    name_widget(box, name, false);
    return box;
}

QLayout *build_tool_row()
{
    auto *row = new FlowLayout;
    const struct {
        const char *name;
        QString text;
        ButtonColours colours;
    } tools[] = {
        {"btn_audit_overview", QStringLiteral("📊 Kiểm Tra Tổng Quan"), palette::INDIGO},
        {"btn_a3_merge", QStringLiteral("📰 Ghép Hồ Sơ A3"), palette::GREEN},
        {"btn_booklet", QStringLiteral("✂ Cắt && Ghép Sổ Lý Lịch"), palette::VIOLET},
        {"btn_pdf_mgr", QStringLiteral("📄 Quản Lý Trang PDF"), palette::CYAN},
        {"btn_compress_pdf", QStringLiteral("⚡ Giảm Dung Lượng PDF"), palette::AMBER},
        {"btn_img_to_pdf", QStringLiteral("📷 Ảnh <-> PDF"), palette::BLUE},
        {"btn_passport_photo", QStringLiteral("📸 Cắt Ảnh Thẻ 3x4"), palette::EMERALD},
        {"btn_trash", QStringLiteral("🗑️ Thùng Rác"), palette::SLATE},
    };
    for (const auto &tool : tools)
        row->addWidget(launcher(QLatin1String(tool.name), tool.text, tool.colours, 9));
    return row;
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
    // A long name keeps both ends in view: its folder and its file.
    // Rows are one line: a wrapped name would be cut after its first line instead.
    table->setTextElideMode(Qt::ElideMiddle);
    table->setWordWrap(false);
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

RenameTab::RenameTab(const ShellStores &stores, QWidget *parent) : QWidget(parent), stores_(stores)
{
    build();
    progress_ = new WorkProgress(progress_bar, txt_log, this);
    batch_ = new BatchRename(stores_, *progress_, this, [this] { return folder(); });
    table_actions_ = new FileTableActions({table_preview, lbl_pdf_preview, lbl_pdf_info}, current_preview_items,
                                          stores_.trash_manager,
                                          {[this] { update_preview(); }, [this] { return folder(); }}, this);
    connect(btn_rotate_left, &QPushButton::clicked, table_actions_, [this] { table_actions_->quick_rotate_selected(kTurnLeft); });
    connect(btn_rotate_180, &QPushButton::clicked, table_actions_, [this] { table_actions_->quick_rotate_selected(kTurnOver); });
    connect(btn_rotate_right, &QPushButton::clicked, table_actions_, [this] { table_actions_->quick_rotate_selected(kTurnRight); });
    connect(btn_open_pdf, &QPushButton::clicked, table_actions_, &FileTableActions::open_current_selected_pdf);

    connect(btn_browse, &QPushButton::clicked, this, &RenameTab::browse_folder);
    connect(btn_clear_folder, &QPushButton::clicked, this, &RenameTab::clear_folder_selection);
    connect(btn_refresh, &QPushButton::clicked, this, &RenameTab::update_preview);
    connect(btn_execute, &QPushButton::clicked, this, [this] {
        if (!scan_worker)
            batch_->execute_rename(current_preview_items);
    });
    connect(btn_undo, &QPushButton::clicked, batch_, &BatchRename::undo_rename);
    connect(batch_, &BatchRename::running_changed, this, [this](bool running) {
        update_worker_actions();
        emit renaming_changed(running);
    });
    connect(batch_, &BatchRename::files_changed, this, &RenameTab::update_preview);
    connect(table_preview, &QTableWidget::itemChanged, this, &RenameTab::on_table_item_changed);

    restore_option(chk_recursive, QStringLiteral("chk_recursive"));
    restore_option(chk_always_suffix, QStringLiteral("chk_always_suffix"));
}

RenameTab::~RenameTab()
{
    // A running thread may not be destroyed, and the batch's uses the window's engine.
    for (RunWorker *worker : findChildren<RunWorker *>()) {
        worker->request_cancel();
        worker->wait();
    }
}

bool RenameTab::is_renaming() const { return batch_->is_running(); }

QString RenameTab::folder() const { return txt_folder->text().trimmed(); }

void RenameTab::build()
{
    // Below the size its rows and table need, the tab scrolls instead of squeezing them.
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto *scroll = new QScrollArea;
    scroll->setObjectName(QStringLiteral("rename_tab_scroll"));
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    outer->addWidget(scroll);
    auto *content = new QWidget;
    scroll->setWidget(content);

    auto *layout = new QVBoxLayout(content);
    layout->addWidget(build_source_group());
    layout->addWidget(build_preview_splitter(), 1);
    layout->addLayout(build_bottom_row());

    progress_bar = new QProgressBar;
    progress_bar->setObjectName(QStringLiteral("progress_bar"));
    progress_bar->setFixedHeight(10);
    progress_bar->setTextVisible(false);
    progress_bar->setValue(0);
    layout->addWidget(progress_bar);

    txt_log = new QPlainTextEdit;   // lays out only the lines in view, however long the log grows
    name_widget(txt_log, QStringLiteral("txt_log"));
    txt_log->setReadOnly(true);
    txt_log->setFixedHeight(65);
    txt_log->setPlaceholderText(QStringLiteral("Nhật ký thao tác sẽ hiển thị ở đây..."));
    layout->addWidget(txt_log);
}

QGroupBox *RenameTab::build_source_group()
{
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
    options_row->addWidget(launcher(QStringLiteral("btn_activity_log"), QStringLiteral("📜 Nhật Ký && Thống Kê"),
                                    palette::AMBER, kDefaultButtonPt));
    btn_refresh = named_button(QStringLiteral("btn_refresh"), QStringLiteral("🔄 Làm Mới Preview"), palette::BLUE,
                               kDefaultButtonPt);
    options_row->addWidget(btn_refresh);
    rows->addLayout(options_row);

    rows->addLayout(build_tool_row());
    return grp_source;
}

QWidget *RenameTab::build_pdf_preview_group()
{
    auto *group = new QGroupBox(QStringLiteral("Xem Trước Trang Đầu PDF"));
    auto *column = new QVBoxLayout(group);
    lbl_pdf_preview = new ScaledImageLabel(kPreviewPlaceholder);
    lbl_pdf_preview->setObjectName(QStringLiteral("lbl_pdf_preview"));
    lbl_pdf_preview->setStyleSheet(QStringLiteral("ScaledImageLabel { background-color: white; border: 1px dashed "
                                                  "#CBD5E1; border-radius: 4px; color: #64748B; font-size: 9pt; }"));
    column->addWidget(lbl_pdf_preview, 1);

    lbl_pdf_info = new QLabel(kNoFileChosen);
    lbl_pdf_info->setObjectName(QStringLiteral("lbl_pdf_info"));
    lbl_pdf_info->setAlignment(Qt::AlignCenter);
    lbl_pdf_info->setWordWrap(true);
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
    splitter->setChildrenCollapsible(false);
    auto *list_group = new QGroupBox(QStringLiteral("Danh sách xem trước kết quả Đổi tên (Live Preview)"));
    auto *list_layout = new QVBoxLayout(list_group);
    table_preview = new QTableWidget;
    setup_preview_table(table_preview);
    table_preview->setMinimumHeight(kMinTableHeight);
    list_layout->addWidget(table_preview);
    splitter->addWidget(list_group);
    splitter->addWidget(build_pdf_preview_group());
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
    row->addWidget(launcher(QStringLiteral("btn_auto_delete_invalid"), QStringLiteral("🔴 XÓA FILE KHÔNG CHUẨN..."),
                            palette::DEEP_RED, 10));
    return row;
}

// Restored with the box's signals blocked, so restoring starts no scan.
void RenameTab::restore_option(QCheckBox *box, const QString &key)
{
    {
        const QSignalBlocker block(box);
        box->setChecked(stores_.prefs_manager.get(key, false).toBool());
    }
    connect(box, &QCheckBox::toggled, this, [this, key](bool on) {
        stores_.prefs_manager.set(key, on);
        update_preview();
    });
}

void RenameTab::show_summary(int total, int matched, int others)
{
    lbl_summary->setText(
        QStringLiteral("Tổng số: %1 file | Đã khớp: %2 | Chưa có quy tắc: %3").arg(total).arg(matched).arg(others));
}

void RenameTab::browse_folder()
{
    const QString chosen = prompts::existing_directory(this, QStringLiteral("Chọn thư mục chứa file PDF"), {});
    if (chosen.isEmpty())
        return;
    txt_folder->setText(chosen);
    update_preview();
}

void RenameTab::rescan_existing_folder()
{
    const QString path = folder();
    if (!path.isEmpty() && QFileInfo::exists(path))
        update_preview();
}

void RenameTab::update_preview()
{
    if (batch_->is_running())
        return;   // the batch rescans when it ends
    const QString path = folder();
    if (path.isEmpty() || !QFileInfo::exists(path)) {
        // A scan still running would fill the table again later.
        stop_scan_worker();
        progress_->end();
        current_preview_items.clear();
        table_preview->setRowCount(0);
        return;
    }
    stores_.renamer_engine.set_rules(stores_.rules_manager.get_rules());
    stop_scan_worker();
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
    progress_->begin(look, [this] { _cancel_scan_worker(); });
    progress_->dialog()->setObjectName(QStringLiteral("scan_progress_dialog"));
    start_scan(path);
}

void RenameTab::start_scan(const QString &path)
{
    QStringList extensions;
    for (const QString &piece : txt_extensions->text().split(u','))
        if (!piece.trimmed().isEmpty())
            extensions << piece.trimmed();

    auto *worker = new ScanWorker(stores_.renamer_engine, path, extensions, chk_always_suffix->isChecked(),
                                  chk_recursive->isChecked(), this);
    scan_worker = worker;
    const QPointer<ScanWorker> guard(worker);
    worker->on_progress(this, [this, guard](int current, int total, const QString &message) {
        if (guard && guard == scan_worker)
            on_scan_progress(current, total, message);
    });
    connect(worker, &QThread::finished, this, [this, worker] { on_scan_thread_ended(worker); });
    connect(worker, &QThread::finished, worker, &QObject::deleteLater);
    update_worker_actions();
    worker->start();
}

bool RenameTab::stop_scan_worker()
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

void RenameTab::on_scan_thread_ended(ScanWorker *worker)
{
    if (worker != scan_worker)
        return;
    if (worker->has_result()) {
        on_scan_finished(worker->take_result());
        return;
    }
    // Ended without a result (its error went to the exception hook): the table stays.
    scan_worker = nullptr;
    progress_->end();
    update_worker_actions();
}

void RenameTab::on_scan_progress(int current, int total, const QString &message)
{
    progress_->step(current, total, message);
}

void RenameTab::fill_preview_row(int row, const PreviewItem &item)
{
    const bool ready = item.status == PreviewStatus::READY;
    const bool editable = item.status != PreviewStatus::UNREADABLE_NAME;   // no name would reach the file
    table_preview->setItem(row, COL_STT, preview_cell(QString::number(row + 1), {true}));
    table_preview->setItem(row, COL_ORIGINAL,
                           preview_cell(item.display_orig.isEmpty() ? item.original_name : item.display_orig,
                                        {false, nullptr, true}));
    table_preview->setItem(row, COL_CODE, preview_cell(item.code, {true, &code_colour()}));
    table_preview->setItem(row, COL_RULE, preview_cell(item.rule_template, {false, nullptr, true}));
    table_preview->setItem(row, COL_NEW,
                           preview_cell(shown_new_name(item), {false, ready ? &ready_colour() : nullptr, true}, editable));
    table_preview->setItem(row, COL_STATUS, preview_cell(preview_status_word(item.status), {true}));
}

void RenameTab::on_scan_finished(std::vector<PreviewItem> found)
{
    if (ScanWorker *worker = scan_worker) {
        worker->wait();   // it has handed over its result; only its return is left
        scan_worker = nullptr;
    }
    progress_->end();
    // Refilling the table drops its selection: the same files are selected again.
    const KeptSelection kept = kept_selection();
    current_preview_items = std::move(found);
    const int total = static_cast<int>(current_preview_items.size());
    progress_->fill_bar();

    int ready = 0, same = 0, others = 0;
    {
        const QSignalBlocker block(table_preview);
        const ContentSizingPaused sizing(table_preview->horizontalHeader());
        table_preview->setUpdatesEnabled(false);
        table_preview->clearContents();
        table_preview->setRowCount(total);
        // The model tells its view of every cell set; the view hears once, at the end.
        QAbstractItemModel *model = table_preview->model();
        const QSignalBlocker quiet_model(model);
        // The list is read afresh for every row: the event passes may run a new scan's start.
        for (int row = 0; row < total && row < static_cast<int>(current_preview_items.size()); ++row) {
            const PreviewItem &item = current_preview_items[static_cast<size_t>(row)];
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
        if (total > 0) {
            model->blockSignals(false);
            emit model->dataChanged(model->index(0, 0), model->index(model->rowCount() - 1, COLUMN_COUNT - 1));
        }
        table_preview->setUpdatesEnabled(true);
    }
    restore_selection(kept);
    show_summary(total, same + ready, others);
    progress_->append_log(QStringLiteral("✅ Hoàn tất phân tích %1 file.").arg(total));

    const auto stuck = std::count_if(current_preview_items.begin(), current_preview_items.end(), [](const PreviewItem &item) {
        return item.original_name.contains(QStringLiteral("__temp_rename_"));
    });
    if (stuck > 0) {
        progress_->append_log(
            QStringLiteral("⚠️ CẢNH BÁO: Phát hiện %1 tệp tên tạm (__temp_rename...) bị kẹt trong thư mục này "
                           "do sự cố trước đó!")
                .arg(stuck));
        progress_->append_log(QStringLiteral("👉 Bấm chuột phải vào bảng hoặc vào mục '📜 Nhật Ký && Thống Kê' để "
                                             "mở '🚑 Cứu Hộ / Khôi Phục File Tên Tạm'."));
    }
    update_worker_actions();
}

RenameTab::KeptSelection RenameTab::kept_selection() const
{
    KeptSelection kept;
    for (const int row : table_actions_->selected_rows())
        kept.paths.insert(current_preview_items[static_cast<size_t>(row)].original_path);
    const QModelIndex current = table_preview->currentIndex();
    if (current.isValid() && current.row() < static_cast<int>(current_preview_items.size())) {
        kept.current_path = current_preview_items[static_cast<size_t>(current.row())].original_path;
        kept.current_column = current.column();
    }
    return kept;
}

void RenameTab::restore_selection(const KeptSelection &kept)
{
    if (kept.paths.isEmpty() && kept.current_path.isEmpty())
        return;
    QAbstractItemModel *model = table_preview->model();
    QItemSelectionModel *selection_model = table_preview->selectionModel();
    QItemSelection selection;
    QModelIndex current;
    for (int row = 0; row < static_cast<int>(current_preview_items.size()); ++row) {
        const QString &path = current_preview_items[static_cast<size_t>(row)].original_path;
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
    table_preview->viewport()->update();
    table_actions_->update_pdf_preview_thumbnail();
}

void RenameTab::_cancel_scan_worker()
{
    if (!stop_scan_worker())
        return;
    progress_->end();
    progress_->append_log(QStringLiteral("⚠️ Đã hủy đợt phân tích danh sách tệp tin."));
}

void RenameTab::clear_folder_selection()
{
    stop_scan_worker();
    progress_->end();
    txt_folder->clear();
    current_preview_items.clear();
    table_preview->setRowCount(0);
    lbl_pdf_preview->set_preview_pixmap();
    lbl_pdf_info->setText(kNoFileChosen);
    lbl_summary->setText(kEmptySummary);
    progress_->append_log(QStringLiteral("🧹 Đã làm sạch danh sách làm việc."));
    progress_->set_bar(0);
}

void RenameTab::on_table_item_changed(QTableWidgetItem *cell)
{
    if (!cell || cell->column() != COL_NEW)
        return;
    const int row = cell->row();
    if (row < 0 || row >= static_cast<int>(current_preview_items.size()))
        return;
    PreviewItem &item = current_preview_items[static_cast<size_t>(row)];
    const QSignalBlocker block(table_preview);
    if (!apply_proposed_name(item, cell->text())) {
        // Nothing changes; the cell shows the proposal again.
        cell->setText(shown_new_name(item));
        return;
    }
    if (QTableWidgetItem *status = table_preview->item(row, COL_STATUS))
        status->setText(item.status_text);
}

void RenameTab::update_worker_actions()
{
    const bool renaming = batch_->is_running();
    const bool busy = renaming || scan_worker != nullptr;
    btn_execute->setEnabled(!busy);
    btn_undo->setEnabled(!busy);
    grp_source->setEnabled(!renaming);
    // The batch works on the listed files: nothing may turn or move them meanwhile.
    table_actions_->set_files_locked(renaming);
    for (QPushButton *button : {btn_rotate_left, btn_rotate_180, btn_rotate_right})
        button->setEnabled(!renaming);
}
