/*
 * Provides two modal dialogs over the application's trash. One lists the files it is given and
 * moves the ticked ones to the trash. The other shows the trash manifest and can restore entries,
 * delete them permanently or empty the trash. Both build their frame through dialog_frame, a table
 * from make_table and a button row from the add_button helpers, and both map table row i straight
 * to element i of their list. Actions take the topmost selected row, ask first when the step is
 * destructive, call the AppTrashManager and then refresh or close; move_files_to_trash is the
 * shared mover that names the files it could not move.
 */
#include "ui/services/trash_dialogs.h"

#include "base/file_safety.h"

#include "services/app_trash_manager.h"
#include "ui/services/prompts.h"
#include "ui/services/theme.h"
#include "widgets/screen_sizing.h"
#include "widgets/table_setup.h"
#include "widgets/widget_style.h"

#include <QDir>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <climits>
#include <utility>

namespace {

// Three shades handed to make_button for the trash bin's close button, which takes no palette
// colour.
constexpr ButtonColours CLOSE_GREY{"#64748B", "#475569", "#334155"};

// Style sheet, font, title, margins and the heading lines shared by both dialogs.
QVBoxLayout *dialog_frame(QDialog *dialog, const QString &title, const QString &heading,
                          const QString &heading_colour, const QString &line)
{
    dialog->setWindowTitle(title);
    dialog->setFont(ui_font());
    dialog->setStyleSheet(STYLE_SHEET());
    // The layout is parented to the dialog, so it becomes the dialog's layout, and callers append
    // their table and buttons after the two heading lines.
    auto *layout = new QVBoxLayout(dialog);
    layout->setContentsMargins(16, 16, 16, 16);
    layout->setSpacing(12);

    auto *heading_label = new QLabel(heading);
    // Plain text, so characters in the heading are shown as written rather than read as markup.
    heading_label->setTextFormat(Qt::PlainText);
    heading_label->setStyleSheet(font_css(12, true) + QStringLiteral(" color: %1;").arg(heading_colour));
    auto *line_label = new QLabel(line);
    line_label->setTextFormat(Qt::PlainText);
    line_label->setWordWrap(true);
    line_label->setStyleSheet(font_css(9.5, false) + QStringLiteral(" color: #475569;"));
    layout->addWidget(heading_label);
    layout->addWidget(line_label);
    return layout;
}

// The topmost row among the selected cells; -1 when nothing is selected.
int topmost_selected_row(const QTableWidget *table)
{
    // INT_MAX marks "no selection" and every selected cell lowers it. Example: cells in rows 4, 2
    // and 2 give 2; no cells give -1.
    int row = INT_MAX;
    for (const QModelIndex &index : table->selectionModel()->selectedIndexes())
        row = std::min(row, index.row());
    return row == INT_MAX ? -1 : row;
}

// Names each button for accessibility before adding it, so every button made through these helpers
// is named the same way.
QPushButton *add_button(QHBoxLayout *row, const QString &name, QPushButton *button)
{
    name_widget(button, name);
    row->addWidget(button);
    return button;
}

QPushButton *add_button(QHBoxLayout *row, const QString &name, const QString &text)
{
    return add_button(row, name, new QPushButton(text));
}

// Trash bin buttons carry their own colours and shape; padding_h defaults to 16, and the close
// button passes 18.
QPushButton *add_trash_button(QHBoxLayout *row, const QString &name, const QString &text,
                              const ButtonColours &colours, int padding_h = 16)
{
    return add_button(row, name, make_button(text, colours, 9.5, ButtonShape{7, padding_h, 6}));
}

// Only an explicit Yes counts; No or dismissing the box returns false.
bool confirmed(QWidget *parent, const QString &title, const QString &text)
{
    return prompts::question(parent, title, text, QMessageBox::Yes | QMessageBox::No) == QMessageBox::Yes;
}

}  // namespace

// ---------------------------------------------------------------------------
// InvalidSyntaxFilesDialog

namespace {
// Column of the tick box; set_all_ticked and move_ticked_to_trash read rows back through it.
constexpr int COL_TICK = 1;
}

InvalidSyntaxFilesDialog::InvalidSyntaxFilesDialog(std::vector<PreviewItem> items, AppTrashManager &trash_manager,
                                                   QWidget *parent)
    : QDialog(parent), invalid_items(std::move(items)), trash_manager_(trash_manager)
{
    setObjectName(QStringLiteral("InvalidSyntaxFilesDialog"));
    setModal(true);
    resize(880, 530);
    // The table must exist before fill_table fills it, so the layout is built first.
    build_layout();
    fill_table();
}

void InvalidSyntaxFilesDialog::build_layout()
{
    QVBoxLayout *layout = dialog_frame(
        this, QStringLiteral("🗑️ Xử Lý File Không Đạt Chuẩn Cú Pháp"),
        QStringLiteral("⚠️ DANH SÁCH FILE KHÔNG ĐẠT CHUẨN CÚ PHÁP"), QStringLiteral("#DC2626"),
        QStringLiteral("Các tệp dưới đây không tìm thấy mã số tương thích. Chọn file để xem trước hoặc chuyển vào "
                       "Thùng Rác."));

    table_ = make_table(QStringLiteral("table_invalid_files"),
                        {QStringLiteral("STT"), QStringLiteral("Chọn"), QStringLiteral("Tên File Gốc"),
                         QStringLiteral("Đường Dẫn Thư Mục"), QStringLiteral("Dung Lượng")},
                        {{ColumnWidth::Fit},
                         {ColumnWidth::Fit},
                         {ColumnWidth::Pixels, 240},
                         {ColumnWidth::Stretch},
                         {ColumnWidth::Fit}});
    layout->addWidget(table_, 1);

    auto *buttons = new QHBoxLayout;
    connect(add_button(buttons, QStringLiteral("btn_select_all"), QStringLiteral("✅ Chọn Tất Cả")),
            &QPushButton::clicked, this, [this] { set_all_ticked(true); });
    connect(add_button(buttons, QStringLiteral("btn_deselect_all"), QStringLiteral("❌ Bỏ Chọn Tất Cả")),
            &QPushButton::clicked, this, [this] { set_all_ticked(false); });
    connect(add_button(buttons, QStringLiteral("btn_open_file"), QStringLiteral("👁️ Mở Xem File")),
            &QPushButton::clicked, this, &InvalidSyntaxFilesDialog::open_selected);
    buttons->addStretch();
    QPushButton *trash = add_button(buttons, QStringLiteral("btn_move_to_trash"), QStringLiteral("🗑️ XÓA VÀO THÙNG RÁC"));
    trash->setStyleSheet(QStringLiteral("QPushButton { background-color: #DC2626; }"));
    connect(trash, &QPushButton::clicked, this, &InvalidSyntaxFilesDialog::move_ticked_to_trash);
    connect(add_button(buttons, QStringLiteral("btn_close"), QStringLiteral("Đóng")), &QPushButton::clicked, this,
            &QDialog::reject);
    layout->addLayout(buttons);
}

void InvalidSyntaxFilesDialog::fill_table()
{
    // One row per item, and every tick starts checked, so the default action covers the whole
    // list.
    table_->setRowCount(static_cast<int>(invalid_items.size()));
    for (int row = 0; row < table_->rowCount(); ++row) {
        const PreviewItem &item = invalid_items[static_cast<size_t>(row)];
        const QFileInfo file(item.original_path);
        auto *tick = new QTableWidgetItem;
        tick->setFlags(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable);
        tick->setCheckState(Qt::Checked);
        // The tick cell shows no text, so its accessible text names the file the tick belongs to.
        tick->setData(Qt::AccessibleTextRole, QStringLiteral("Chọn: %1").arg(item.original_name));
        table_->setItem(row, 0, text_item(QString::number(row + 1), true));
        table_->setItem(row, COL_TICK, tick);
        table_->setItem(row, 2, text_item(item.original_name));
        // An empty path shows an empty folder cell instead of a folder derived from nothing.
        table_->setItem(row, 3, text_item(item.original_path.isEmpty() ? QString() : file.path()));
        // A missing file shows size 0 rather than failing.
        table_->setItem(row, 4, text_item(file_size_text(file.exists() ? file.size() : 0), true));
    }
}

void InvalidSyntaxFilesDialog::set_all_ticked(bool ticked)
{
    // Relies on fill_table having put a tick item in every row.
    for (int row = 0; row < table_->rowCount(); ++row)
        table_->item(row, COL_TICK)->setCheckState(ticked ? Qt::Checked : Qt::Unchecked);
}

void InvalidSyntaxFilesDialog::open_selected()
{
    // Opens only one file, the topmost selected one, and does nothing for an empty or vanished
    // path.
    const int row = topmost_selected_row(table_);
    if (row < 0)
        return;
    const QString &path = invalid_items[static_cast<size_t>(row)].original_path;
    if (!path.isEmpty() && QFileInfo::exists(path))
        prompts::open_path(path);
}

void InvalidSyntaxFilesDialog::move_ticked_to_trash()
{
    // Collects ticked paths in table order; row i maps to invalid_items[i] as fill_table laid them
    // out.
    QStringList paths;
    for (int row = 0; row < table_->rowCount(); ++row)
        if (table_->item(row, COL_TICK)->checkState() == Qt::Checked)
            paths << invalid_items[static_cast<size_t>(row)].original_path;
    if (paths.isEmpty())
        return;
    // The count in the question is the number of ticked paths, including any whose file may
    // already be gone.
    if (!confirmed(this, QStringLiteral("Xác nhận xóa"),
                   QStringLiteral("Xóa %1 file vào Thùng Rác?").arg(paths.size())))
        return;
    // A failed move leaves its file in place, named before the dialog closes; the rescan shows it.
    move_files_to_trash(this, trash_manager_, paths, QStringLiteral("Không có mã số"));
    // The dialog closes after the attempt even when some moves failed; move_files_to_trash has
    // already named those files.
    accept();
}

int move_files_to_trash(QWidget *parent, AppTrashManager &trash, const QStringList &paths, const QString &reason)
{
    // Returns how many paths are no longer in place. Example: with five paths, where one move
    // fails and the file is still there and another fails but the file is already gone, one file
    // is listed and 4 is returned.
    QStringList stayed;
    for (const QString &path : paths)
        if (!trash.move_to_trash(path, reason) && fsafe::entry_exists(path))
            stayed << path;   // a file already gone is not named
    if (!stayed.isEmpty())
        prompts::name_files(parent, QStringLiteral("Chưa chuyển được vào Thùng Rác"),
                            QStringLiteral("⚠️ Không chuyển được %1 file vào Thùng Rác; các file này vẫn ở chỗ cũ:")
                                .arg(stayed.size()),
                            stayed);
    return static_cast<int>(paths.size() - stayed.size());
}

// ---------------------------------------------------------------------------
// TrashBinDialog

TrashBinDialog::TrashBinDialog(AppTrashManager &trash_manager, QWidget *parent)
    : QDialog(parent), trash_manager_(trash_manager)
{
    setObjectName(QStringLiteral("TrashBinDialog"));
    setModal(true);
    // Sized from the primary screen through size_to_primary_screen, with a fixed floor of 980 by
    // 520 pixels.
    size_to_primary_screen(this, 0.84, 0.84, QSize(1080, 600), QSize(1280, 780), QSize(1260, 640));
    setMinimumSize(980, 520);
    build_layout();
    // The table is filled from the manifest at once, so the dialog opens showing the current
    // trash.
    refresh_table();
}

void TrashBinDialog::build_layout()
{
    QVBoxLayout *layout = dialog_frame(
        this, QStringLiteral("🗑️ THÙNG RÁC VELMORAN — Lịch Sử & Khôi Phục File Rác"),
        QStringLiteral("🗑️ THÙNG RÁC VÀ LỊCH SỬ XÓA FILE"), QStringLiteral("#1E3A8A"),
        QStringLiteral("Danh sách file đã xóa. Hỗ trợ xem trực tiếp, khôi phục về vị trí ban đầu hoặc xóa vĩnh viễn."));

    table_ = make_table(QStringLiteral("table_trash"),
                        {QStringLiteral("STT"), QStringLiteral("Thời Gian Xóa"), QStringLiteral("Tên File"),
                         QStringLiteral("Đường Dẫn Ban Đầu"), QStringLiteral("Dung Lượng"),
                         QStringLiteral("Lý Do Xóa")},
                        {{ColumnWidth::Fit},
                         {ColumnWidth::Fit},
                         {ColumnWidth::Pixels, 180},
                         {ColumnWidth::Stretch},
                         {ColumnWidth::Fit},
                         {ColumnWidth::Pixels, 160}});
    // Wrapped text would be cut at its end instead of in the middle.
    table_->setWordWrap(false);
    table_->setTextElideMode(Qt::ElideMiddle);
    layout->addWidget(table_, 1);

    auto *buttons = new QHBoxLayout;
    buttons->setSpacing(8);
    connect(add_trash_button(buttons, QStringLiteral("btn_open_trashed"), QStringLiteral("👁️ Xem / Mở File Rác"),
                             palette::BLUE),
            &QPushButton::clicked, this, &TrashBinDialog::open_selected);
    connect(add_trash_button(buttons, QStringLiteral("btn_restore"), QStringLiteral("↩️ Khôi Phục File Đã Chọn"),
                             palette::GREEN),
            &QPushButton::clicked, this, &TrashBinDialog::restore_selected);
    buttons->addStretch();
    connect(add_trash_button(buttons, QStringLiteral("btn_delete_permanently"),
                             QStringLiteral("❌ Xóa Vĩnh Viễn File Đã Chọn"), palette::DEEP_RED),
            &QPushButton::clicked, this, &TrashBinDialog::delete_selected);
    connect(add_trash_button(buttons, QStringLiteral("btn_clear_all"), QStringLiteral("🧹 Dọn Sạch Thùng Rác"),
                             palette::AMBER),
            &QPushButton::clicked, this, &TrashBinDialog::empty_trash);
    // This close button accepts rather than rejects, unlike the close button of the invalid-files
    // dialog.
    connect(add_trash_button(buttons, QStringLiteral("btn_close"), QStringLiteral("Đóng"), CLOSE_GREY, 18),
            &QPushButton::clicked, this, &QDialog::accept);
    layout->addLayout(buttons);
}

void TrashBinDialog::refresh_table()
{
    // Rebuilt in full from the manifest each time. Clearing the selection first leaves no old
    // selection over rows whose records changed after a restore or delete.
    const std::vector<TrashRecord> &records = trash_manager_.manifest;
    table_->clearSelection();
    table_->setRowCount(static_cast<int>(records.size()));
    for (int row = 0; row < table_->rowCount(); ++row) {
        const TrashRecord &r = records[static_cast<size_t>(row)];
        // Paths are cleaned and shown with native separators. The tooltip repeats the full path
        // because the cell elides it in the middle.
        const QString path = r.orig_path.isEmpty() ? QString() : QDir::toNativeSeparators(QDir::cleanPath(r.orig_path));
        table_->setItem(row, 0, text_item(QString::number(row + 1), true));
        table_->setItem(row, 1, text_item(r.deleted_at, true));
        table_->setItem(row, 2, text_item(r.filename, false, r.filename));
        table_->setItem(row, 3, text_item(path, false, QStringLiteral("Đường dẫn ban đầu: %1").arg(path)));
        table_->setItem(row, 4, text_item(r.file_size, true));
        table_->setItem(row, 5, text_item(r.reason, false, r.reason));
    }
}

// Maps the selection to a manifest index: -1 stays -1, and a row at or past the manifest's size
// also gives -1.
int TrashBinDialog::selected_record() const
{
    const int row = topmost_selected_row(table_);
    return row < static_cast<int>(trash_manager_.manifest.size()) ? row : -1;
}

void TrashBinDialog::open_selected()
{
    const int index = selected_record();
    if (index < 0)
        return;
    // trash_file gives where the record's file is kept in the trash; it is opened only when that
    // file exists.
    const QString path = trash_manager_.trash_file(trash_manager_.manifest[static_cast<size_t>(index)]);
    if (!path.isEmpty() && QFileInfo::exists(path))
        prompts::open_path(path);
}

void TrashBinDialog::restore_selected()
{
    const int index = selected_record();
    if (index < 0)
        return;
    // Copied rather than referenced, so its id and name stay usable whatever restore_file does to
    // the manifest.
    const TrashRecord record = trash_manager_.manifest[static_cast<size_t>(index)];
    // A failed restore returns quietly and leaves the flag and the table untouched.
    if (!trash_manager_.restore_file(record.id))
        return;
    // Set only after a successful restore and never cleared by this dialog.
    has_restored = true;
    prompts::information(this, QStringLiteral("Thành công"),
                         QStringLiteral("🎉 Đã khôi phục file '%1'!").arg(record.filename));
    refresh_table();
}

void TrashBinDialog::delete_selected()
{
    const int index = selected_record();
    if (index < 0)
        return;
    const TrashRecord record = trash_manager_.manifest[static_cast<size_t>(index)];
    if (!confirmed(this, QStringLiteral("Xóa vĩnh viễn"), QStringLiteral("Xóa VĨNH VIỄN '%1'?").arg(record.filename)))
        return;
    // The result of delete_permanently is not used; the refreshed table shows whatever the
    // manifest holds afterwards.
    trash_manager_.delete_permanently(record.id);
    refresh_table();
}

void TrashBinDialog::empty_trash()
{
    // An empty trash returns before asking, so no confirmation appears for nothing.
    if (trash_manager_.manifest.empty())
        return;
    if (!confirmed(this, QStringLiteral("Dọn sạch thùng rác"),
                   QStringLiteral("XÓA VĨNH VIỄN toàn bộ file trong Thùng Rác?")))
        return;
    // clear_all removes every entry in one call, and the table is then rebuilt from the manifest
    // as it now stands.
    trash_manager_.clear_all();
    refresh_table();
}
