#include "ui/main/audit_run_controller.h"

#include "ui/main/audit_views.h"
#include "ui/main/audit_workers.h"
#include "ui/main/work_progress.h"

#include <QDir>
#include <QFileInfo>

#include <algorithm>

namespace {

// A folder as the results remember it, so "/a/b/" and "/a/b" are one folder.
QString absolute_folder(const QString &folder) { return QDir::cleanPath(QFileInfo(folder).absoluteFilePath()); }

}  // namespace

AuditRunController::AuditRunController(RenamerEngine &renamer, QWidget *window)
    : AuditWorkerController(window, QStringLiteral("⚠️ Đã hủy tiến trình kiểm tra All-in-One.")), engine(renamer),
      pacer_(new FramePacer(kFrameMs, [this] { show_latest_step(); }, this))
{
}

void AuditRunController::start(const QString &folder, const AuditOptions &options, UnitModel unit_type,
                               const std::vector<MemberFolderInfo> &member_folders)
{
    emit status(QStringLiteral("⏳ Đang thực hiện kiểm tra All-in-One từng thư mục..."));
    emit progress(0);

    const int members = static_cast<int>(member_folders.size());
    // Folder names in the label show as written, cut in the middle when long.
    open_progress_dialog(new WorkerProgressDialog(window_, QStringLiteral("📊 KIỂM TRA ALL-IN-ONE CẢ ĐẢNG BỘ"),
                                                  QStringLiteral("📊 Đang thực hiện kiểm tra All-in-One toàn bộ hồ sơ..."),
                                                  members, 200));

    auto *worker = new AuditWorker(engine, folder, options, unit_type, member_folders, this);
    pacer_->restart();
    const QPointer<AuditCentreWorker> guard(worker);
    // The results of a worker that was cancelled or replaced are dropped.
    connect(worker, &AuditWorker::finished_signal, this,
            [this, guard, scope = absolute_folder(folder), unit_type](const AuditResultsHandOver &results) {
                if (is_current(guard) && !cancelled())
                    on_audit_finished(results, scope, unit_type);
            });
    launch(worker);
}

void AuditRunController::on_progress_step(int current, int total, const QString &message)
{
    // Members come faster than a window repaints: the latest is shown, a few dozen times a second.
    latest_step_ = {current, total, message};
    pacer_->step();
}

void AuditRunController::show_latest_step()
{
    if (cancelled())
        return;
    const RunStep step = latest_step_;
    if (progress_dialog_ && progress_dialog_->isVisible())
        progress_dialog_->set_label(
            QStringLiteral("📊 Đang rà soát (%1/%2):\n%3").arg(step.current).arg(std::max(1, step.total)).arg(step.message));
    show_step(step.current, step.total, step.message);
}

void AuditRunController::on_audit_finished(const AuditResultsHandOver &results, const QString &folder,
                                           UnitModel unit_type)
{
    pacer_->drop();
    dismiss_progress_dialog(progress_dialog_);
    emit progress(100);
    const AuditTotals totals = audit_totals(*results);
    emit status(QStringLiteral("🎉 Hoàn tất kiểm tra All-in-One cho %1 hồ sơ Đảng viên! (Phát hiện %2 lỗi có "
                               "thể sửa 1-Click)")
                    .arg(totals.members)
                    .arg(totals.fixable));
    emit finished(results, folder, unit_type);
}
