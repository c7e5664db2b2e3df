/*
 * Exposes the size-reduction dialog's inner parts to tests by reaching through its file table, run
 * bar, modes pane, rules pane, and its run and scan holders. Widget accessors return live pointers
 * that a test can click or type into. State accessors return const references or values that are
 * read at the moment of the call.
 */
#pragma once
// The tests' view of a size-reduction dialog: its widgets, to use as a user
// would, and its state, to read only.

#include "ui/compressor/compressor_dialog.h"
#include "ui/compressor/compressor_file_table.h"
#include "ui/compressor/compressor_modes_pane.h"
#include "ui/compressor/compressor_rules_pane.h"
#include "ui/compressor/compressor_run_bar.h"
#include "ui/compressor/compressor_runs.h"
#include "ui/compressor/compressor_scans.h"
#include "ui/compressor/compressor_workers.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>

class CompressorDialogProbe {
public:
    // The probe keeps only a reference, so it must not outlive the dialog it was built on.
    explicit CompressorDialogProbe(const PdfCompressorDialog &dialog) : d_(dialog) {}

    // Each accessor goes through one part pointer of the dialog, so it returns the widget that
    // part holds at call time.
    QTableWidget *table() const { return d_.table_->table; }
    QLabel *lbl_summary() const { return d_.table_->lbl_summary; }
    QLabel *lbl_inspector() const { return d_.table_->lbl_inspector; }

    QLabel *lbl_status() const { return d_.bar_->lbl_status; }
    QCheckBox *chk_overwrite() const { return d_.bar_->chk_overwrite; }
    QPushButton *btn_compress() const { return d_.bar_->btn_compress; }
    QPushButton *btn_signed() const { return d_.bar_->btn_signed; }
    QPushButton *btn_undo() const { return d_.bar_->btn_undo; }
    QLabel *lbl_save_hint() const { return d_.bar_->lbl_save_hint; }

    QPushButton *btn_mode_single() const { return d_.modes_->btn_mode_single; }
    QPushButton *btn_mode_batch() const { return d_.modes_->btn_mode_batch; }
    QPushButton *btn_mode_branch() const { return d_.modes_->btn_mode_branch; }
    QLineEdit *txt_single_path() const { return d_.modes_->txt_single_path; }
    QLineEdit *txt_batch_folder() const { return d_.modes_->txt_batch_folder; }
    QLineEdit *txt_branch_folder() const { return d_.modes_->txt_branch_folder; }
    QCheckBox *chk_recursive() const { return d_.modes_->chk_recursive; }

    QCheckBox *chk_rule_file() const { return d_.rules_->chk_rule_file; }
    QCheckBox *chk_rule_page() const { return d_.rules_->chk_rule_page; }
    QLabel *lbl_rule_file() const { return d_.rules_->lbl_rule_file; }
    QLabel *lbl_rule_page() const { return d_.rules_->lbl_rule_page; }

    UserActivityLogger *logger() const { return d_.logger; }
    // Both lists are references into the table part and so follow its later changes; a test that
    // needs a snapshot must copy them.
    const CompressionFileList &files() const { return d_.table_->files(); }
    const CompressionFileList &other_files() const { return d_.table_->other_files(); }
    // Returns the backup holder's items by reference, not as a copy.
    const std::vector<UndoBackupItem> &undo_backups() const { return d_.runs_->undo_backups.items(); }
    // The worker is taken out of its holder with data(), so this is null when no worker is held.
    BatchScanWorker *batch_scan_worker() const { return d_.scans_->batch_scan_worker.data(); }
    bool scanning() const { return d_.scans_->scanning(); }
    bool allow_signature_removal() const { return d_.runs_->allow_signature_removal_; }
    // mode and rules are returned by value, as the panes report them at this moment.
    CompressorMode mode() const { return d_.modes_->mode(); }
    CompressionRules rules() const { return d_.rules_->rules(); }

private:
    // Reference to the dialog under test; every accessor reads through it.
    const PdfCompressorDialog &d_;
};
