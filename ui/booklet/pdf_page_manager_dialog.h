#pragma once
// The page manager: a list of pages taken from PDFs and image files, reordered,
// inserted, deleted (with undo), turned, mirrored, cropped, joined into spreads
// and written to new PDFs. No source file changes until an export writes.

#include "ui/booklet/page_item_data.h"

#include <QDialog>
#include <QIcon>
#include <QPixmap>
#include <QString>
#include <QStringList>

#include <vector>

class QCheckBox;
class QLabel;
class QListWidgetItem;
class QPushButton;
class SmoothDragListWidget;

namespace pages {
struct AssemblyLayout;
class BlankPageFinder;
}

class PdfPageManagerDialog : public QDialog {
    Q_OBJECT
public:
    // One path, several paths or none; existing paths load when the window first shows.
    explicit PdfPageManagerDialog(const QStringList &initial_pdf_path = {}, QWidget *parent = nullptr);
    explicit PdfPageManagerDialog(const QString &initial_pdf_path, QWidget *parent = nullptr);

    // Loads the paths given at construction (once; also run on the first show).
    void load_initial_files();

    // ---- loading and editing ----
    void load_image_file(const QString &path, bool append = true);
    void load_pdf_file(const QString &path, bool append = false);
    void update_item_labels();
    void move_selected_left();
    void move_selected_right();
    void move_selected_to_first();
    void move_selected_to_last();
    void delete_selected_pages();
    void clear_all_pages();
    void undo_delete();

    // ---- transforms, crop, merge, zoom ----
    void rotate_selected_pages(int angle_delta);
    void flip_selected_pages(bool horizontal = false, bool vertical = false);
    void crop_selected_page();
    void merge_selected_pages();
    QPixmap _get_page_rendered_pixmap(const PageItemData &record);
    void _zoom_selected_item(QListWidgetItem *item = nullptr);
    void _zoom_page(int row);

    // ---- exports ----
    void export_pdf();
    Q_INVOKABLE void export_selected_pages();
    void export_and_delete_selected();

    // ---- blank pages ----
    bool _is_page_blank(const PageItemData &record);
    void delete_blank_pages();

    // One deleted item: where it was, its record, label and icon.
    struct UndoEntry {
        int row = 0;
        PageItemData record;
        QString text;
        QIcon icon;
    };
    using UndoGroup = std::vector<UndoEntry>;
    std::vector<UndoGroup> undo_stack;

    const QStringList initial_pdf_path;

    SmoothDragListWidget *list_widget = nullptr;
    QLabel *lbl_page_count = nullptr;
    QCheckBox *chk_auto_open = nullptr;
    QCheckBox *chk_overwrite = nullptr;
    QPushButton *btn_export_all = nullptr;
    QPushButton *btn_export_selected = nullptr;
    QPushButton *btn_export_delete = nullptr;

public slots:
    // Closing also stops a file that is still coming in.
    void done(int result) override;

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    void _build_ui();
    QWidget *_build_header();
    QLayout *_build_toolbar_1();
    QLayout *_build_toolbar_2();
    QLayout *_build_bottom_row();
    void _build_shortcuts();

    // Loading.
    void _load_paths(const QStringList &paths, bool replace_first);
    void _load_by_kind(const QString &path, bool append);
    void _browse_and_load();
    void _browse_and_insert_pdfs();
    void _browse_and_insert_images();
    int _insertion_row() const;
    // Each inserts the file's items from row on and returns how many it inserted.
    int _load_image_at(const QString &path, int row);
    int _load_pdf_at(const QString &path, int row);
    void _insert_files(const QStringList &files, bool as_images);
    void _clear_list();

    // Editing.
    QList<QListWidgetItem *> _selected_in_row_order() const;
    void _reinsert(const QList<QListWidgetItem *> &items, const QList<int> &rows);
    UndoEntry _take_for_undo(int row);
    void _push_undo(UndoGroup group);
    bool _zoom_key_allowed() const;

    // Exports.
    enum class ExportKind { All, Selected, SelectedThenDelete };
    void _export(ExportKind kind);
    QString _default_base_name() const;
    QString _first_source_pdf() const;
    // The first PDF given at opening, while the list still holds a page of it.
    QString _overwrite_target() const;
    // The overwrite box's tool tip names the file save all would write over.
    void _update_overwrite_tip();
    QString _ask_save_path(const QString &title, const QString &fallback_name);
    void _after_overwrite(const QList<QListWidgetItem *> &written, const QString &target,
                          const pages::AssemblyLayout &layout);

    // Blank pages.
    bool _judge_blank(pages::BlankPageFinder &finder, const PageItemData &record);

    bool initial_loaded_ = false;
    bool closed_ = false;
};
