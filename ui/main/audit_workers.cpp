#include "ui/main/audit_workers.h"

#include "ui/services/exception_hook.h"

namespace {

constexpr int kAuditPauseMs = 15;
constexpr int kFixPauseMs = 10;

void register_types()
{
    qRegisterMetaType<AuditResultList>("AuditResultList");
}

}  // namespace

AuditCentreWorker::AuditCentreWorker(int pause_ms, QObject *parent)
    : ProgressWorker(pause_ms, parent), pause_ms_(pause_ms)
{
    register_types();
}

StepProgressCallback AuditCentreWorker::paced_progress()
{
    return [this](int current, int total, const QString &message) {
        report(current, total, message);
        QThread::msleep(static_cast<unsigned long>(pause_ms_));
    };
}

CancelChecker AuditCentreWorker::cancel_query()
{
    return [this] { return is_cancelled(); };
}

AuditWorker::AuditWorker(RenamerEngine &engine, QString root, AuditOptions opts, UnitModel model,
                         std::vector<MemberFolderInfo> members, QObject *parent)
    : AuditCentreWorker(kAuditPauseMs, parent),
      root_folder(std::move(root)),
      options(std::move(opts)),
      unit_type(model),
      member_folders_list(std::move(members)),
      engine_(engine)
{
}

void AuditWorker::run()
{
    run_guarded([this] {
        const AuditResultList results = engine_.audit_all_party_members(
            root_folder, options, unit_type, paced_progress(), member_folders_list, cancel_query());
        emit finished_signal(results);
    });
}

QuickFixWorker::QuickFixWorker(RenamerEngine &engine, AuditResultList results, AuditOptions opts,
                               FixableSelection selection, QObject *parent)
    : AuditCentreWorker(kFixPauseMs, parent),
      options(std::move(opts)),
      selected_items_filter(std::move(selection)),
      engine_(engine),
      audit_results_(std::move(results))
{
}

void QuickFixWorker::run()
{
    run_guarded([this] {
        const QuickFixOutcome outcome = engine_.quick_fix_all_party_members(
            audit_results_, options, paced_progress(), selected_items_filter, cancel_query());
        emit finished_signal(outcome.fixed_count, outcome.log_lines, outcome.unfixed_lines, audit_results_);
    });
}
