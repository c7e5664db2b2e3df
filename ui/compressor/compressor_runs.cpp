// The compressor dialog's runs, undo and closing.

#include "base/diagnostics.h"
#include "pdf/sizing/size_run.h"
#include "ui/compressor/compressor_texts.h"
#include "services/user_prefs_activity.h"
#include "ui/compressor/compressor_dialog.h"
#include "ui/compressor/compressor_workers.h"
#include "ui/compressor/progress_window.h"
#include "ui/services/prompts.h"
#include "widgets/toast_notification.h"

#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTableWidget>

namespace {

QString base_name(const QString &path) { return QFileInfo(path).fileName(); }

QString join_lines(std::initializer_list<QString> lines)
{
    QStringList list(lines);
    return list.join(QLatin1Char('\n'));
}

}  // namespace

// ---- starting a run ----

void PdfCompressorDialog::_disable_run_buttons()
{
    btn_compress->setEnabled(false);
    btn_signed->setEnabled(false);
    progress_bar->setValue(0);
}

void PdfCompressorDialog::_retire_undo_backups()
{
    // Undo no longer offers them, and no question counts them.
    undo_backups.retire();
    btn_undo->setEnabled(false);
}

void PdfCompressorDialog::execute_signed_compression()
{
    const int n = count_state(batch_files_info, _rules(), FileState::Signed);
    const auto answer = prompts::question(
        this, QStringLiteral("Gỡ chữ ký số để nén"),
        join_lines({QStringLiteral("Có %1 file có chữ ký số cần nén.").arg(n), QString(),
                    QStringLiteral("Phần mềm sẽ tạo BẢN MỚI không có chữ ký số rồi nén (file đã ký được giữ nguyên)."),
                    QStringLiteral("Sau đó bạn cần ký số lại bản mới."), QString(), QStringLiteral("Tiếp tục?")}),
        QMessageBox::Yes | QMessageBox::No, QMessageBox::Yes);
    if (answer != QMessageBox::Yes)
        return;
    _allow_signature_removal = true;
    struct Reset {
        bool &flag;
        ~Reset() { flag = false; }
    } reset{_allow_signature_removal};
    execute_compression();
}

void PdfCompressorDialog::execute_compression()
{
    if (_mode() == CompressorMode::branch) {
        execute_branch_copy_compression();
        return;
    }
    if (batch_files_info.empty()) {
        prompts::information(this, QStringLiteral("Chưa có file"), QStringLiteral("Vui lòng chọn file hoặc thư mục PDF trước."));
        return;
    }
    const CompressionRules rules = _rules();
    const std::vector<int> jobs = rows_to_compress(batch_files_info, rules, _allow_signature_removal);
    if (jobs.empty()) {
        _refresh_view();
        return;
    }
    const QString folder = _mode() == CompressorMode::single
                               ? QFileInfo(batch_files_info.front().file_path).absolutePath()
                               : txt_batch_folder->text().trimmed();

    _retire_undo_backups();
    _disable_run_buttons();
    _job_rows = jobs;
    CompressionFileList records;
    for (int row : jobs) {
        CompressionFileInfo &info = batch_files_info[static_cast<std::size_t>(row)];
        info.result.reset();
        _render_row(row);
        records.push_back(info);
    }

    auto *worker = new BatchFolderCompressWorker(folder, folder, records, chk_overwrite->isChecked(),
                                                 QStringLiteral("auto"), false, rules.page_rule,
                                                 _allow_signature_removal, rules.file_rule);
    connect(worker, &CompressWorker::file_completed_signal, this, &PdfCompressorDialog::_on_batch_file_compressed);
    connect(worker, &CompressWorker::finished_signal, this, &PdfCompressorDialog::_on_batch_compression_finished);
    connect(worker, &CompressWorker::progress_signal, this, &PdfCompressorDialog::_on_compress_progress);
    connect(worker, &QThread::finished, worker, &QObject::deleteLater);

    BranchProgressLoadingDialog window(worker, folder, static_cast<int>(jobs.size()), 0, 1500, this,
                                       QStringLiteral("Đang nén PDF — chuẩn CSDL 4.0"),
                                       QStringLiteral("⚡ ĐANG NÉN %1 FILE PDF").arg(jobs.size()), _target_text(rules),
                                       QStringLiteral("📂 Mở thư mục"));
    _run_in_window(worker, window);
    // The end of the run told its outcome in the banner; a run without a summary still frees the buttons.
    _refresh_controls();
    btn_undo->setEnabled(!undo_backups.empty());
}

void PdfCompressorDialog::execute_branch_copy_compression(int auto_close_delay_ms)
{
    const QString branch = txt_branch_folder->text().trimmed();
    if (branch.isEmpty() || !QFileInfo(branch).isDir()) {
        prompts::warning(this, QStringLiteral("Thông báo"), QStringLiteral("Vui lòng chọn thư mục Chi bộ hợp lệ."));
        return;
    }
    if (batch_files_info.empty() && branch_non_pdf_files.empty()) {
        prompts::warning(this, QStringLiteral("Thông báo"), QStringLiteral("Thư mục Chi bộ không có tệp nào."));
        return;
    }
    const BranchTarget derived = derive_branch_target(branch);
    if (!derived.ok()) {
        prompts::warning(this, QStringLiteral("Thông báo"), derived.error);
        return;
    }
    const QString target = derived.target;
    if (QFileInfo(target).isDir() && !QDir(target).isEmpty(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System)) {
        const auto answer = prompts::question(
            this, QStringLiteral("Thư mục _1MB đã có"),
            join_lines({QStringLiteral("Thư mục đích đã tồn tại:"), target, QString(),
                        QStringLiteral("Cập nhật (ghi đè các tệp trùng tên) vào thư mục này?")}),
            QMessageBox::Yes | QMessageBox::No, QMessageBox::Yes);
        if (answer != QMessageBox::Yes)
            return;
    }
    QDir().mkpath(target);

    _disable_run_buttons();
    for (int i = 0; i < static_cast<int>(batch_files_info.size()); ++i) {
        batch_files_info[static_cast<std::size_t>(i)].result.reset();
        _render_row(i);
    }
    const CompressionRules rules = _rules();
    auto *worker = new BranchCopyCompressWorker(branch, target, batch_files_info, branch_non_pdf_files,
                                                QStringLiteral("auto"), false, rules.page_rule,
                                                _allow_signature_removal, rules.file_rule);
    connect(worker, &CompressWorker::file_completed_signal, this, &PdfCompressorDialog::_on_branch_file_compressed);
    connect(worker, &CompressWorker::finished_signal, this, &PdfCompressorDialog::_on_branch_compression_finished);
    connect(worker, &CompressWorker::progress_signal, this, &PdfCompressorDialog::_on_compress_progress);
    connect(worker, &CompressWorker::error_signal, this, [this](const QString &error) {
        progress_bar->setValue(0);
        _set_status(BannerKind::bad, QStringLiteral("❌ ") + error.toHtmlEscaped());
    });
    connect(worker, &QThread::finished, worker, &QObject::deleteLater);

    BranchProgressLoadingDialog window(worker, target, static_cast<int>(batch_files_info.size()),
                                       static_cast<int>(branch_non_pdf_files.size()), auto_close_delay_ms, this,
                                       QStringLiteral("Đang sao chép & nén Chi bộ — chuẩn CSDL 4.0"),
                                       QStringLiteral("⚡ ĐANG SAO CHÉP & NÉN SANG THƯ MỤC _1MB"), _target_text(rules),
                                       QStringLiteral("📂 Mở thư mục _1MB"));
    _run_in_window(worker, window);
    _refresh_controls();
}

// ---- while a run lasts ----

void PdfCompressorDialog::_run_in_window(CompressWorker *worker, BranchProgressLoadingDialog &window)
{
    stop_requested_ = false;
    connect(&window, &BranchProgressLoadingDialog::stop_requested, this, [this] {
        stop_requested_ = true;
        _set_status(BannerKind::busy, QStringLiteral("⏳ Đang dừng an toàn..."));
    });
    worker->start();
    window.exec();
    stop_requested_ = false;
}

void PdfCompressorDialog::_on_compress_progress(double percent, const QString &status, const QString &file,
                                                const QString &)
{
    progress_bar->setValue(percent_bar_value(percent));
    // After a stop was asked for, the banner says so until the run's summary arrives.
    if (!stop_requested_)
        _set_status(BannerKind::busy, compress_progress_text(status, file));
}

void PdfCompressorDialog::_on_batch_file_compressed(int job_index, const CompressionRowResult &result)
{
    if (job_index < 0 || job_index >= static_cast<int>(_job_rows.size()))
        return;
    const int row = _job_rows[static_cast<std::size_t>(job_index)];
    if (row < 0 || row >= static_cast<int>(batch_files_info.size()))
        return;
    if (result.backup_item) {
        UndoBackupItem item = *result.backup_item;
        item.row = row;
        undo_backups.add(item);
    }
    batch_files_info[static_cast<std::size_t>(row)].result = result;
    _render_row(row);
    _refresh_inspector_if_current(row);
}

void PdfCompressorDialog::_on_branch_file_compressed(int index, const CompressionRowResult &result)
{
    if (index < 0 || index >= static_cast<int>(batch_files_info.size()))
        return;
    batch_files_info[static_cast<std::size_t>(index)].result = result;
    _render_row(index);
    _refresh_inspector_if_current(index);
}

// ---- end of a run ----

void PdfCompressorDialog::_on_batch_compression_finished(const CompressionRunSummary &summary)
{
    progress_bar->setValue(0);
    _refresh_view();
    btn_undo->setEnabled(!undo_backups.empty());
    const Banner banner = batch_finish_banner(summary);
    _set_status(banner.kind, banner.text);
    if (summary.was_cancelled)
        return;
    if (logger)
        logger->log(ActivityType::BATCH_COMPRESS_PDF, batch_activity_description(summary), summary.success_count);
    if (chk_open_result->isChecked() && QFileInfo(summary.target_root).isDir())
        prompts::open_path(summary.target_root);
    show_toast(this,
               QStringLiteral("Đã nén đạt yêu cầu %1 file PDF.").arg(summary.success_count), summary.target_root, 3500);
}

void PdfCompressorDialog::_on_branch_compression_finished(const CompressionRunSummary &summary)
{
    progress_bar->setValue(0);
    _refresh_view();
    const int failed = static_cast<int>(std::count_if(batch_files_info.begin(), batch_files_info.end(), [](const auto &i) {
        return i.result && i.result->outcome == CompressionOutcome::failed;
    }));
    const Banner banner = branch_finish_banner(summary, failed);
    _set_status(banner.kind, banner.text);
    if (summary.was_cancelled)
        return;
    if (logger)
        logger->log(ActivityType::BRANCH_COPY_COMPRESS, branch_activity_description(summary), summary.success_count);
    if (chk_open_result->isChecked() && QFileInfo(summary.target_root).isDir())
        prompts::open_path(summary.target_root);
    show_toast(this,
               QStringLiteral("🎉 Đã sao chép & nén sang %1.").arg(base_name(summary.target_root)), summary.target_root,
               4000);
}

// ---- undo ----

void PdfCompressorDialog::perform_undo()
{
    if (undo_backups.empty()) {
        prompts::information(this, QStringLiteral("Hoàn tác"), QStringLiteral("Không có thao tác nào để hoàn tác."));
        return;
    }
    const auto answer = prompts::question(this, QStringLiteral("Hoàn tác"),
                                          QStringLiteral("Khôi phục %1 file gốc về như trước khi nén?").arg(undo_backups.size()),
                                          QMessageBox::Yes | QMessageBox::No);
    if (answer != QMessageBox::Yes)
        return;
    const int restored = undo_backups.restore_all([this](int row) {
        if (row < 0 || row >= static_cast<int>(batch_files_info.size()))
            return;
        CompressionRowResult result;
        result.outcome = CompressionOutcome::restored;
        result.status = CompressionStatus::restored;
        batch_files_info[static_cast<std::size_t>(row)].result = result;
        _render_row(row);
    });
    btn_undo->setEnabled(false);
    _refresh_view();
    _on_table_selection_changed();
    _set_status(BannerKind::info, QStringLiteral("↩ Đã khôi phục %1 file gốc.").arg(restored));
    show_toast(this, QStringLiteral("Đã khôi phục %1 file gốc.").arg(restored), QString(),
               3000);
}

// ---- closing ----

bool PdfCompressorDialog::_confirm_close()
{
    if (undo_backups.empty())
        return true;
    const auto answer = prompts::question(
        this, QStringLiteral("Đóng cửa sổ"),
        join_lines({QStringLiteral("Sau khi đóng sẽ không thể Hoàn tác %1 file đã ghi đè.").arg(undo_backups.size()),
                    QStringLiteral("Vẫn đóng?")}),
        QMessageBox::Yes | QMessageBox::No, QMessageBox::No);
    return answer == QMessageBox::Yes;
}

void PdfCompressorDialog::cleanup_backups()
{
    undo_backups.discard();
    btn_undo->setEnabled(false);
}

void PdfCompressorDialog::reject()
{
    if (!_confirm_close())
        return;
    _cancel_scans();
    cleanup_backups();
    QDialog::reject();
}
