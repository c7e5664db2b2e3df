/*
 * A dialog that crops every photo in a chosen folder to a 3x4 portrait. Choosing a folder lists
 * its photo files in natural order. It then scans each photo for whether it decodes and shows a
 * face, and fills a table row per photo. Export cuts each listed photo into a timestamped
 * subfolder of the source. Both the scan and the export run on the UI thread, and step pumps
 * events between photos so the stop and close buttons still work. busy_ blocks new folders and
 * runs meanwhile, and a close asked during a loop is carried out by close_if_asked once the loop
 * ends.
 */
#include "ui/images/batch_passport_photo_dialog.h"

#include "base/engine_error.h"
#include "base/folder_listing.h"
#include "base/name_text.h"
#include "photo/portrait_export.h"
#include "photo/portrait_photo_engine.h"
#include "services/user_prefs_activity.h"
#include "ui/images/portrait_dialog_parts.h"
#include "ui/services/prompts.h"
#include "widgets/screen_sizing.h"
#include "widgets/table_setup.h"
#include "widgets/toast_notification.h"
#include "widgets/widget_style.h"

#include <QApplication>
#include <QComboBox>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QFrame>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QGuiApplication>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QTableWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <exception>

using portrait_ui::Look;

namespace {

// Endings are compared case-insensitively against the end of the name, so "A.JPG" counts and
// "a.jpg.txt" does not.
const QStringList PHOTO_ENDINGS{QStringLiteral(".jpg"), QStringLiteral(".jpeg"), QStringLiteral(".png"),
                                QStringLiteral(".bmp"), QStringLiteral(".webp"), QStringLiteral(".tiff")};

bool is_photo_name(const QString &name)
{
    for (const QString &ending : PHOTO_ENDINGS)
        if (name.endsWith(ending, Qt::CaseInsensitive))
            return true;
    return false;
}

// The photos among the folder's own entries, as a person sorts numbered files (2 before 10).
QStringList photo_names(const QString &folder)
{
    QStringList names;
    // Only names listed among the folder's files are considered.
    for (const QString &name : list_folder(folder).files)
        if (is_photo_name(name))
            names << name;
    std::sort(names.begin(), names.end(), natural_less);
    return names;
}

// Whether a photo decodes and shows a face; why it does not decode, or empty.
struct PhotoScan {
    bool found_face = false;
    QString reason;
};

// Any exception from decoding or detection becomes the reason, so one bad photo never ends the
// scan. A photo that decodes but shows no face gives found_face false and the decoder's error
// text.
PhotoScan scan_photo(const QString &path)
{
    try {
        const DecodedPhoto photo = decode_photo_bgr(path);
        return {photo.ok && detect_face_crop_box(photo.image, DEFAULT_FACE_RATIO).found, photo.error};
    } catch (const std::exception &e) {
        return {false, EngineError::text_of(e)};
    }
}

// Cuts, encodes and writes one photo's portrait into folder under a free name;
// the reason it failed, or empty.
QString export_photo(const ScannedPhoto &item, const QSize &output, const QString &folder)
{
    try {
        const DecodedPhoto photo = decode_photo_bgr(item.file_path);
        if (!photo)
            return photo.error;
        // The found flag is ignored here, and whatever box detection returns is cut, so photos
        // where the scan found no face are still exported.
        const cv::Rect box = detect_face_crop_box(photo.image, DEFAULT_FACE_RATIO).box;
        const QString name = split_ext(item.filename).first + QStringLiteral("_3x4.jpg");
        // An empty path from export_portrait is taken as an encoding failure.
        if (export_portrait(photo.image, box, output, PortraitTarget::new_file(folder, name)).path.isEmpty())
            return QStringLiteral("Không thể mã hóa hình ảnh.");
        return {};
    } catch (const std::exception &e) {
        return EngineError::text_of(e);
    }
}

// Colours the cell text and, only when a reason is given, shows it as a tool tip. It returns the
// same item so it can go straight into setItem.
QTableWidgetItem *coloured(QTableWidgetItem *item, const char *colour, const QString &reason)
{
    emphasise(item, false, QLatin1String(colour));
    if (!reason.isEmpty())
        item->setToolTip(literal_tool_tip(reason));
    return item;
}

}  // namespace

BatchPassportPhotoDialog::BatchPassportPhotoDialog(UserActivityLogger *journal, QWidget *parent)
    : QDialog(parent), logger_(journal)
{
    setWindowTitle(QStringLiteral("📁 CẮT & XỬ LÝ ÁNH THẺ 3x4 HÀNG LOẠT THƯ MỤC"));
    // The size is taken from the primary screen's free area; with no screen, a fixed 1000x640 is
    // used.
    if (const QScreen *screen = QGuiApplication::primaryScreen())
        resize(share_of_area(screen->availableGeometry().size(), 0.78, 0.78, {920, 560}, {1120, 720}));
    else
        resize(1000, 640);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(14, 14, 14, 14);
    layout->setSpacing(10);
    QHBoxLayout *header_row = nullptr;
    // header_band sets header_row through the pointer, and the next line relies on that.
    layout->addWidget(portrait_ui::header_band(windowTitle(), "#059669", "#10B981", &header_row));
    header_row->addStretch();
    layout->addWidget(build_folder_group());
    // Stretch 1 gives the list group all the spare height.
    layout->addWidget(build_list_group(), 1);
    layout->addWidget(build_run_group());
    keep_return_in_fields(this);
}

QWidget *BatchPassportPhotoDialog::build_folder_group()
{
    // "&&" shows a literal ampersand, since a single & in a group box title marks a shortcut.
    auto *group = new QGroupBox(QStringLiteral("1. Thư Mục Nguồn && Thư Mục Đầu Ra Thành Phẩm"));
    auto *row = new QHBoxLayout(group);
    row->setSpacing(8);
    row->addWidget(styled_label(QStringLiteral("Thư mục nguồn chứa ảnh chụp:"),
                                QStringLiteral("QLabel { color: #0F172A; %1 }").arg(font_css(9, true))));
    txt_input_folder = new QLineEdit;
    name_widget(txt_input_folder, QStringLiteral("txt_input_folder"));
    // The field is read-only because the folder changes only through choose_input_folder, which
    // also rescans.
    txt_input_folder->setReadOnly(true);
    txt_input_folder->setPlaceholderText(QStringLiteral("Vui lòng nhấp 'Chọn Thư Mục Ảnh'..."));
    row->addWidget(txt_input_folder, 1);
    btn_browse = make_named_button(QStringLiteral("btn_browse"), QStringLiteral("📂 Chọn Thư Mục Ảnh..."),
                                   palette::BLUE, 9.5, {7, 14, 6});
    row->addWidget(btn_browse);
    connect(btn_browse, &QPushButton::clicked, this, &BatchPassportPhotoDialog::browse_input_folder);
    return group;
}

QWidget *BatchPassportPhotoDialog::build_list_group()
{
    auto *group = new QGroupBox(QStringLiteral("2. Danh Sách Tệp Ảnh && Trạng Thái Nhận Diện Quét"));
    auto *box = new QVBoxLayout(group);
    box->setSpacing(8);
    lbl_status = styled_label({});
    lbl_status->setObjectName(QStringLiteral("lbl_status"));
    lbl_status->setWordWrap(true);
    set_status(QStringLiteral("ℹ️ Vui lòng nhấp nút 'Chọn Thư Mục Ảnh' để nạp và quét danh sách."), Look::Blue);
    box->addWidget(lbl_status);

    table = make_table(QStringLiteral("table_photos"),
                       {QStringLiteral("STT"), QStringLiteral("Tên Tệp Ảnh"),
                        QStringLiteral("Trạng Thái Nhận Diện Khuôn Mặt"), QStringLiteral("Tỷ Lệ Khung"),
                        QStringLiteral("Trạng Thái Xuất")},
                       {{ColumnWidth::Pixels, 50}, {ColumnWidth::Stretch}, {ColumnWidth::Fit}, {ColumnWidth::Fit},
                        {ColumnWidth::Fit}});
    // The number column is fixed at its 50-pixel width.
    table->horizontalHeader()->setSectionResizeMode(COL_NO, QHeaderView::Fixed);
    table->setAlternatingRowColors(true);
    table->setStyleSheet(QStringLiteral("QTableWidget { background-color: #FFFFFF;"
                                        " alternate-background-color: #F8FAFC; }"));
    box->addWidget(table, 1);
    return group;
}

QWidget *BatchPassportPhotoDialog::build_run_group()
{
    auto *group = new QGroupBox(QStringLiteral("3. Cấu Hình Tùy Chọn && Tiến Trình Xuất Hàng Loạt"));
    auto *box = new QVBoxLayout(group);
    box->setSpacing(8);
    auto *row = new QHBoxLayout;
    row->setSpacing(8);
    row->addWidget(styled_label(QStringLiteral("Độ phân giải file xuất (Mặc định 300 DPI):"),
                                QStringLiteral("QLabel { color: #0F172A; %1 }").arg(font_css(9, true))));
    combo_output = new QComboBox;
    name_widget(combo_output, QStringLiteral("combo_output"));
    portrait_ui::fill_output_sizes(combo_output, QStringLiteral("⭐ Chuẩn 300 DPI - Độ phân giải gốc (Nét nhất)"));
    widen_to_items(combo_output);
    row->addWidget(combo_output);
    row->addStretch();
    box->addLayout(row);

    // The progress and the buttons on a row of their own: the stop button shown
    // during a scan or run takes no width the window does not have.
    auto *actions = new QHBoxLayout;
    actions->setSpacing(8);
    progress_bar = new QProgressBar;
    progress_bar->setObjectName(QStringLiteral("progress_bar"));
    progress_bar->setFixedHeight(14);
    progress_bar->setTextVisible(false);
    // The bar stays hidden until a scan or export starts.
    progress_bar->hide();
    actions->addWidget(progress_bar, 1);
    actions->addStretch();
    btn_stop = make_named_button(QStringLiteral("btn_stop"), QStringLiteral("⏹ Dừng Lại"), palette::RED, 10,
                                 {8, 16, 6});
    btn_stop->hide();
    actions->addWidget(btn_stop);
    btn_run = new QPushButton(QStringLiteral("🔥 XUẤT ÁNH THẺ HÀNG LOẠT..."));
    btn_run->setObjectName(QStringLiteral("btn_run"));
    btn_run->setStyleSheet(QStringLiteral("QPushButton { background-color: #10B981; color: #FFFFFF; border: none; %1"
                                          " padding: 8px 18px; border-radius: 6px; }"
                                          " QPushButton:hover { background-color: #059669; }"
                                          " QPushButton:disabled { background-color: #9CA3AF; }")
                               .arg(font_css(10.5, true)));
    // The run button stays disabled until a scan finishes without being stopped.
    btn_run->setEnabled(false);
    actions->addWidget(btn_run);
    box->addLayout(actions);

    connect(btn_run, &QPushButton::clicked, this, &BatchPassportPhotoDialog::execute_batch_export);
    connect(btn_stop, &QPushButton::clicked, this, &BatchPassportPhotoDialog::request_stop);
    return group;
}

void BatchPassportPhotoDialog::set_status(const QString &text, Look look)
{
    lbl_status->setText(text);
    lbl_status->setStyleSheet(portrait_ui::status_css(look, look == Look::Green ? 1.5 : 1.0, 5, 7));
}

void BatchPassportPhotoDialog::set_busy(bool busy)
{
    // set_busy clears stop_requested_ on entry and on exit, so loops must read it before calling
    // set_busy(false).
    busy_ = busy;
    stop_requested_ = false;
    btn_browse->setEnabled(!busy);
    combo_output->setEnabled(!busy);
    btn_stop->setVisible(busy);
    // The stop button is re-enabled on each start because request_stop disables it after one
    // click.
    btn_stop->setEnabled(busy);
}

// Sets the bar and runs pending events, so the window repaints and clicks are handled inside the
// loop. It returns false once a stop was asked. The busy_ checks in choose_input_folder and
// execute_batch_export keep those events from starting a second scan or export inside the first.
bool BatchPassportPhotoDialog::step(int i, int n)
{
    progress_bar->setMaximum(n);
    progress_bar->setValue(i);
    QApplication::processEvents();
    return !stop_requested_;
}

void BatchPassportPhotoDialog::request_stop()
{
    // Outside a scan or export there is nothing to stop.
    if (!busy_)
        return;
    stop_requested_ = true;
    btn_stop->setEnabled(false);
}

void BatchPassportPhotoDialog::reject()
{
    // During a loop the window cannot close at once. It records the close, asks for a stop, and
    // the loop's end closes it through close_if_asked.
    if (busy_) {
        close_requested_ = true;
        request_stop();
        return;
    }
    QDialog::reject();
}

void BatchPassportPhotoDialog::close_if_asked()
{
    if (!close_requested_)
        return;
    // The flag is cleared before closing so the closing happens once.
    close_requested_ = false;
    QDialog::reject();
}

void BatchPassportPhotoDialog::browse_input_folder()
{
    const QString folder = prompts::existing_directory(
        this, QStringLiteral("Chọn thư mục chứa tệp ảnh chụp cần cắt 3x4 hàng loạt"), input_folder);
    // An empty result means the picker was cancelled, and the current folder stays.
    if (!folder.isEmpty())
        choose_input_folder(folder);
}

void BatchPassportPhotoDialog::choose_input_folder(const QString &folder)
{
    // This is ignored during a scan or export and for a path that is not a directory.
    if (busy_ || !QFileInfo(folder).isDir())
        return;
    input_folder = folder;
    txt_input_folder->setText(folder);
    // Each pick gets a new output folder inside the source, named by the time of the pick to the
    // second. It is created only at export.
    output_folder = QDir(folder).filePath(QStringLiteral("AnhThe_3x4_ThanhPham_") +
                                          QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd_HHmmss")));
    scan_folder_files();
}

void BatchPassportPhotoDialog::scan_folder_files()
{
    const QStringList names = photo_names(input_folder);
    // The old list is cleared first, so a folder with no photos leaves an empty table and a
    // disabled run button.
    scanned_items.clear();
    table->setRowCount(0);
    btn_run->setEnabled(false);
    if (names.isEmpty()) {
        set_status(QStringLiteral("⚠️ Thư mục chọn không chứa tệp hình ảnh (.jpg, .png, .bmp) nào!"), Look::Amber);
        return;
    }
    const int n = static_cast<int>(names.size());
    table->setRowCount(n);
    set_status(QStringLiteral("⏳ Đang quét & phân tích %1 tệp ảnh...").arg(n), Look::Blue);
    progress_bar->show();
    set_busy(true);
    const QDir dir(input_folder);
    // step runs before each photo, so the bar shows how many are finished.
    for (int i = 0; i < n; ++i) {
        if (!step(i, n))
            break;
        // Each row starts with found_face false and a waiting export status, and the scan then
        // fills in the face result.
        ScannedPhoto item{dir.filePath(names[i]), names[i], false, QStringLiteral("Chờ xuất...")};
        const PhotoScan scan = scan_photo(item.file_path);
        item.found_face = scan.found_face;
        show_scanned_row(i, item, scan.reason);
        scanned_items.push_back(std::move(item));
    }
    // The flag is read here because set_busy(false) clears it.
    const bool stopped = stop_requested_;
    set_busy(false);
    progress_bar->hide();
    // A stopped scan discards all rows, so a partial list can never be exported. For example,
    // stopping after 4 of 10 reports 4/10 analysed.
    if (stopped) {
        const int done = static_cast<int>(scanned_items.size());
        scanned_items.clear();
        table->setRowCount(0);
        set_status(QStringLiteral("⏹ Đã dừng quét thư mục (%1/%2 tệp ảnh đã phân tích).").arg(done).arg(n),
                   Look::Amber);
    } else {
        set_status(QStringLiteral("🎉 Đã quét thành công %1 tệp ảnh. Sẵn sàng đóng gói hàng loạt!").arg(n),
                   Look::Green);
        // The run button is enabled even when no photo showed a face.
        btn_run->setEnabled(true);
    }
    // This runs last, so a close asked during the scan happens only after the status and buttons
    // are settled.
    close_if_asked();
}

void BatchPassportPhotoDialog::show_scanned_row(int row, const ScannedPhoto &item, const QString &reason)
{
    // Rows are numbered from 1.
    table->setItem(row, COL_NO, text_item(QString::number(row + 1), true));
    table->setItem(row, COL_NAME, text_item(item.filename, false, item.filename));
    table->setItem(row, COL_FACE,
                   item.found_face
                       ? coloured(text_item(QStringLiteral("✅ Đã tìm thấy khuôn mặt")), "#047857", {})
                       : coloured(text_item(QStringLiteral("⚠️ Khung màu đỏ tự động căn giữa")), "#B45309", reason));
    table->setItem(row, COL_RATIO, text_item(QStringLiteral("3 : 4 (Chuẩn)"), true));
    table->setItem(row, COL_EXPORT, text_item(item.status, true));
}

void BatchPassportPhotoDialog::show_export_status(int row, bool ok, const QString &reason)
{
    QTableWidgetItem *cell = ok ? coloured(text_item(QStringLiteral("✅ Hoàn tất 3x4"), true), "#047857", {})
                                : coloured(text_item(QStringLiteral("❌ Lỗi xuất file"), true), "#DC2626", reason);
    // The row's status text is also kept in scanned_items alongside the cell.
    scanned_items[row].status = cell->text();
    table->setItem(row, COL_EXPORT, cell);
}

void BatchPassportPhotoDialog::execute_batch_export()
{
    // Export needs a finished scan and a chosen output folder, and a click while busy does
    // nothing.
    if (busy_ || scanned_items.empty() || output_folder.isEmpty())
        return;
    // mkpath also succeeds when the folder exists, so exporting the same scan twice writes into
    // the same folder.
    if (!QDir().mkpath(output_folder)) {
        prompts::critical(this, QStringLiteral("Lỗi xuất file"),
                          QStringLiteral("Không tạo được thư mục đầu ra:\n") + output_folder);
        return;
    }
    const QSize output = portrait_ui::chosen_output_size(combo_output);
    // The loop works from a copy, so it has a fixed list while show_export_status writes into
    // scanned_items between processed events.
    const std::vector<ScannedPhoto> items = scanned_items;
    const int n = static_cast<int>(items.size());
    progress_bar->setMaximum(n);
    progress_bar->setValue(0);
    progress_bar->show();
    btn_run->setEnabled(false);
    set_busy(true);
    int ok = 0;
    int done = 0;
    for (int i = 0; i < n; ++i) {
        lbl_status->setText(QStringLiteral("🔥 Đang cắt xuất (%1/%2): %3").arg(i + 1).arg(n).arg(items[i].filename));
        // step gets i + 1, so the bar counts the photo about to be cut. If a stop is seen before
        // the fourth of 10, done stays 3 and 7 are reported unprocessed.
        if (!step(i + 1, n))
            break;
        const QString reason = export_photo(items[i], output, output_folder);
        show_export_status(i, reason.isEmpty(), reason);
        // ok counts only successful exports, while failed ones still count in done.
        ok += reason.isEmpty() ? 1 : 0;
        done = i + 1;
    }
    const bool stopped = stop_requested_;
    set_busy(false);
    // A stopped run says so in the toast too, never that it was done.
    QString told;
    if (stopped) {
        // The bar is set back to done because step already moved it to the photo that was not cut.
        progress_bar->setValue(done);
        told = QStringLiteral("⏹ Đã dừng: đã cắt xuất %1/%2 tệp ảnh thẻ 3x4 (%3 tệp chưa xử lý).")
                   .arg(ok)
                   .arg(n)
                   .arg(n - done);
        set_status(told, Look::Amber);
    } else {
        progress_bar->setValue(n);
        told = QStringLiteral("🎉 Đã hoàn tất cắt xuất %1 tệp ảnh thẻ 3x4!").arg(ok);
        set_status(QStringLiteral("🎉 Đã hoàn tất cắt xuất %1/%2 tệp ảnh thẻ 3x4!").arg(ok).arg(n), Look::Green);
    }
    // The log records the successful count and the source folder's own name. cleanPath drops a
    // trailing slash so fileName is not empty.
    if (logger_)
        logger_->log(ActivityType::BATCH_PASSPORT_PHOTO,
                     QStringLiteral("Cắt hàng loạt %1 tệp ảnh thẻ 3x4 trong thư mục: %2")
                         .arg(ok)
                         .arg(QFileInfo(QDir::cleanPath(input_folder)).fileName()),
                     ok);
    // The output folder is opened even after a stop or when every export failed.
    prompts::open_path(output_folder);
    // The dialog stays open over its parent: the toast goes where the user is looking.
    show_toast(this, told, output_folder, 3500);
    // This runs last, so a close asked during the export happens after the status, log and toast.
    close_if_asked();
}
