#pragma once
// The tests' view of a size-reduction dialog: its widgets, to use as a user
// would, and its state, to read only.

#include "ui/compressor/compressor_dialog.h"
#include "ui/compressor/compressor_workers.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>

class CompressorDialogProbe {
public:
    explicit CompressorDialogProbe(const PdfCompressorDialog &dialog) : d_(dialog) {}

    QTableWidget *table() const { return d_.table; }
    QLabel *lbl_status() const { return d_.lbl_status; }
    QCheckBox *chk_overwrite() const { return d_.chk_overwrite; }
    QPushButton *btn_compress() const { return d_.btn_compress; }
    QLineEdit *txt_branch_folder() const { return d_.txt_branch_folder; }
    QPushButton *btn_mode_branch() const { return d_.btn_mode_branch; }
    QLineEdit *txt_batch_folder() const { return d_.txt_batch_folder; }
    QPushButton *btn_signed() const { return d_.btn_signed; }
    QLineEdit *txt_single_path() const { return d_.txt_single_path; }
    QCheckBox *chk_rule_page() const { return d_.chk_rule_page; }
    QPushButton *btn_undo() const { return d_.btn_undo; }
    QLabel *lbl_save_hint() const { return d_.lbl_save_hint; }
    QCheckBox *chk_rule_file() const { return d_.chk_rule_file; }
    QPushButton *btn_mode_batch() const { return d_.btn_mode_batch; }
    QLabel *lbl_rule_page() const { return d_.lbl_rule_page; }
    QLabel *lbl_rule_file() const { return d_.lbl_rule_file; }
    QLabel *lbl_summary() const { return d_.lbl_summary; }
    QLabel *lbl_inspector() const { return d_.lbl_inspector; }
    QCheckBox *chk_recursive() const { return d_.chk_recursive; }
    QPushButton *btn_mode_single() const { return d_.btn_mode_single; }

    UserActivityLogger *logger() const { return d_.logger; }
    const CompressionFileList &files() const { return d_.batch_files_info; }
    const CompressionFileList &other_files() const { return d_.branch_non_pdf_files; }
    const std::vector<UndoBackupItem> &undo_backups() const { return d_.undo_backups.items(); }
    BatchScanWorker *batch_scan_worker() const { return d_.batch_scan_worker.data(); }
    bool scanning() const { return d_._scanning; }
    bool allow_signature_removal() const { return d_._allow_signature_removal; }
    CompressorMode mode() const { return d_._mode(); }
    CompressionRules rules() const { return d_._rules(); }

private:
    const PdfCompressorDialog &d_;
};
