#include "ui/main/audit_run_controller.h"

#include "ui/main/audit_centre_parts.h"
#include "ui/main/audit_views.h"
#include "ui/main/audit_workers.h"
#include "ui/main/work_progress.h"

#include <QDir>
#include <QFileInfo>
#include <QProgressDialog>

#include <algorithm>

namespace {

// A folder as the results remember it, so "/a/b/" and "/a/b" are one folder.
QString absolute_folder(const QString &folder) { return QDir::cleanPath(QFileInfo(folder).absoluteFilePath()); }

}  // namespace

AuditRunController::AuditRunController(RenamerEngine &renamer, QWidget *window)
    : QObject(window), engine(renamer), window_(window),
      pacer_(new FramePacer(kFrameMs, [this] { show_latest_step(); }, this))
{
}

bool AuditRunController::has_worker() const { return !audit_worker_.isNull(); }

bool AuditRunController::worker_running() const { return audit_worker_ && !audit_worker_->isFinished(); }

void AuditRunController::start(const QString &folder, const AuditOptions &options, UnitModel unit_type,
                               const std::vector<MemberFolderInfo> &member_folders)
{
    emit status(QStringLiteral("⏳ Đang thực hiện kiểm tra All-in-One từng thư mục..."));
    emit progress(0);

    const int members = static_cast<int>(member_folders.size());
    dismiss_progress_dialog(audit_progress_dialog);
    // Folder names in the label show as written, cut in the middle when long.
    audit_progress_dialog =
        new WorkerProgressDialog(window_, QStringLiteral("📊 KIỂM TRA ALL-IN-ONE CẢ ĐẢNG BỘ"),
                                 QStringLiteral("📊 Đang thực hiện kiểm tra All-in-One toàn bộ hồ sơ..."), members, 200);
    connect(audit_progress_dialog, &QProgressDialog::canceled, this, &AuditRunController::cancel_audit_worker);

    auto *worker = new AuditWorker(engine, folder, options, unit_type, member_folders, this);
    audit_worker_ = worker;
    audit_cancelled_ = false;
    pacer_->restart();
    const QPointer<AuditWorker> guard(worker);
    // Signals of a worker that was cancelled or replaced are dropped.
    const auto current = [this, guard] { return guard && guard == audit_worker_ && !audit_cancelled_; };
    worker->on_progress(this, [this, current](int c, int t, const QString &m) {
        if (current())
            on_audit_progress(c, t, m);
    });
    connect(worker, &AuditWorker::finished_signal, this,
            [this, current, scope = absolute_folder(folder), unit_type](const AuditResultsHandOver &results) {
                if (!current())
                    return;
                on_audit_finished(results, scope, unit_type);
            });
    connect(worker, &QThread::finished, this, &AuditRunController::worker_ended);
    connect(worker, &QThread::finished, worker, &QObject::deleteLater);
    emit worker_changed();
    worker->start();
}

void AuditRunController::on_audit_progress(int current, int total, const QString &message)
{
    // Members come faster than a window repaints: the latest is shown, a few dozen times a second.
    latest_step_ = {current, total, message};
    pacer_->step();
}

void AuditRunController::show_latest_step()
{
    if (audit_cancelled_)
        return;
    const RunStep step = latest_step_;
    const int maximum = std::max(1, step.total);
    emit progress(progress_percent(step.current, step.total));
    emit status(step.message);
    if (audit_progress_dialog && audit_progress_dialog->isVisible()) {
        audit_progress_dialog->setMaximum(maximum);
        audit_progress_dialog->set_label(
            QStringLiteral("📊 Đang rà soát (%1/%2):\n%3").arg(step.current).arg(maximum).arg(step.message));
        audit_progress_dialog->setValue(step.current);
    }
}

void AuditRunController::on_audit_finished(const AuditResultsHandOver &results, const QString &folder,
                                           UnitModel unit_type)
{
    pacer_->drop();
    dismiss_progress_dialog(audit_progress_dialog);
    emit progress(100);
    const AuditTotals totals = audit_totals(*results);
    emit status(QStringLiteral("🎉 Hoàn tất kiểm tra All-in-One cho %1 hồ sơ Đảng viên! (Phát hiện %2 lỗi có "
                               "thể sửa 1-Click)")
                    .arg(totals.members)
                    .arg(totals.fixable));
    emit finished(results, folder, unit_type);
}

void AuditRunController::cancel_audit_worker()
{
    if (!audit_worker_)
        return;
    audit_cancelled_ = true;
    auditcentre::cancel_and_wait(audit_worker_, audit_progress_dialog);
    emit status(QStringLiteral("⚠️ Đã hủy tiến trình kiểm tra All-in-One."));
    emit worker_changed();
}

void AuditRunController::abandon()
{
    if (!audit_worker_)
        return;
    audit_cancelled_ = true;
    audit_worker_->request_cancel();
}

void AuditRunController::forget_ended_worker()
{
    if (!audit_worker_ || !audit_worker_->isFinished())
        return;
    audit_worker_ = nullptr;
    dismiss_progress_dialog(audit_progress_dialog);
}
