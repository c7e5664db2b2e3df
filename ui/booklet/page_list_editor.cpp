// The page manager's list: loading files, labels, ordering, deletion and undo.

#include "ui/booklet/page_list_editor.h"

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
// Set on a page changed since it was last written.
constexpr int UNSAVED_EDIT_ROLE = Qt::UserRole + 2;

// The kind is judged by suffix only. A path with any other suffix, or none, is loaded as a PDF.
bool has_image_suffix(const QString &path) { return IMAGE_SUFFIXES.contains(QFileInfo(path).suffix().toLower()); }

// File dialogs start in the folder of the list's first source file.
QString start_folder(const QListWidget &list)
{
    // Spreads have an empty doc_path and are passed over. With no source file in the list,
    // folder_of is asked with no path.
    for (int i = 0; i < list.count(); ++i)
        if (const std::optional<PageItemData> r = page_record(list.item(i)); r && !r->doc_path.isEmpty())
            return prompts::folder_of(r->doc_path);
    return prompts::folder_of({});
}

}  // namespace

// The list widget is made without a parent, for the window to lay out. A drag reorder counts as
// rearranging the list.
PageListEditor::PageListEditor(QWidget *window) : QObject(window), window_(window), list_(new SmoothDragListWidget)
{
    connect(list_, &SmoothDragListWidget::itemsReordered, this, [this] { rearranged_ = true; });
}

void PageListEditor::start_list()
{
    // Clearing deletes every item. The undo stack is left as it is.
    list_->clear();
    rearranged_ = false;
}

// ---- loading ----

void PageListEditor::load_paths(const QStringList &paths, bool replace_first)
{
    for (int i = 0; i < paths.size(); ++i)
    {
        // Only the first path may replace the list. Every later path appends, so one call with
        // replace_first loads several files into a fresh list.
        const bool append = !(replace_first && i == 0);
        if (has_image_suffix(paths[i]))
            load_image_file(paths[i], append);
        else
            load_pdf_file(paths[i], append);
    }
}

int PageListEditor::insertion_row() const
{
    const QList<QListWidgetItem *> selected = list_->selectedItems();
    // The insertion row is one past the row of the last entry selectedItems returns. With nothing
    // selected it is the end: in a list of 10 items, row 10.
    return selected.isEmpty() ? list_->count() : list_->row(selected.last()) + 1;
}

void PageListEditor::load_image_file(const QString &path, bool append)
{
    if (!QFileInfo::exists(path)) {
        prompts::warning(window_, QStringLiteral("Lỗi"), QStringLiteral("Không tìm thấy file hình ảnh:\n%1").arg(path));
        return;
    }
    // The list is cleared only after the file is found, so a missing file leaves the old list in
    // place.
    if (!append)
        start_list();
    load_image_at(path, insertion_row());
    update_item_labels();
}

void PageListEditor::load_pdf_file(const QString &path, bool append)
{
    if (!QFileInfo::exists(path)) {
        prompts::warning(window_, QStringLiteral("Lỗi"), QStringLiteral("Không tìm thấy file:\n%1").arg(path));
        return;
    }
    if (!append)
        start_list();
    load_pdf_at(path, insertion_row());
    update_item_labels();
}

int PageListEditor::load_image_at(const QString &path, int row)
{
    try {
        // If the image reader gives a null picture, page 0 is rendered through the PDF renderer at
        // 72 dpi instead. The record keeps page_index 0 and no turn or mirror.
        QImage picture = read_image_picture(path);
        if (picture.isNull())
            picture = render_page_picture(path, 0, THUMBNAIL_DPI);
        PageItemData record;
        record.doc_path = path;
        record.orig_pixmap = QPixmap::fromImage(std::move(picture));
        record.source_name = QFileInfo(path).fileName();
        record.is_image = true;
        list_->insertItem(row, new_page_item(record));
        // The return value, 1 or 0, lets insert_files move its row past what was inserted.
        return 1;
    } catch (const std::exception &e) {
        prompts::critical(window_, QStringLiteral("Lỗi nạp tệp ảnh"),
                          QStringLiteral("Không thể đọc tệp hình ảnh:\n%1").arg(QString::fromUtf8(e.what())));
        return 0;
    }
}

int PageListEditor::load_pdf_at(const QString &path, int row)
{
    const QString name = QFileInfo(path).fileName();
    int inserted = 0;
    try {
        // Each rendered page is inserted right after the one before, at row, row+1, and so on.
        // Returning false from the callback stops the rendering once set_closed(true) has been
        // called. After a throw, pages already inserted stay and are counted.
        pages::render_document_pages(path, THUMBNAIL_DPI, [&](int page, int, mu::Bgrx &&picture) {
            PageItemData record;
            record.doc_path = path;
            record.page_index = page;
            record.orig_pixmap = QPixmap::fromImage(image_from_bgrx(std::move(picture)));
            record.source_name = name;
            list_->insertItem(row + inserted++, new_page_item(record));
            // The window keeps drawing; input waits until the file is in.
            QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
            return !closed_;
        });
    } catch (const std::exception &e) {
        prompts::critical(window_, QStringLiteral("Lỗi nạp file PDF"),
                          QStringLiteral("Không thể đọc file PDF:\n%1").arg(QString::fromUtf8(e.what())));
    }
    return inserted;
}

void PageListEditor::insert_files(const QStringList &files, bool as_images)
{
    // row moves past each file's pages so the files land in the given order. With the selection
    // ending at row 3, a two-page a.pdf goes to rows 4 and 5, and b.png then goes to row 6.
    int row = insertion_row();
    const int before = list_->count();
    for (const QString &path : files) {
        const bool image = as_images || has_image_suffix(path);
        if (!QFileInfo::exists(path)) {
            prompts::warning(window_, QStringLiteral("Lỗi"),
                             (image ? QStringLiteral("Không tìm thấy file hình ảnh:\n%1")
                                    : QStringLiteral("Không tìm thấy file:\n%1"))
                                 .arg(path));
            continue;
        }
        row += image ? load_image_at(path, row) : load_pdf_at(path, row);
    }
    // Inserting counts as rearranging only when the count grew. If every file was missing or
    // failed, the flag is left as it was.
    rearranged_ = rearranged_ || list_->count() != before;
    update_item_labels();
}

void PageListEditor::browse_and_load()
{
    const QStringList files = prompts::open_files(
        window_, QStringLiteral("Chọn một hoặc nhiều file PDF hoặc Hình ảnh để nạp"), start_folder(*list_),
        QStringLiteral("Tất cả file hỗ trợ (*.pdf *.png *.jpg *.jpeg *.bmp *.webp *.tiff *.tif);;File PDF (*.pdf);;"
                       "Hình ảnh (*.png *.jpg *.jpeg *.bmp *.webp *.tiff *.tif);;Tất cả tệp (*.*)"));
    // A cancelled dialog gives no files and leaves the list alone.
    if (files.isEmpty())
        return;
    // The list is emptied first and every file appends to it, so no selection can shift where they
    // go.
    start_list();
    load_paths(files, false);
}

void PageListEditor::browse_and_insert_pdfs()
{
    const QStringList files = prompts::open_files(window_, QStringLiteral("Chọn một hoặc nhiều file PDF để chèn"),
                                                  start_folder(*list_), QStringLiteral("File PDF (*.pdf);;Tất cả tệp (*.*)"));
    insert_files(files, false);
}

void PageListEditor::browse_and_insert_images()
{
    const QStringList files = prompts::open_files(
        window_, QStringLiteral("Chọn một hoặc nhiều file hình ảnh để chèn"), start_folder(*list_),
        QStringLiteral("File Hình Ảnh (*.png *.jpg *.jpeg *.bmp *.webp *.tiff *.tif);;Tất cả tệp (*.*)"));
    insert_files(files, true);
}

// ---- labels ----

void PageListEditor::update_item_labels()
{
    const int n = list_->count();
    for (int i = 0; i < n; ++i) {
        QListWidgetItem *item = list_->item(i);
        const std::optional<PageItemData> record = page_record(item);
        if (!record)
            continue;
        // Labels come from the row, so every item is renumbered after any move, insert or delete.
        // Items without a record keep their text.
        refresh_page_icon(item, *record);
        item->setText(page_item_label(i, *record));
    }
    emit labels_updated(n);
}

// ---- ordering ----

QList<QListWidgetItem *> PageListEditor::selected_in_row_order() const
{
    QList<QListWidgetItem *> items = list_->selectedItems();
    // selectedItems follows the order of selecting, so it is sorted by row here.
    std::sort(items.begin(), items.end(),
              [this](auto *a, auto *b) { return list_->row(a) < list_->row(b); });
    return items;
}

// Takes the items out (highest row first) and puts them back at rows, in order.
void PageListEditor::reinsert(const QList<QListWidgetItem *> &items, const QList<int> &rows)
{
    QList<QListWidgetItem *> by_row = items;
    // Items are taken from the highest row down so each take leaves the rows of the rest
    // unchanged. rows[i] belongs to items[i].
    std::sort(by_row.begin(), by_row.end(),
              [this](auto *a, auto *b) { return list_->row(a) > list_->row(b); });
    for (QListWidgetItem *item : by_row)
        list_->takeItem(list_->row(item));
    QList<std::pair<int, QListWidgetItem *>> placed;
    for (int i = 0; i < items.size(); ++i)
        placed.push_back({rows[i], items[i]});
    // Inserting by ascending target row puts each item where it belongs, with the lower ones
    // already in place. Moving rows 2 and 3 left takes 3, then 2, and inserts at 1, then 2.
    std::sort(placed.begin(), placed.end(), [](const auto &a, const auto &b) { return a.first < b.first; });
    for (const auto &[row, item] : placed) {
        list_->insertItem(row, item);
        item->setSelected(true);
    }
    rearranged_ = true;
    update_item_labels();
}

void PageListEditor::move_selected_left()
{
    const QList<QListWidgetItem *> items = selected_in_row_order();
    // The whole selection shifts by one, gaps included: rows 2 and 5 become 1 and 4. Nothing moves
    // when the first selected item is already at row 0.
    if (items.isEmpty() || list_->row(items.first()) == 0)
        return;
    QList<int> rows;
    for (QListWidgetItem *item : items)
        rows << list_->row(item) - 1;
    reinsert(items, rows);
}

void PageListEditor::move_selected_right()
{
    const QList<QListWidgetItem *> items = selected_in_row_order();
    // Nothing moves when the last selected item is already at the end.
    if (items.isEmpty() || list_->row(items.last()) == list_->count() - 1)
        return;
    QList<int> rows;
    for (QListWidgetItem *item : items)
        rows << list_->row(item) + 1;
    reinsert(items, rows);
}

void PageListEditor::move_selected_to_first()
{
    const QList<QListWidgetItem *> items = selected_in_row_order();
    if (items.isEmpty())
        return;
    QList<int> rows;
    for (int i = 0; i < items.size(); ++i)
        rows << i;
    reinsert(items, rows);
}

void PageListEditor::move_selected_to_last()
{
    const QList<QListWidgetItem *> items = selected_in_row_order();
    if (items.isEmpty())
        return;
    // The selection fills the tail in row order. With 10 items and 3 selected, they go to rows 7,
    // 8 and 9.
    const int first = list_->count() - static_cast<int>(items.size());
    QList<int> rows;
    for (int i = 0; i < items.size(); ++i)
        rows << first + i;
    reinsert(items, rows);
}

// ---- deletion and undo ----

PageListEditor::UndoEntry PageListEditor::take_for_undo(int row)
{
    QListWidgetItem *item = list_->item(row);
    // An item without a record is kept with a default record. The entry holds the row the item had
    // at the moment it was taken.
    UndoEntry entry{row, page_record(item).value_or(PageItemData{}), item->text(), item->icon()};
    delete list_->takeItem(row);
    return entry;
}

void PageListEditor::push_undo(UndoGroup group)
{
    // Callers take items from the highest row down, so each saved row is the item's original one.
    // Sorting ascending lets undo reinsert from the lowest row: rows 5 and 2 taken become 2 then 5
    // and land back in place.
    std::sort(group.begin(), group.end(), [](const UndoEntry &a, const UndoEntry &b) { return a.row < b.row; });
    undo_stack_.push_back(std::move(group));
}

void PageListEditor::delete_saved_selection()
{
    const QList<QListWidgetItem *> items = selected_in_row_order();
    if (items.isEmpty())
        return;
    UndoGroup group;
    // Taking from the highest row first keeps the rows of the items not yet taken valid.
    // rearranged_ is not touched here.
    for (auto it = items.rbegin(); it != items.rend(); ++it)
        group.push_back(take_for_undo(list_->row(*it)));
    push_undo(std::move(group));
    update_item_labels();
}

void PageListEditor::delete_selected_pages()
{
    // rearranged_ is set before the items go, and only when something is selected.
    rearranged_ = rearranged_ || !list_->selectedItems().isEmpty();
    delete_saved_selection();
}

void PageListEditor::clear_all_pages()
{
    // An empty list asks nothing and adds no undo step.
    if (list_->count() == 0)
        return;
    if (prompts::question(window_, QStringLiteral("Xác nhận xóa tất cả"),
                          QStringLiteral("Bạn có chắc chắn muốn xóa toàn bộ danh sách trang đang quản lý không?")) !=
        QMessageBox::Yes)
        return;
    UndoGroup group;
    while (list_->count() > 0)
        group.push_back(take_for_undo(list_->count() - 1));
    push_undo(std::move(group));
    rearranged_ = true;
    update_item_labels();
}

void PageListEditor::undo_delete()
{
    if (undo_stack_.empty()) {
        show_toast(window_, QStringLiteral("ℹ️ Không có thao tác xóa nào để hoàn tác!"), {}, 2500);
        return;
    }
    // Only the latest group is restored. Each undo call pops one step.
    const UndoGroup group = std::move(undo_stack_.back());
    undo_stack_.pop_back();
    for (const UndoEntry &entry : group) {
        auto *item = new QListWidgetItem(entry.text);
        store_page_record(item, entry.record);
        // The icon drawn before deletion is set again instead of being redrawn.
        restore_page_icon(item, entry.record, entry.icon);
        item->setSizeHint(PAGE_ITEM_SIZE_HINT);
        // The row is clamped in case the list is shorter now than when the pages were deleted.
        // Such pages then go to the end.
        list_->insertItem(std::clamp(entry.row, 0, list_->count()), item);
        item->setSelected(true);
    }
    rearranged_ = true;
    update_item_labels();
    show_toast(window_, QStringLiteral("↩️ Đã khôi phục %1 trang vừa xóa!").arg(group.size()), {}, 2500);
}

void PageListEditor::delete_rows(std::vector<int> rows)
{
    // Rows are sorted from the highest down and duplicates dropped. Rows out of range are skipped.
    // With 10 items, {2, 5, 2, 99} takes row 5, then row 2.
    std::sort(rows.begin(), rows.end(), std::greater<>());
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
    UndoGroup group;
    for (int row : rows)
        if (row >= 0 && row < list_->count())
            group.push_back(take_for_undo(row));
    // If no row was valid, no undo step is pushed and the list is not marked rearranged. The
    // labels are still refreshed.
    if (!group.empty()) {
        push_undo(std::move(group));
        rearranged_ = true;
    }
    update_item_labels();
}

void PageListEditor::forget_undo_paths(const std::function<bool(const QString &)> &matches)
{
    // Only doc_path is cleared. The record's pictures, turn and label stay, so an undo brings back
    // the page as it was shown.
    for (UndoGroup &group : undo_stack_)
        for (UndoEntry &entry : group)
            if (matches(entry.record.doc_path))
                entry.record.doc_path.clear();
}

// ---- unsaved edits ----

bool PageListEditor::has_unsaved_edits() const
{
    // Any reorder, insert or delete is enough. Otherwise one flagged page is enough.
    if (rearranged_)
        return true;
    for (int i = 0; i < list_->count(); ++i)
        if (list_->item(i)->data(UNSAVED_EDIT_ROLE).toBool())
            return true;
    return false;
}

void PageListEditor::mark_edited(const QList<QListWidgetItem *> &items)
{
    for (QListWidgetItem *item : items)
        item->setData(UNSAVED_EDIT_ROLE, true);
}

void PageListEditor::mark_written(const QList<QListWidgetItem *> &items, bool whole_list)
{
    for (QListWidgetItem *item : items)
        item->setData(UNSAVED_EDIT_ROLE, QVariant());
    // Only a write of the whole list in its order clears the rearranged mark. Clearing per-page
    // flags alone leaves it set.
    if (whole_list)
        rearranged_ = false;
}
