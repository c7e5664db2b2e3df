// The audit centre's actions on its results: the quick fix of one folder or of
// all on their worker, the text report, and the full-screen view.

#include "ui/main/overview_audit_dialog.h"

#include "audit/audit_report.h"
#include "ui/main/audit_dialogs.h"
#include "ui/main/audit_workers.h"
#include "ui/main/work_progress.h"
#include "ui/services/prompts.h"
#include "widgets/widget_style.h"

#include <QApplication>
#include <QClipboard>
#include <QFileInfo>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QProgressDialog>
#include <QPushButton>
#include <QScrollArea>
#include <QTimer>

#include <algorithm>

namespace {

// Caps the bullet lines shown in each fix summary at 15; the rest are counted.
constexpr int kListedFixLines = 15;
constexpr ButtonColours kGrey{"#64748B", "#475569", "#334155"};

// _update_fix_animation cycles through these frames, one per timer tick.
const QStringList kSpinnerFrames{QStringLiteral("⠋"), QStringLiteral("⠙"), QStringLiteral("⠹"), QStringLiteral("⠸"),
                                 QStringLiteral("⠼"), QStringLiteral("⠴"), QStringLiteral("⠦"), QStringLiteral("⠧"),
                                 QStringLiteral("⠇"), QStringLiteral("⠏")};

// Only the normal and hover colours of the set are used.
QString expand_button_css(const ButtonColours &colours)
{
    return solid_button_css(QLatin1String(colours.normal), QLatin1String(colours.hover), 9, 6, 12, 6);
}

// The first kListedFixLines lines, each after "• ", then how many were left out.
QStringList listed(const QStringList &lines, const QString &more_template)
{
    // Example: 20 lines give 15 bullets followed by more_template with 5 filled in. Fifteen or
    // fewer lines add no count line.
    QStringList out;
    for (const QString &line : lines.mid(0, kListedFixLines))
        out << QStringLiteral("• ") + line;
    if (lines.size() > kListedFixLines)
        out << more_template.arg(lines.size() - kListedFixLines);
    return out;
}

}  // namespace

// ---------------------------------------------------------------------------
// Quick fix

void OverviewAuditDialog::_run_quick_fix_single(const QString &folder_path)
{
    // A single fix is refused while any worker runs or while the shown results no longer match the
    // chosen folder and model.
    if (worker_running() || refuse_stale_results())
        return;
    // The result is found by folder path, so a path that is no longer listed does nothing.
    const auto it = std::find_if(audit_results.begin(), audit_results.end(),
                                 [&](const AuditResult &r) { return r.folder_path == folder_path; });
    if (it == audit_results.end())
        return;
    QuickFixConfirmDialog confirm({*it}, this);
    if (confirm.exec() != QDialog::Accepted)
        return;
    // Options are read after the confirmation, so any settings changed meanwhile are used.
    const AuditOptions options = current_options();
    // The confirmation's nested event loop may have replaced the results.
    const auto res = std::find_if(audit_results.begin(), audit_results.end(),
                                  [&](const AuditResult &r) { return r.folder_path == folder_path; });
    // A worker may also have started during the nested loop, so that is checked again.
    if (res == audit_results.end() || worker_running())
        return;
    // The name is copied before the fix, which may replace this record when the folder is audited
    // again.
    const QString folder_name = res->folder_name;
    // The fix runs directly on this thread rather than on a worker, and only the items ticked in
    // the confirmation are touched.
    const QuickFixOutcome outcome = audit_engine_.quick_fix_member_folder(*res, options, confirm.get_selected_items());
    // The folder was audited again whatever came of it.
    redraw_after_fix();
    const int fixed = outcome.fixed_count;
    const int left = static_cast<int>(outcome.unfixed_lines.size());
    // Nothing fixed and nothing left over means nothing was attempted, so only a warning is shown.
    if (fixed <= 0 && left == 0) {
        prompts::warning(this, QStringLiteral("Thông báo"), QStringLiteral("Không có lỗi nào được xử lý."));
        return;
    }
    // The headline counts the unfixed items only when some remain.
    QStringList lines{left == 0 ? QStringLiteral("🎉 Đã tự động sửa %1 lỗi cho hồ sơ '%2':").arg(fixed).arg(folder_name)
                                : QStringLiteral("⚠️ Đã tự động sửa %1 lỗi cho hồ sơ '%2'; %3 mục đã chọn CHƯA sửa được:")
                                      .arg(fixed)
                                      .arg(folder_name)
                                      .arg(left)};
    for (const QString &line : outcome.log_lines)
        lines << QStringLiteral("• ") + line;
    // The full outcome log follows the headline, not capped the way the fix-all summary is.
    if (left == 0)
        prompts::information(this, QStringLiteral("Sửa Nhanh Thành Công"), lines.join(u'\n'));
    else
        prompts::warning(this, QStringLiteral("Sửa Nhanh Chưa Hết"), lines.join(u'\n'));
}

void OverviewAuditDialog::_run_quick_fix_all()
{
    // Fix-all checks in order: a running worker, a valid root folder, stale results, and then
    // whether anything is fixable. Each check returns quietly or with a message.
    if (worker_running())
        return;
    if (existing_root_folder().isEmpty()) {
        prompts::warning(this, QStringLiteral("Cảnh báo"), QStringLiteral("Vui lòng chọn thư mục gốc hợp lệ!"));
        return;
    }
    if (refuse_stale_results())
        return;
    // Zero fixable issues across all results means there is nothing to confirm, so the dialog
    // never opens.
    if (audit_totals(audit_results).fixable == 0) {
        prompts::information(this, QStringLiteral("Thông báo"),
                             QStringLiteral("Tất cả hồ sơ đều không có lỗi 1-Click nào để sửa!"));
        return;
    }
    QuickFixConfirmDialog confirm(audit_results, this);
    // The confirmation's nested loop may have let a worker start, so that is checked again before
    // starting.
    if (confirm.exec() != QDialog::Accepted || worker_running())
        return;
    start_fix_worker(confirm.get_selected_items());
}

void OverviewAuditDialog::start_fix_worker(const std::vector<FixableItem> &selection)
{
    // k is the number of selected items, used only in the texts. The progress range starts at the
    // number of results and is replaced by the worker's own total in _on_fix_progress.
    const int k = static_cast<int>(selection.size());
    lbl_status->setText(QStringLiteral("⚡ Đang tự động xử lý 1-Click cho %1 tệp tin đã chọn...").arg(k));

    // Any earlier progress dialog is dismissed before a new one is opened, so only one is linked
    // to the cancel slot.
    dismiss_progress_dialog(fix_progress_dialog);
    spinner_index_ = 0;
    last_fix_message_ = QStringLiteral("Đang tự động xử lý %1 tệp tin...").arg(k);
    fix_progress_dialog = open_progress_dialog(QStringLiteral("⚡ XỬ LÝ 1-CLICK ALL-IN-ONE CẢ ĐẢNG BỘ"),
                                               QStringLiteral("⚡ Đang tự động xử lý 1-Click cho %1 tệp tin...").arg(k),
                                               static_cast<int>(audit_results.size()), 0);
    connect(fix_progress_dialog, &QProgressDialog::canceled, this, &OverviewAuditDialog::_cancel_fix_worker);
    fix_progress_dialog->show();
    fix_spinner_timer->start();

    auto *worker = new QuickFixWorker(engine, audit_results, current_options(), selection, this);
    fix_worker_ = worker;
    // The cancel flag is reset for each new run.
    fix_cancelled_ = false;
    // QPointer becomes null when the worker is deleted. current() is true only while this worker
    // is still fix_worker_, so late signals from a replaced or deleted worker are dropped.
    const QPointer<QuickFixWorker> guard(worker);
    const auto current = [this, guard] { return guard && guard == fix_worker_; };
    // Progress stops showing once the run is cancelled.
    worker->on_progress(this, [this, current](int c, int t, const QString &m) {
        if (current() && !fix_cancelled_)
            _on_fix_progress(c, t, m);
    });
    connect(worker, &QuickFixWorker::finished_signal, this,
            [this, current](int fixed, const QStringList &lines, const QStringList &unfixed,
                            const AuditResultList &results) {
                if (!current())
                    return;
                // The folders fixed before a cancel changed on disk: their records are kept.
                adopt_fixed_results(results);
                // After a cancel the fixed records are still adopted, but no summary is shown.
                if (!fix_cancelled_)
                    _on_fix_finished(fixed, lines, unfixed);
            });
    // On_worker_thread_ended runs for the finished thread, and the worker is deleted later from
    // the event loop, so it is never deleted while its thread runs.
    connect(worker, &QThread::finished, this, &OverviewAuditDialog::on_worker_thread_ended);
    connect(worker, &QThread::finished, worker, &QObject::deleteLater);
    // Called before start so the buttons already reflect the new fix_worker_.
    update_actions();
    worker->start();
}

void OverviewAuditDialog::_update_fix_animation()
{
    // The timer may fire after the dialog is dismissed or hidden, and then nothing is drawn.
    if (!fix_progress_dialog || !fix_progress_dialog->isVisible())
        return;
    const QString frame = kSpinnerFrames[spinner_index_ % kSpinnerFrames.size()];
    // The index wraps at the frame count, so it cycles 0 to 9 and never grows.
    spinner_index_ = (spinner_index_ + 1) % kSpinnerFrames.size();
    fix_progress_dialog->set_label(
        QStringLiteral("%1 %2\n(Các file PDF dung lượng lớn đang được nén ngầm, hệ thống đang hoạt động tốt...)")
            .arg(frame, last_fix_message_));
}

void OverviewAuditDialog::_on_fix_progress(int current, int total, const QString &message)
{
    // A total of 0 becomes 1, so the dialog's range is never 0..0 and the text reads "[0/1]"
    // rather than "[0/0]".
    const int maximum = std::max(1, total);
    progress_audit->setValue(progress_percent(current, total));
    lbl_status->setText(message);
    last_fix_message_ = QStringLiteral("⚡ [%1/%2] %3").arg(current).arg(maximum).arg(message);
    if (fix_progress_dialog && fix_progress_dialog->isVisible()) {
        fix_progress_dialog->setMaximum(maximum);
        fix_progress_dialog->setValue(current);
    }
}

// The worker's records replace the shown results, and both tables are drawn again.
void OverviewAuditDialog::adopt_fixed_results(std::vector<AuditResult> results)
{
    audit_results = std::move(results);
    redraw_after_fix();
}

void OverviewAuditDialog::redraw_after_fix()
{
    _render_results_table();
    _render_chibo_summary_table();
}

void OverviewAuditDialog::_on_fix_finished(int fixed_count, const QStringList &lines, const QStringList &unfixed_lines)
{
    // The timer is stopped first so it cannot redraw the label of a dialog being dismissed.
    fix_spinner_timer->stop();
    dismiss_progress_dialog(fix_progress_dialog);
    // The operation log is capped at 15 bullet lines, with a count of the rest.
    const QStringList details = QStringList{QStringLiteral("Chi tiết thao tác:")} +
                                listed(lines, QStringLiteral("... và %1 nhật ký khác."));
    // With nothing left unfixed, an information box is shown and the method returns early.
    if (unfixed_lines.isEmpty()) {
        lbl_status->setText(QStringLiteral("🎉 Hoàn tất 1-Click! Đã tự động sửa %1 lỗi thành công!").arg(fixed_count));
        const QStringList text = QStringList{
            QStringLiteral("🎉 Đã xử lý tự động thành công %1 lỗi trên các tệp tin!").arg(fixed_count), QString()} + details;
        prompts::information(this, QStringLiteral("Thành công 1-Click"), text.join(u'\n'));
        return;
    }
    // Some ticked items are left as they were: say which, and why, first.
    const int left = static_cast<int>(unfixed_lines.size());
    // The status line gives both counts, while the message box lists the unfixed items.
    lbl_status->setText(QStringLiteral("⚠️ Hoàn tất 1-Click: đã sửa %1 lỗi, còn %2 mục đã chọn chưa sửa được.")
                            .arg(fixed_count)
                            .arg(left));
    // The message is the headline, up to 15 unfixed items, a blank line and then the operation
    // details.
    const QStringList text =
        QStringList{QStringLiteral("⚠️ Đã xử lý tự động %1 lỗi; %2 mục đã chọn CHƯA sửa được:").arg(fixed_count).arg(left)} +
        listed(unfixed_lines, QStringLiteral("... và %1 mục khác.")) + QStringList{QString()} + details;
    prompts::warning(this, QStringLiteral("1-Click chưa sửa hết"), text.join(u'\n'));
}

void OverviewAuditDialog::_cancel_fix_worker()
{
    // The spinner stops before the cancel, so it does not draw over the cancel message.
    fix_spinner_timer->stop();
    cancel_worker(fix_worker_, fix_cancelled_, fix_progress_dialog, QStringLiteral("⚠️ Đã hủy tiến trình xử lý 1-Click."));
}

// ---------------------------------------------------------------------------
// Report

QString OverviewAuditDialog::_generate_report_text() const
{
    // Built from the current results, the root folder field's text, the unit type and the current
    // time, so two exports can differ only by their timestamp.
    return generate_audit_report_text(audit_results,
                                      {txt_root_folder->text(), _get_unit_type(), QDateTime::currentDateTime()});
}

void OverviewAuditDialog::_copy_report_to_clipboard()
{
    // Stale results are never copied out as a report.
    if (refuse_stale_results())
        return;
    QApplication::clipboard()->setText(_generate_report_text());
    prompts::information(this, QStringLiteral("Thông báo"),
                         QStringLiteral("📋 Đã sao chép nội dung báo cáo vào bộ nhớ tạm (Clipboard)!"));
}

void OverviewAuditDialog::_export_report_txt()
{
    if (refuse_stale_results())
        return;
    const QString text = _generate_report_text();
    const QString path = prompts::save_file(this, QStringLiteral("Xuất báo cáo văn bản"),
                                            default_report_file_name(QDateTime::currentDateTime()),
                                            QStringLiteral("Text Files (*.txt)"));
    // An empty path means the user closed the save dialog, and nothing is written.
    if (path.isEmpty())
        return;
    const fsafe::Result written = write_audit_report(path, text);
    // A failed write shows the error text that fsafe::Result carries; only success gets the path.
    if (!written) {
        prompts::critical(this, QStringLiteral("Lỗi"), QStringLiteral("Không thể lưu file báo cáo: ") + written.error);
        return;
    }
    prompts::information(this, QStringLiteral("Thành công"), QStringLiteral("📥 Đã xuất báo cáo thành công tại:\n") + path);
}

// ---------------------------------------------------------------------------
// Full-screen view

void OverviewAuditDialog::_toggle_expand_screen()
{
    // This toggle also swaps the expand button's label and colours, so the button always names the
    // opposite action.
    const bool expand = !isMaximized();
    if (expand)
        showMaximized();
    else
        showNormal();
    grp_stage1->setVisible(!expand);
    grp_settings->setVisible(!expand);
    stage_pane->setVisible(!expand);
    btn_expand->setText(expand ? QStringLiteral("🗗 Thu Nhỏ Màn Hình") : QStringLiteral("🗖 Mở Rộng Màn Hình"));
    btn_expand->setStyleSheet(expand_button_css(expand ? kGrey : palette::BLUE));
}
