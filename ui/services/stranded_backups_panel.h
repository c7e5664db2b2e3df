#pragma once
// The recovery tool's list of the size tool's undo backups whose program
// ended before their undo or close (pdf/sizing/size_backups.h): each with the
// file it belongs to, its size and time, to put back over that file or delete,
// after a question. Hidden while there are none.

#include "pdf/sizing/size_backups.h"

#include <QFrame>
#include <QMessageBox>
#include <QString>

#include <vector>

class QLabel;
class QPushButton;
class QTableWidget;

class StrandedBackupsPanel : public QFrame {
    Q_OBJECT
public:
    explicit StrandedBackupsPanel(const QString &folder = backup_folder_path(), QWidget *parent = nullptr);

    // Lists the folder's stranded backups again.
    void refresh();

protected:
    void showEvent(QShowEvent *event) override;

private:
    void fill_table();
    void fit_table_height();
    std::vector<int> selected_rows() const;
    // "'name' (size, lưu lúc time)" of one backup.
    QString described(const StrandedBackup &backup) const;
    // The selected rows once the user said Yes to the question about them
    // (one: with %1 the one backup described; many: with %1 their count).
    std::vector<int> confirmed_rows(const QString &title, const QString &one, const QString &many,
                                    QMessageBox::StandardButton default_button);
    void restore_selected();
    void delete_selected();

    QString folder_;
    // Row i of the table shows backups[i].
    std::vector<StrandedBackup> backups;

    QLabel *lbl_backups = nullptr;
    QTableWidget *table_backups = nullptr;
    QPushButton *btn_restore_backup = nullptr;
    QPushButton *btn_delete_backup = nullptr;
};
