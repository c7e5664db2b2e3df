// The page manager's list: loading files, labels, ordering, deletion and undo.

#include "ui/booklet/pdf_page_manager_dialog.h"

#include "pdf/pages/page_thumbnails.h"
#include "ui/booklet/page_pictures.h"
#include "ui/booklet/smooth_drag_list_widget.h"
#include "ui/services/prompts.h"
#include "widgets/toast_notification.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QLabel>
#include <QListWidgetItem>

#include <algorithm>

namespace {

// Suffixes are compared lower-cased, so "A.PNG" counts as an image.
const QStringList IMAGE_SUFFIXES = {"png", "jpg", "jpeg", "bmp", "webp", "tiff", "tif"};
// At 72 dpi one rendered pixel is one point, which matches the record's default points_per_pixel
// of 1.
constexpr double THUMBNAIL_DPI = 72.0;

// The kind is judged by suffix only. Any other suffix, or none, loads as a PDF.
bool has_image_suffix(const QString &path) { return IMAGE_SUFFIXES.contains(QFileInfo(path).suffix().toLower()); }

// File dialogs start in their own default folder.
QString start_folder() { return QString(); }

}  // namespace

// ---- loading ----

void PdfPageManagerDialog::load_initial_files()
{
    // initial_loaded_ makes the initial load happen once. Later calls do nothing.
    if (initial_loaded_)
        return;
    initial_loaded_ = true;
    QStringList existing;
    // Paths that no longer exist are dropped without a warning. The first remaining one replaces
    // the list. If none remain, the list is left alone.
    for (const QString &path : initial_pdf_path)
        if (QFileInfo::exists(path))
            existing << path;
    _load_paths(existing, true);
}

void PdfPageManagerDialog::_load_paths(const QStringList &paths, bool replace_first)
{
    for (int i = 0; i < paths.size(); ++i)
        _load_by_kind(paths[i], !(replace_first && i == 0));
}

void PdfPageManagerDialog::_load_by_kind(const QString &path, bool append)
{
    if (has_image_suffix(path))
        load_image_file(path, append);
    else
        load_pdf_file(path, append);
}

int PdfPageManagerDialog::_insertion_row() const
{
    const QList<QListWidgetItem *> selected = list_widget->selectedItems();
    // The insertion row is one past the row of the last entry selectedItems returns. With nothing
    // selected it is the end.
    return selected.isEmpty() ? list_widget->count() : list_widget->row(selected.last()) + 1;
}

// Clearing deletes every item. The undo stack is left as it is.
void PdfPageManagerDialog::_clear_list() { list_widget->clear(); }

void PdfPageManagerDialog::load_image_file(const QString &path, bool append)
{
    if (!QFileInfo::exists(path)) {
        prompts::warning(this, QStringLiteral("Lỗi"), QStringLiteral("Không tìm thấy file hình ảnh:\n%1").arg(path));
        return;
    }
    // The list is cleared only after the file is found, so a missing file keeps the old list.
    if (!append)
        _clear_list();
    _load_image_at(path, _insertion_row());
    update_item_labels();
}

void PdfPageManagerDialog::load_pdf_file(const QString &path, bool append)
{
    if (!QFileInfo::exists(path)) {
        prompts::warning(this, QStringLiteral("Lỗi"), QStringLiteral("Không tìm thấy file:\n%1").arg(path));
        return;
    }
    if (!append)
        _clear_list();
    _load_pdf_at(path, _insertion_row());
    update_item_labels();
}

int PdfPageManagerDialog::_load_image_at(const QString &path, int row)
{
    try {
        QImage picture = read_image_picture(path);
        // If the image reader gives a null picture, page 0 is rendered through the PDF renderer at
        // 72 dpi instead.
        if (picture.isNull())
            picture = render_page_picture(path, 0, THUMBNAIL_DPI);
        PageItemData record;
        record.doc_path = path;
        record.orig_pixmap = QPixmap::fromImage(std::move(picture));
        record.source_name = QFileInfo(path).fileName();
        record.is_image = true;
        list_widget->insertItem(row, new_page_item(record));
        // The return value, 1 or 0, lets _insert_files move its row past what was inserted.
        return 1;
    } catch (const std::exception &e) {
        prompts::critical(this, QStringLiteral("Lỗi nạp tệp ảnh"),
                          QStringLiteral("Không thể đọc tệp hình ảnh:\n%1").arg(QString::fromUtf8(e.what())));
        return 0;
    }
}

int PdfPageManagerDialog::_load_pdf_at(const QString &path, int row)
{
    const QString name = QFileInfo(path).fileName();
    int inserted = 0;
    try {
        // Each page is inserted right after the one before it. Returning false stops the rendering
        // once closed_ is set. After a throw, pages already inserted stay and are counted.
        pages::render_document_pages(path, THUMBNAIL_DPI, [&](int page, int, mu::Bgrx &&picture) {
            PageItemData record;
            record.doc_path = path;
            record.page_index = page;
            record.orig_pixmap = QPixmap::fromImage(image_from_bgrx(std::move(picture)));
            record.source_name = name;
            list_widget->insertItem(row + inserted++, new_page_item(record));
            // The window keeps drawing; input waits until the file is in.
            QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
            return !closed_;
        });
    } catch (const std::exception &e) {
        prompts::critical(this, QStringLiteral("Lỗi nạp file PDF"),
                          QStringLiteral("Không thể đọc file PDF:\n%1").arg(QString::fromUtf8(e.what())));
    }
    return inserted;
}

void PdfPageManagerDialog::_insert_files(const QStringList &files, bool as_images)
{
    // row moves past each file's pages so the files land in the given order. With the selection
    // ending at row 3, a two-page a.pdf takes rows 4 and 5, and b.png takes row 6.
    int row = _insertion_row();
    for (const QString &path : files) {
        const bool image = as_images || has_image_suffix(path);
        if (!QFileInfo::exists(path)) {
            prompts::warning(this, QStringLiteral("Lỗi"),
                             (image ? QStringLiteral("Không tìm thấy file hình ảnh:\n%1")
                                    : QStringLiteral("Không tìm thấy file:\n%1"))
                                 .arg(path));
            continue;
        }
        row += image ? _load_image_at(path, row) : _load_pdf_at(path, row);
    }
    update_item_labels();
}

void PdfPageManagerDialog::_browse_and_load()
{
    const QStringList files = prompts::open_files(
        this, QStringLiteral("Chọn một hoặc nhiều file PDF hoặc Hình ảnh để nạp"), start_folder(),
        QStringLiteral("Tất cả file hỗ trợ (*.pdf *.png *.jpg *.jpeg *.bmp *.webp *.tiff *.tif);;File PDF (*.pdf);;"
                       "Hình ảnh (*.png *.jpg *.jpeg *.bmp *.webp *.tiff *.tif);;Tất cả tệp (*.*)"));
    // A cancelled dialog gives no files and leaves the list alone.
    if (files.isEmpty())
        return;
    // The list is emptied first and every file appends, so no selection can shift where they go.
    _clear_list();
    _load_paths(files, false);
}

void PdfPageManagerDialog::_browse_and_insert_pdfs()
{
    const QStringList files = prompts::open_files(this, QStringLiteral("Chọn một hoặc nhiều file PDF để chèn"),
                                                  start_folder(), QStringLiteral("File PDF (*.pdf);;Tất cả tệp (*.*)"));
    _insert_files(files, false);
}

void PdfPageManagerDialog::_browse_and_insert_images()
{
    const QStringList files = prompts::open_files(
        this, QStringLiteral("Chọn một hoặc nhiều file hình ảnh để chèn"), start_folder(),
        QStringLiteral("File Hình Ảnh (*.png *.jpg *.jpeg *.bmp *.webp *.tiff *.tif);;Tất cả tệp (*.*)"));
    _insert_files(files, true);
}

// ---- labels ----

void PdfPageManagerDialog::update_item_labels()
{
    const int n = list_widget->count();
    for (int i = 0; i < n; ++i) {
        QListWidgetItem *item = list_widget->item(i);
        const std::optional<PageItemData> record = page_record(item);
        if (!record)
            continue;
        refresh_page_icon(item, *record);
        // Labels come from the row, so any move, insert or delete renumbers every item. Items
        // without a record keep their text.
        item->setText(page_item_label(i, *record));
    }
    // The page total and the overwrite tip are refreshed on every relabelling.
    lbl_page_count->setText(QStringLiteral("Tổng cộng: %1 trang").arg(n));
    _update_overwrite_tip();
}

// ---- ordering ----

QList<QListWidgetItem *> PdfPageManagerDialog::_selected_in_row_order() const
{
    QList<QListWidgetItem *> items = list_widget->selectedItems();
    // selectedItems follows the order of selecting, so it is sorted by row here.
    std::sort(items.begin(), items.end(),
              [this](auto *a, auto *b) { return list_widget->row(a) < list_widget->row(b); });
    return items;
}

// Takes the items out (highest row first) and puts them back at rows, in order.
void PdfPageManagerDialog::_reinsert(const QList<QListWidgetItem *> &items, const QList<int> &rows)
{
    QList<QListWidgetItem *> by_row = items;
    // Items are taken from the highest row down so each take leaves the rows of the rest
    // unchanged. rows[i] belongs to items[i].
    std::sort(by_row.begin(), by_row.end(),
              [this](auto *a, auto *b) { return list_widget->row(a) > list_widget->row(b); });
    for (QListWidgetItem *item : by_row)
        list_widget->takeItem(list_widget->row(item));
    QList<std::pair<int, QListWidgetItem *>> placed;
    for (int i = 0; i < items.size(); ++i)
        placed.push_back({rows[i], items[i]});
    // Inserting by ascending target row puts each item where it belongs. Moving rows 2 and 3 left
    // takes 3, then 2, and inserts at 1, then 2.
    std::sort(placed.begin(), placed.end(), [](const auto &a, const auto &b) { return a.first < b.first; });
    for (const auto &[row, item] : placed) {
        list_widget->insertItem(row, item);
        item->setSelected(true);
    }
    update_item_labels();
}

void PdfPageManagerDialog::move_selected_left()
{
    const QList<QListWidgetItem *> items = _selected_in_row_order();
    // The whole selection shifts by one, gaps included: rows 2 and 5 become 1 and 4. Nothing moves
    // when the first selected item is at row 0.
    if (items.isEmpty() || list_widget->row(items.first()) == 0)
        return;
    QList<int> rows;
    for (QListWidgetItem *item : items)
        rows << list_widget->row(item) - 1;
    _reinsert(items, rows);
}

void PdfPageManagerDialog::move_selected_right()
{
    const QList<QListWidgetItem *> items = _selected_in_row_order();
    // Nothing moves when the last selected item is already at the end.
    if (items.isEmpty() || list_widget->row(items.last()) == list_widget->count() - 1)
        return;
    QList<int> rows;
    for (QListWidgetItem *item : items)
        rows << list_widget->row(item) + 1;
    _reinsert(items, rows);
}

void PdfPageManagerDialog::move_selected_to_first()
{
    const QList<QListWidgetItem *> items = _selected_in_row_order();
    if (items.isEmpty())
        return;
    QList<int> rows;
    for (int i = 0; i < items.size(); ++i)
        rows << i;
    _reinsert(items, rows);
}

void PdfPageManagerDialog::move_selected_to_last()
{
    const QList<QListWidgetItem *> items = _selected_in_row_order();
    if (items.isEmpty())
        return;
    // The selection fills the tail in row order. With 10 items and 3 selected, they go to rows 7,
    // 8 and 9.
    const int first = list_widget->count() - static_cast<int>(items.size());
    QList<int> rows;
    for (int i = 0; i < items.size(); ++i)
        rows << first + i;
    _reinsert(items, rows);
}

// ---- deletion and undo ----

PdfPageManagerDialog::UndoEntry PdfPageManagerDialog::_take_for_undo(int row)
{
    QListWidgetItem *item = list_widget->item(row);
    // An item without a record is kept with a default record, its text and its icon, at the row it
    // had when taken.
    UndoEntry entry{row, page_record(item).value_or(PageItemData{}), item->text(), item->icon()};
    delete list_widget->takeItem(row);
    return entry;
}

void PdfPageManagerDialog::_push_undo(UndoGroup group)
{
    // Takes run from the highest row down, so the saved rows are original ones. Sorting ascending
    // lets undo reinsert from the lowest row: rows 5 and 2 taken become 2 then 5.
    std::sort(group.begin(), group.end(), [](const UndoEntry &a, const UndoEntry &b) { return a.row < b.row; });
    undo_stack.push_back(std::move(group));
}

void PdfPageManagerDialog::delete_selected_pages()
{
    const QList<QListWidgetItem *> items = _selected_in_row_order();
    if (items.isEmpty())
        return;
    UndoGroup group;
    // Taking from the highest row first keeps the rows of the items not yet taken valid.
    for (auto it = items.rbegin(); it != items.rend(); ++it)
        group.push_back(_take_for_undo(list_widget->row(*it)));
    _push_undo(std::move(group));
    update_item_labels();
}

void PdfPageManagerDialog::clear_all_pages()
{
    // An empty list asks nothing and adds no undo step.
    if (list_widget->count() == 0)
        return;
    if (prompts::question(this, QStringLiteral("Xác nhận xóa tất cả"),
                          QStringLiteral("Bạn có chắc chắn muốn xóa toàn bộ danh sách trang đang quản lý không?")) !=
        QMessageBox::Yes)
        return;
    UndoGroup group;
    while (list_widget->count() > 0)
        group.push_back(_take_for_undo(list_widget->count() - 1));
    _push_undo(std::move(group));
    update_item_labels();
}

void PdfPageManagerDialog::undo_delete()
{
    if (undo_stack.empty()) {
        show_toast(this, QStringLiteral("ℹ️ Không có thao tác xóa nào để hoàn tác!"), {}, 2500);
        return;
    }
    // Only the latest group is restored. Each call pops one step.
    const UndoGroup group = std::move(undo_stack.back());
    undo_stack.pop_back();
    for (const UndoEntry &entry : group) {
        auto *item = new QListWidgetItem(entry.text);
        store_page_record(item, entry.record);
        // The icon drawn before deletion is set again instead of being redrawn.
        restore_page_icon(item, entry.record, entry.icon);
        item->setSizeHint(PAGE_ITEM_SIZE_HINT);
        // The row is clamped in case the list is shorter than when the pages were deleted. Such
        // pages go to the end.
        list_widget->insertItem(std::clamp(entry.row, 0, list_widget->count()), item);
        item->setSelected(true);
    }
    update_item_labels();
    show_toast(this, QStringLiteral("↩️ Đã khôi phục %1 trang vừa xóa!").arg(group.size()), {}, 2500);
}
