// The compressor dialog's modes, scans and drag and drop.

#include "pdf/sizing/size_scan.h"
#include "ui/compressor/compressor_dialog.h"
#include "ui/compressor/compressor_workers.h"
#include "ui/compressor/page_size_chart.h"
#include "ui/services/prompts.h"
#include "widgets/mark_room.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QProgressBar>
#include <QPushButton>
#include <QTableWidget>
#include <QTimer>
#include <QUrl>

namespace {

// The longest wait, in ms, for a cancelled scan thread. A worker still running after this is left
// to end on its own, and its signals are dropped as stale.
constexpr int kScanWaitMs = 1000;

// An empty path is rejected before QFileInfo sees it; a folder path fails this check.
bool is_existing_file(const QString &path) { return !path.isEmpty() && QFileInfo(path).isFile(); }
bool is_existing_folder(const QString &path) { return !path.isEmpty() && QFileInfo(path).isDir(); }

}  // namespace

// Batch is checked first, then branch; when neither button is checked the mode is single.
CompressorMode PdfCompressorDialog::_mode() const
{
    if (btn_mode_batch->isChecked())
        return CompressorMode::batch;
    if (btn_mode_branch->isChecked())
        return CompressorMode::branch;
    return CompressorMode::single;
}

// Built in field order: the file rule from its check box, then the page rule from its.
CompressionRules PdfCompressorDialog::_rules() const { return {chk_rule_file->isChecked(), chk_rule_page->isChecked()}; }

void PdfCompressorDialog::_connect()
{
    connect(chk_rule_file, &QCheckBox::toggled, this, &PdfCompressorDialog::_on_rules_changed);
    connect(chk_rule_page, &QCheckBox::toggled, this, &PdfCompressorDialog::_on_rules_changed);
    // toggled fires for the button being unchecked as well as the one being checked;
    // _on_mode_toggled lets only the latter through.
    for (QPushButton *b : {btn_mode_single, btn_mode_batch, btn_mode_branch})
        connect(b, &QPushButton::toggled, this, &PdfCompressorDialog::_on_mode_toggled);
    connect(btn_browse_single, &QPushButton::clicked, this, &PdfCompressorDialog::browse_single_pdf);
    connect(btn_browse_batch, &QPushButton::clicked, this, &PdfCompressorDialog::browse_batch_folder);
    connect(btn_browse_branch, &QPushButton::clicked, this, &PdfCompressorDialog::browse_branch_folder);
    connect(txt_single_path, &QLineEdit::textEdited, this, &PdfCompressorDialog::_on_single_path_edited);
    connect(txt_single_path, &QLineEdit::editingFinished, this, &PdfCompressorDialog::_on_single_path_finished);
    connect(txt_batch_folder, &QLineEdit::editingFinished, this, &PdfCompressorDialog::scan_batch_folder);
    // Toggling recursion rescans the batch folder with the new choice.
    connect(chk_recursive, &QCheckBox::toggled, this, &PdfCompressorDialog::scan_batch_folder);
    connect(txt_branch_folder, &QLineEdit::editingFinished, this, &PdfCompressorDialog::scan_branch_folder);
    connect(chk_overwrite, &QCheckBox::toggled, this, &PdfCompressorDialog::_update_save_hint);
    connect(table, &QTableWidget::itemSelectionChanged, this, &PdfCompressorDialog::_on_table_selection_changed);
    connect(btn_compress, &QPushButton::clicked, this, &PdfCompressorDialog::execute_compression);
    connect(btn_signed, &QPushButton::clicked, this, &PdfCompressorDialog::execute_signed_compression);
    connect(btn_undo, &QPushButton::clicked, this, &PdfCompressorDialog::perform_undo);
    connect(btn_close, &QPushButton::clicked, this, &PdfCompressorDialog::reject);
}

// ---- modes ----

void PdfCompressorDialog::_on_mode_toggled(bool checked)
{
    // Only the newly checked button passes, so one mode switch runs _on_mode_changed once.
    if (checked)
        _on_mode_changed();
}

void PdfCompressorDialog::_on_mode_changed()
{
    // Any running scan is stopped and the list emptied before rows are shown for another mode.
    _cancel_scans();
    _clear_list();
    const CompressorMode mode = _mode();
    row_single->setVisible(mode == CompressorMode::single);
    row_batch->setVisible(mode == CompressorMode::batch);
    row_branch->setVisible(mode == CompressorMode::branch);
    // Branch runs write into a copy, so the overwrite choice is forced off and hidden in that
    // mode.
    if (mode == CompressorMode::branch)
        chk_overwrite->setChecked(false);
    chk_overwrite->setVisible(mode != CompressorMode::branch);
    progress_bar->setValue(0);
    _update_save_hint();

    const QString single = txt_single_path->text().trimmed();
    const QString batch = txt_batch_folder->text().trimmed();
    const QString branch = txt_branch_folder->text().trimmed();
    // The new mode's remembered path is listed again if it still exists; otherwise the view shows
    // an empty list.
    if (mode == CompressorMode::single && is_existing_file(single))
        _populate_single_file(single);
    else if (mode == CompressorMode::batch && is_existing_folder(batch))
        scan_batch_folder();
    else if (mode == CompressorMode::branch && is_existing_folder(branch))
        scan_branch_folder();
    else
        _refresh_view();
}

void PdfCompressorDialog::_update_save_hint()
{
    // Room inside the text for the bold underscores that sink below its last line.
    lbl_save_hint->setText(
        with_mark_room(save_hint(_mode(), chk_overwrite->isChecked(), txt_branch_folder->text()), lbl_save_hint->font()));
}

// ---- choosing what to check ----

void PdfCompressorDialog::browse_single_pdf()
{
    // An empty path means the file chooser was cancelled, and the current list stays.
    const QString path =
        prompts::open_file(this, QStringLiteral("Chọn file PDF"), QString(), QStringLiteral("Tệp PDF (*.pdf)"));
    if (path.isEmpty())
        return;
    txt_single_path->setText(path);
    _populate_single_file(path);
}

void PdfCompressorDialog::browse_batch_folder()
{
    const QString path = prompts::existing_directory(this, QStringLiteral("Chọn thư mục chứa file PDF"), QString());
    if (path.isEmpty())
        return;
    txt_batch_folder->setText(path);
    scan_batch_folder();
}

void PdfCompressorDialog::browse_branch_folder()
{
    const QString path =
        prompts::existing_directory(this, QStringLiteral("Chọn thư mục Chi bộ (chứa hồ sơ các Đảng viên)"), QString());
    if (path.isEmpty())
        return;
    txt_branch_folder->setText(path);
    scan_branch_folder();
}

// The list no longer matches the typed text, so it is dropped; the file is scanned only when
// editing finishes.
void PdfCompressorDialog::_on_single_path_edited()
{
    _cancel_scans();
    _clear_list();
    _refresh_view();
}

void PdfCompressorDialog::_on_single_path_finished()
{
    const QString path = txt_single_path->text().trimmed();
    if (!is_existing_file(path))
        return;
    // Skips a rescan when the list already holds exactly this file, for example after the browse
    // button filled it in.
    if (batch_files_info.size() == 1 && batch_files_info.front().file_path == path)
        return;
    _populate_single_file(path);
}

// ---- scans ----

void PdfCompressorDialog::_populate_single_file(const QString &path)
{
    if (!is_existing_file(path))
        return;
    _cancel_scans();
    _clear_list();
    // rel_path is just the file name, because the scan's root is the file's own folder.
    CompressionFileInfo info = file_record(path, QFileInfo(path).fileName());
    info.rel_path = info.filename;
    // A non-recursive batch scan given this one-file list, so only that file is measured.
    _start_scan(new BatchScanWorker(QFileInfo(path).absolutePath(), false, CompressionFileList{info}));
}

void PdfCompressorDialog::scan_batch_folder()
{
    const QString folder = txt_batch_folder->text().trimmed();
    if (!is_existing_folder(folder))
        return;
    _cancel_scans();
    _clear_list();
    _start_scan(new BatchScanWorker(folder, chk_recursive->isChecked()));
}

void PdfCompressorDialog::scan_branch_folder()
{
    const QString folder = txt_branch_folder->text().trimmed();
    if (!is_existing_folder(folder))
        return;
    _cancel_scans();
    _clear_list();
    // The save hint depends on the branch folder text, so it is updated before the scan starts.
    _update_save_hint();
    _start_scan(new BranchScanWorker(folder));
}

void PdfCompressorDialog::_start_scan(CompressorScanWorker *worker)
{
    _scanning = true;
    // Progress is kept in thousandths; _on_scan_progress scales to this range.
    progress_bar->setRange(0, 1000);
    progress_bar->setValue(0);
    // Branch scans report PDFs and other files; batch scans report PDFs only, so the others list
    // is passed empty.
    if (auto *branch = qobject_cast<BranchScanWorker *>(worker)) {
        connect(branch, &BranchScanWorker::files_discovered_signal, this,
                [this, branch](const CompressionFileList &pdfs, const CompressionFileList &others) {
                    if (!_is_stale_signal(branch))
                        _on_files_discovered(pdfs, others);
                });
        // Kept so that _cancel_scans can stop this worker when the mode or path changes.
        branch_scan_worker = branch;
    } else if (auto *batch = qobject_cast<BatchScanWorker *>(worker)) {
        connect(batch, &BatchScanWorker::files_discovered_signal, this, [this, batch](const CompressionFileList &pdfs) {
            if (!_is_stale_signal(batch))
                _on_files_discovered(pdfs, {});
        });
        batch_scan_worker = batch;
    }
    // Each handler first checks that the sender is still the active scan, so signals from a
    // replaced scan that is still running are dropped.
    connect(worker, &CompressorScanWorker::progress_signal, this,
            [this, worker](int current, int total, const QString &message) {
                if (!_is_stale_signal(worker))
                    _on_scan_progress(current, total, message);
            });
    connect(worker, &CompressorScanWorker::page_detail_signal, this,
            [this, worker](int index, const PdfScanReport &report) {
                if (!_is_stale_signal(worker))
                    _on_page_detail(index, report);
            });
    connect(worker, &CompressorScanWorker::finished_signal, this, [this, worker] {
        if (!_is_stale_signal(worker))
            _on_scan_finished();
    });
    // A worker lives until its thread ends, also after a newer scan took its place.
    connect(worker, &QThread::finished, worker, &QObject::deleteLater);
    // Set before start, so the worker's first signals are not taken as stale.
    _active_scan = worker;
    _refresh_view();
    _set_status(BannerKind::busy, QStringLiteral("⏳ Đang tìm file PDF…"));
    worker->start();
}

void PdfCompressorDialog::_cancel_scans()
{
    // Both remembered workers are checked, whichever kind is current.
    for (CompressorScanWorker *worker :
         {static_cast<CompressorScanWorker *>(branch_scan_worker.data()),
          static_cast<CompressorScanWorker *>(batch_scan_worker.data())}) {
        if (worker && worker->isRunning()) {
            worker->request_cancel();
            // Waits at most kScanWaitMs and may return while the thread still runs.
            worker->wait(kScanWaitMs);
        }
    }
    // Clearing the active scan makes every later signal from earlier workers stale.
    _active_scan = nullptr;
    _scanning = false;
}

bool PdfCompressorDialog::_is_stale_signal(const QObject *sender) const
{
    // With no active scan, every signal counts as stale, including late ones after a scan
    // finished.
    return !_active_scan || sender != _active_scan.data();
}

void PdfCompressorDialog::_on_files_discovered(const CompressionFileList &pdfs, const CompressionFileList &others)
{
    // The discovered lists replace the old ones entirely, and the rows are rebuilt from them.
    batch_files_info = pdfs;
    branch_non_pdf_files = others;
    _fill_rows();
    // In single mode the one file is selected at once, so the inspector shows it.
    if (_mode() == CompressorMode::single && !batch_files_info.empty())
        table->selectRow(0);
    _refresh_view();
    if (!batch_files_info.empty())
        _set_status(BannerKind::busy, QStringLiteral("⏳ Đã tìm thấy %1 file PDF. Đang đo dung lượng từng trang…")
                                          .arg(batch_files_info.size()));
}

void PdfCompressorDialog::_on_page_detail(int index, const PdfScanReport &report)
{
    // An index from the worker outside the current list is ignored.
    if (index < 0 || index >= static_cast<int>(batch_files_info.size()))
        return;
    CompressionFileInfo &info = batch_files_info[static_cast<std::size_t>(index)];
    // Page sizes and the signature flag arrive per file after discovery. The row is redrawn, the
    // inspector is refreshed if it shows this row, and a full refresh is only scheduled.
    info.page_details = report.page_details;
    info.is_signed = report.is_signed;
    _render_row(index);
    _refresh_inspector_if_current(index);
    _schedule_refresh();
}

void PdfCompressorDialog::_on_scan_progress(int current, int total, const QString &message)
{
    // Scaled to thousandths, so 3 of 8 gives 375; a zero total leaves the bar as it is.
    if (total > 0)
        progress_bar->setValue(static_cast<int>(static_cast<double>(current) / total * 1000));
    _set_status(BannerKind::busy, scan_progress_text(current, total, message));
}

void PdfCompressorDialog::_on_scan_finished()
{
    // The scan is over; later signals from its worker are now stale.
    _active_scan = nullptr;
    _scanning = false;
    progress_bar->setValue(0);
    _refresh_view();
    // When nothing is selected yet, first_row_to_select picks a row under the current rules.
    if (table->selectionModel()->selectedRows().isEmpty() && table->rowCount() > 0)
        table->selectRow(first_row_to_select(batch_files_info, _rules()));
}

// ---- drag and drop ----

void PdfCompressorDialog::dragEnterEvent(QDragEnterEvent *event)
{
    // Any drag that carries URLs is accepted here; dropEvent decides what to do with it.
    if (event->mimeData()->hasUrls())
        event->acceptProposedAction();
}

void PdfCompressorDialog::dropEvent(QDropEvent *event)
{
    event->acceptProposedAction();
    const QList<QUrl> urls = event->mimeData()->urls();
    if (urls.isEmpty())
        return;
    // Only the first dropped URL is used.
    const QString path = urls.front().toLocalFile();
    // A folder becomes the branch folder in branch mode, else the batch folder. Outside batch
    // mode, checking the batch button switches modes, and the mode switch scans the folder because
    // it now exists.
    if (is_existing_folder(path)) {
        if (_mode() == CompressorMode::branch) {
            txt_branch_folder->setText(path);
            scan_branch_folder();
        } else {
            txt_batch_folder->setText(path);
            if (_mode() == CompressorMode::batch)
                scan_batch_folder();
            else
                btn_mode_batch->setChecked(true);
        }
    } else if (is_existing_file(path) && is_pdf_name(path)) {
        txt_single_path->setText(path);
        if (_mode() == CompressorMode::single)
            _populate_single_file(path);
        else
            btn_mode_single->setChecked(true);
    }
}
