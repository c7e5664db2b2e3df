/*
 * Runs the audit centre's quick fixes. fix_one confirms one folder's items and fixes them on the
 * spot through audit_engine_, then redraws the pane and reports the outcome. fix_all confirms the
 * items of every result and hands the selection to a QuickFixWorker. While that worker runs, a
 * progress dialog shows a spinner frame and the last step message, redrawn every 120 ms by
 * fix_spinner_timer. The worker's finished signal replaces the pane's results and, unless the run
 * was cancelled, shows a capped summary. Both paths check busy_ after the confirmation closes, so
 * no fix starts while another audit-centre worker runs.
 */
#include "ui/main/audit_fix_controller.h"

#include "ui/main/audit_dialogs.h"
#include "ui/main/audit_results_pane.h"
#include "ui/main/audit_workers.h"
#include "ui/main/work_progress.h"
#include "ui/services/prompts.h"

#include <QTimer>

#include <algorithm>

namespace {

// Caps each summary list so the message box stays readable: with 20 lines, 15 show and the
// template receives 5.
constexpr int kListedFixLines = 15;

// Cycled by update_fix_animation, one frame per timer tick.
const QStringList kSpinnerFrames{QStringLiteral("⠋"), QStringLiteral("⠙"), QStringLiteral("⠹"), QStringLiteral("⠸"),
                                 QStringLiteral("⠼"), QStringLiteral("⠴"), QStringLiteral("⠦"), QStringLiteral("⠧"),
                                 QStringLiteral("⠇"), QStringLiteral("⠏")};

// The first kListedFixLines lines, each after "• ", then how many were left out.
QStringList listed(const QStringList &lines, const QString &more_template)
{
    QStringList out;
    for (const QString &line : lines.mid(0, kListedFixLines))
        out << QStringLiteral("• ") + line;
    // The count line appears only when lines were cut; with exactly 15 lines none is added.
    if (lines.size() > kListedFixLines)
        out << more_template.arg(lines.size() - kListedFixLines);
    return out;
}

}  // namespace

// The base class receives the cancel message. engine is passed to the worker, while audit_engine_
// is built from the same renamer for single-folder fixes.
AuditFixController::AuditFixController(RenamerEngine &renamer, AuditResultsPane &results, std::function<bool()> busy,
                                       QWidget *window)
    : AuditWorkerController(window, QStringLiteral("⚠️ Đã hủy tiến trình xử lý 1-Click.")), engine(renamer),
      audit_engine_(renamer), results_(results), busy_(std::move(busy))
{
    // Parented to the controller, so it is deleted with it.
    fix_spinner_timer = new QTimer(this);
    fix_spinner_timer->setInterval(120);
    connect(fix_spinner_timer, &QTimer::timeout, this, &AuditFixController::update_fix_animation);
}

// ---------------------------------------------------------------------------
// One folder

void AuditFixController::fix_one(const QString &folder_path, const AuditOptions &options)
{
    const AuditResult *shown = results_.result_for(folder_path);
    if (!shown)
        return;
    // The dialog gets its own one-element vector copied from the shown result, not the pane's
    // storage.
    QuickFixConfirmDialog confirm({*shown}, window_);
    if (confirm.exec() != QDialog::Accepted)
        return;
    // The confirmation's nested event loop may have replaced the results.
    AuditResult *res = results_.result_for(folder_path);
    // Checked again after the dialog closes: the folder may have left the results, or another
    // worker may have started while the dialog was open. In either case nothing is fixed.
    if (!res || busy_())
        return;
    // Copied before the fix, which receives *res by reference.
    const QString folder_name = res->folder_name;
    const QuickFixOutcome outcome = audit_engine_.quick_fix_member_folder(*res, options, confirm.get_selected_items());
    // The folder was audited again whatever came of it.
    results_.redraw();
    show_single_outcome(folder_name, outcome);
}

void AuditFixController::show_single_outcome(const QString &folder_name, const QuickFixOutcome &outcome)
{
    const int fixed = outcome.fixed_count;
    const int left = static_cast<int>(outcome.unfixed_lines.size());
    // Nothing fixed and nothing left over means no item was acted on, such as an empty selection.
    if (fixed <= 0 && left == 0) {
        prompts::warning(window_, QStringLiteral("Thông báo"), QStringLiteral("Không có lỗi nào được xử lý."));
        return;
    }
    // The heading depends on whether any chosen item is left. For example, fixed 3 and left 1
    // gives the "CHƯA sửa được" form with %3 = 1. Unlike fix_all, these log lines are not capped.
    QStringList lines{left == 0 ? QStringLiteral("🎉 Đã tự động sửa %1 lỗi cho hồ sơ '%2':").arg(fixed).arg(folder_name)
                                : QStringLiteral("⚠️ Đã tự động sửa %1 lỗi cho hồ sơ '%2'; %3 mục đã chọn CHƯA sửa được:")
                                      .arg(fixed)
                                      .arg(folder_name)
                                      .arg(left)};
    for (const QString &line : outcome.log_lines)
        lines << QStringLiteral("• ") + line;
    if (left == 0)
        prompts::information(window_, QStringLiteral("Sửa Nhanh Thành Công"), lines.join(u'\n'));
    else
        prompts::warning(window_, QStringLiteral("Sửa Nhanh Chưa Hết"), lines.join(u'\n'));
}

// ---------------------------------------------------------------------------
// Every folder, on the worker

void AuditFixController::fix_all(const AuditOptions &options)
{
    // No result has a fixable item, so the confirmation is never opened.
    if (audit_totals(results_.results()).fixable == 0) {
        prompts::information(window_, QStringLiteral("Thông báo"),
                             QStringLiteral("Tất cả hồ sơ đều không có lỗi 1-Click nào để sửa!"));
        return;
    }
    QuickFixConfirmDialog confirm(results_.results(), window_);
    if (confirm.exec() != QDialog::Accepted || busy_())
        return;
    start_fix_worker(confirm.get_selected_items(), options);
}

void AuditFixController::start_fix_worker(const std::vector<FixableItem> &selection, const AuditOptions &options)
{
    const int k = static_cast<int>(selection.size());
    emit status(QStringLiteral("⚡ Đang tự động xử lý 1-Click cho %1 tệp tin đã chọn...").arg(k));

    spinner_index_ = 0;
    last_fix_message_ = QStringLiteral("Đang tự động xử lý %1 tệp tin...").arg(k);
    // Folder names in the label show as written, cut in the middle when long.
    open_progress_dialog(new WorkerProgressDialog(window_, QStringLiteral("⚡ XỬ LÝ 1-CLICK ALL-IN-ONE CẢ ĐẢNG BỘ"),
                                                  QStringLiteral("⚡ Đang tự động xử lý 1-Click cho %1 tệp tin...").arg(k),
                                                  static_cast<int>(results_.results().size()), 0));
    progress_dialog_->show();
    // Started once the dialog is visible, because update_fix_animation does nothing while it is
    // hidden.
    fix_spinner_timer->start();

    const std::vector<AuditResult> &audit_results = results_.results();
    auto *worker = new QuickFixWorker(engine, audit_results, options, selection, this);
    // If the worker is deleted, the QPointer becomes null. is_current(guard) lets a signal from a
    // worker that is no longer the current one change nothing.
    const QPointer<AuditCentreWorker> guard(worker);
    connect(worker, &QuickFixWorker::finished_signal, this,
            [this, guard](int fixed, const QStringList &lines, const QStringList &unfixed,
                          const AuditResultsHandOver &results) {
                if (!is_current(guard))
                    return;
                // The folders fixed before a cancel changed on disk: their records are kept.
                results_.show_fixed(std::move(*results));
                if (!cancelled())
                    on_fix_finished(fixed, lines, unfixed);
            });
    launch(worker);
}

void AuditFixController::update_fix_animation()
{
    if (!progress_dialog_ || !progress_dialog_->isVisible())
        return;
    const QString frame = kSpinnerFrames[spinner_index_ % kSpinnerFrames.size()];
    // Wraps back to 0 after the last frame, so the index never grows.
    spinner_index_ = (spinner_index_ + 1) % kSpinnerFrames.size();
    progress_dialog_->set_label(
        QStringLiteral("%1 %2\n(Các file PDF dung lượng lớn đang được nén ngầm, hệ thống đang hoạt động tốt...)")
            .arg(frame, last_fix_message_));
}

void AuditFixController::on_progress_step(int current, int total, const QString &message)
{
    // max(1, total) keeps the shown denominator at least 1, e.g. "[0/1]" when total is 0.
    // show_step still receives the raw total.
    last_fix_message_ = QStringLiteral("⚡ [%1/%2] %3").arg(current).arg(std::max(1, total)).arg(message);
    show_step(current, total, message);
}

void AuditFixController::on_fix_finished(int fixed_count, const QStringList &lines, const QStringList &unfixed_lines)
{
    // Stopped first, otherwise the timer would keep firing after the dialog is gone.
    fix_spinner_timer->stop();
    dismiss_progress_dialog(progress_dialog_);
    // At most 15 log lines, then "... và N nhật ký khác." for the rest.
    const QStringList details = QStringList{QStringLiteral("Chi tiết thao tác:")} +
                                listed(lines, QStringLiteral("... và %1 nhật ký khác."));
    if (unfixed_lines.isEmpty()) {
        emit status(QStringLiteral("🎉 Hoàn tất 1-Click! Đã tự động sửa %1 lỗi thành công!").arg(fixed_count));
        const QStringList text = QStringList{
            QStringLiteral("🎉 Đã xử lý tự động thành công %1 lỗi trên các tệp tin!").arg(fixed_count), QString()} + details;
        prompts::information(window_, QStringLiteral("Thành công 1-Click"), text.join(u'\n'));
        return;
    }
    // Some ticked items are left as they were: say which, and why, first.
    const int left = static_cast<int>(unfixed_lines.size());
    emit status(QStringLiteral("⚠️ Hoàn tất 1-Click: đã sửa %1 lỗi, còn %2 mục đã chọn chưa sửa được.")
                    .arg(fixed_count)
                    .arg(left));
    // The unfixed items come first, capped the same way, then a blank line, then the details. For
    // example, 18 unfixed give 15 bullets and "... và 3 mục khác.".
    const QStringList text =
        QStringList{QStringLiteral("⚠️ Đã xử lý tự động %1 lỗi; %2 mục đã chọn CHƯA sửa được:").arg(fixed_count).arg(left)} +
        listed(unfixed_lines, QStringLiteral("... và %1 mục khác.")) + QStringList{QString()} + details;
    prompts::warning(window_, QStringLiteral("1-Click chưa sửa hết"), text.join(u'\n'));
}

// Only the spinner timer is stopped here.
void AuditFixController::on_stopped() { fix_spinner_timer->stop(); }
