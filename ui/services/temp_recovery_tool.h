#pragma once
// The recovery tool for files stuck under "__temp_rename_" names: scan a
// folder tree, propose names, preview page 1, rename all named files. The
// temporaries of interrupted writes are listed beside them, never renamed.
// Below, the size tool's undo backups left by a program that ended before
// their undo, to put back or delete.

#include "engine/rule_map.h"
#include "engine/temp_name_detection.h"

#include <QDialog>
#include <QString>

#include <vector>

class QLabel;
class QLineEdit;
class QProgressBar;
class RecoveryPreviewPanel;
class StrandedBackupsPanel;
class QPushButton;
class QSplitter;
class QTableWidget;
class QTableWidgetItem;

// Name offered to the record at position (from 1) of its folder.
QString scan_order_name(int position);

class TempRenameRecoveryDialog : public QDialog {
    Q_OBJECT
public:
    explicit TempRenameRecoveryDialog(const QString &initial_folder = {}, RuleMapPtr rules_dict = nullptr,
                                      QWidget *parent = nullptr);

    void scan_folder();

protected:
    void showEvent(QShowEvent *event) override;

private:
    friend class TempRecoveryProbe;   // tests

    void _setup_ui();
    QWidget *_build_header();
    QWidget *_build_table_side();
    void _browse_folder();
    void _set_info(const QString &text, const QString &color);
    void _set_scan_busy(bool busy);
    // Fills the record's proposal; returns its detection type.
    QString _detect(TempRenameRecord &record);
    void _fill_table();
    void _set_name_cell(int row, const QString &name, const QString &color);
    void _on_selection_changed();
    void _on_item_changed(QTableWidgetItem *item);
    void _auto_fill_sequence_order();
    void _start_recovery();

    // The records of the last scan; table row i shows record i.
    std::vector<TempRenameRecord> items;

    QLineEdit *txt_folder = nullptr;
    QPushButton *btn_browse = nullptr;
    QPushButton *btn_scan = nullptr;
    QLabel *lbl_info = nullptr;
    QTableWidget *table = nullptr;
    QProgressBar *progress_bar = nullptr;
    QPushButton *btn_auto_fill = nullptr;
    QPushButton *btn_recover = nullptr;
    QPushButton *btn_close = nullptr;
    QSplitter *splitter = nullptr;
    StrandedBackupsPanel *backups_panel = nullptr;

    RuleMapPtr rules_dict_;
    RecoveryPreviewPanel *preview_ = nullptr;
};
