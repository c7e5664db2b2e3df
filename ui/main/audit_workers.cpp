/*
 * Runs the audit centre's two background jobs, each as a single engine call inside run_guarded:
 * AuditWorker audits the member folders under root_folder, and QuickFixWorker fixes the selected
 * items of earlier audit results. Both send their results out through finished_signal wrapped in a
 * shared_ptr, so the receiving slot can take them without copying. The base constructor registers
 * the payload types with Qt's meta-type system before any signal can carry them.
 */
#include "ui/main/audit_workers.h"

#include "ui/services/exception_hook.h"

namespace {

// Called from every worker's constructor; the registration lets queued connections from the worker
// thread carry these types by name.
void register_types()
{
    qRegisterMetaType<AuditResultList>("AuditResultList");
    qRegisterMetaType<AuditResultsHandOver>("AuditResultsHandOver");
}

}  // namespace

AuditCentreWorker::AuditCentreWorker(QObject *parent) : RunWorker(parent)
{
    register_types();
}

AuditWorker::AuditWorker(RenamerEngine &engine, QString root, AuditOptions opts, UnitModel model,
                         std::vector<MemberFolderInfo> members, QObject *parent)
    : AuditCentreWorker(parent),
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
        emit finished_signal(std::make_shared<AuditResultList>(engine_.audit_all_party_members(
            root_folder, options, unit_type, control(), member_folders_list)));
    });
}

QuickFixWorker::QuickFixWorker(RenamerEngine &engine, AuditResultList results, AuditOptions opts,
                               FixableSelection selection, QObject *parent)
    : AuditCentreWorker(parent),
      options(std::move(opts)),
      selected_items_filter(std::move(selection)),
      engine_(engine),
      audit_results_(std::move(results))
{
}

void QuickFixWorker::run()
{
    // audit_results_ goes to the engine first and is only then moved into the hand-over, which
    // leaves the member moved-from after run.
    run_guarded([this] {
        const QuickFixOutcome outcome = engine_.quick_fix_all_party_members(
            audit_results_, options, control(), selected_items_filter);
        emit finished_signal(outcome.fixed_count, outcome.log_lines, outcome.unfixed_lines,
                             std::make_shared<AuditResultList>(std::move(audit_results_)));
    });
}
