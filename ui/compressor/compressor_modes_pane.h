#pragma once
// Step 1 of the size tool: what to check — one file, a folder (with or
// without its subfolders) or a whole party cell — and its path, typed,
// browsed for or dropped on the window.

#include "ui/compressor/compressor_view.h"

#include <QFrame>
#include <QString>

class QButtonGroup;
class QCheckBox;
class QLineEdit;
class QPushButton;

class CompressorModesPane : public QFrame {
    Q_OBJECT
public:
    explicit CompressorModesPane(QWidget *parent = nullptr);

    CompressorMode mode() const;
    // The chosen mode's line alone shows.
    void show_mode_row();

    // The boxes' paths, trimmed.
    QString single_path() const;
    QString batch_folder() const;
    QString branch_folder() const;
    bool recursive() const;

    // A path dropped on the window: a folder goes to the folder box (the branch
    // box in branch mode), a PDF to the file box; the mode follows where it must.
    // Emits what a user's choice there would.
    void take_dropped(const QString &path);

signals:
    void mode_changed();
    // The file box was typed in: what is listed no longer stands for it.
    void single_path_edited();
    // Typing in the file box ended (the file may be the one listed already).
    void single_path_finished();
    // A path to check, chosen in a dialog or dropped (the file's path as given).
    void single_chosen(const QString &path);
    void batch_chosen();
    void branch_chosen();

private:
    friend class CompressorDialogProbe;   // tests

    // The three mode buttons, one exclusive group, "Một file" chosen.
    QWidget *build_mode_buttons();
    // Each mode's path line, side by side (show_mode_row shows the chosen one's).
    QWidget *build_path_rows();
    void connect_controls();

    void browse_single_pdf();
    void browse_batch_folder();
    void browse_branch_folder();

    QPushButton *btn_mode_single = nullptr;
    QPushButton *btn_mode_batch = nullptr;
    QPushButton *btn_mode_branch = nullptr;
    QButtonGroup *mode_group_ = nullptr;
    QWidget *row_single = nullptr;
    QWidget *row_batch = nullptr;
    QWidget *row_branch = nullptr;
    QLineEdit *txt_single_path = nullptr;
    QLineEdit *txt_batch_folder = nullptr;
    QLineEdit *txt_branch_folder = nullptr;
    QCheckBox *chk_recursive = nullptr;
    QPushButton *btn_browse_single = nullptr;
    QPushButton *btn_browse_batch = nullptr;
    QPushButton *btn_browse_branch = nullptr;
};
