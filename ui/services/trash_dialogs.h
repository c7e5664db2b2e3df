#pragma once
// Two modal dialogs over the application trash: moving files without a usable
// document code into it, and browsing, restoring and deleting what it holds.

#include "engine/rename_records.h"

#include <QDialog>
#include <QStringList>

#include <vector>

class AppTrashManager;
class QTableWidget;

// Moves each file into the trash with reason, in order; the files that could
// not be moved and stay where they were are named in a warning on parent.
// Returns how many moved.
int move_files_to_trash(QWidget *parent, AppTrashManager &trash, const QStringList &paths, const QString &reason);

// Lists the given files with a tick each; moves the ticked ones into the trash.
// Accepted after a confirmed move, rejected otherwise.
class InvalidSyntaxFilesDialog : public QDialog {
    Q_OBJECT
public:
    InvalidSyntaxFilesDialog(std::vector<PreviewItem> invalid_items, AppTrashManager &trash_manager,
                             QWidget *parent = nullptr);

    std::vector<PreviewItem> invalid_items;

private:
    void build_layout();
    void fill_table();
    void set_all_ticked(bool ticked);
    void open_selected();
    void move_ticked_to_trash();

    AppTrashManager &trash_manager_;
    QTableWidget *table_ = nullptr;
};

// Shows the trash's manifest, newest first; opens, restores or deletes one record,
// or empties the whole trash.
class TrashBinDialog : public QDialog {
    Q_OBJECT
public:
    explicit TrashBinDialog(AppTrashManager &trash_manager, QWidget *parent = nullptr);

    // True once any file was restored.
    bool has_restored = false;

    // Fills the table from the manifest.
    void refresh_table();

private:
    void build_layout();
    // Index into the manifest of the topmost selected row; -1 when none.
    int selected_record() const;
    void open_selected();
    void restore_selected();
    void delete_selected();
    void empty_trash();

    AppTrashManager &trash_manager_;
    QTableWidget *table_ = nullptr;
};
