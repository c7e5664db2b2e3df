#pragma once
// The page manager's list: pages loaded from PDFs and image files, their
// labels, their order, and deletions kept for undo.

#include "ui/booklet/page_item_data.h"

#include <QIcon>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>
#include <vector>

class QListWidgetItem;
class QWidget;
class SmoothDragListWidget;

class PageListEditor : public QObject {
    Q_OBJECT
public:
    // window: where its messages show; the list widget is made here, for the
    // window to lay out.
    explicit PageListEditor(QWidget *window);

    SmoothDragListWidget *list() const { return list_; }

    // ---- loading ----
    void load_image_file(const QString &path, bool append);
    void load_pdf_file(const QString &path, bool append);
    // Each path by its kind; the first replaces the list when replace_first is set.
    void load_paths(const QStringList &paths, bool replace_first);
    void browse_and_load();
    void browse_and_insert_pdfs();
    void browse_and_insert_images();
    // A file still coming in stops once the window has closed.
    void set_closed(bool closed) { closed_ = closed; }

    // ---- labels, order ----
    void update_item_labels();
    QList<QListWidgetItem *> selected_in_row_order() const;
    void move_selected_left();
    void move_selected_right();
    void move_selected_to_first();
    void move_selected_to_last();

    // ---- deletion and undo ----
    void delete_selected_pages();
    void clear_all_pages();
    void undo_delete();
    // Deletes these rows as one undo step.
    void delete_rows(std::vector<int> rows);
    // Deleted pages of a file that matches keep only their picture.
    void forget_undo_paths(const std::function<bool(const QString &)> &matches);
    std::size_t undo_steps() const { return undo_stack_.size(); }
    // Deletes the selected pages just saved, as one undo step; not an edit of the list.
    void delete_saved_selection();

    // ---- unsaved edits ----
    // Whether the list holds an edit no save has written: a page turned,
    // mirrored, cropped or joined, or the list rearranged (pages moved,
    // inserted or deleted). A list as loaded holds none.
    bool has_unsaved_edits() const;
    // These pages were changed.
    void mark_edited(const QList<QListWidgetItem *> &items);
    // These pages were written as they are now; whole_list: they are the whole list, in its order.
    void mark_written(const QList<QListWidgetItem *> &items, bool whole_list);

signals:
    // After every relabelling, with the number of pages.
    void labels_updated(int count);

private:
    // One deleted item: where it was, its record, label and icon.
    struct UndoEntry {
        int row = 0;
        PageItemData record;
        QString text;
        QIcon icon;
    };
    using UndoGroup = std::vector<UndoEntry>;

    int insertion_row() const;
    // Each inserts the file's items from row on and returns how many it inserted.
    int load_image_at(const QString &path, int row);
    int load_pdf_at(const QString &path, int row);
    void insert_files(const QStringList &files, bool as_images);
    void reinsert(const QList<QListWidgetItem *> &items, const QList<int> &rows);
    UndoEntry take_for_undo(int row);
    void push_undo(UndoGroup group);
    // A new list, as loaded: no edit in it yet.
    void start_list();

    QWidget *window_;
    SmoothDragListWidget *list_;
    std::vector<UndoGroup> undo_stack_;
    bool closed_ = false;
    bool rearranged_ = false;
};
