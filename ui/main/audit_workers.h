#pragma once
// The audit centre's workers: the audit of every member folder and the quick
// fix of all of them, each one engine call on its own thread.
//
// A worker owns what it works on: its inputs are copies, and its results travel
// by value in finished_signal, so a dialog that is gone or has moved on shares
// nothing with it.

#include "audit/member_audit.h"
#include "ui/services/run_worker.h"

#include <QMetaType>
#include <QStringList>

#include <memory>
#include <vector>

using AuditResultList = std::vector<AuditResult>;
Q_DECLARE_METATYPE(AuditResultList)
// Results as they come from a worker: the one slot that shows them moves them
// out, instead of copying a whole unit's results on the GUI thread.
using AuditResultsHandOver = std::shared_ptr<AuditResultList>;
Q_DECLARE_METATYPE(AuditResultsHandOver)

// The audit centre's workers: progress goes out through the run's one
// throttle, so the run waits only while the window is behind.
class AuditCentreWorker : public RunWorker {
    Q_OBJECT
protected:
    explicit AuditCentreWorker(QObject *parent);
};

class AuditWorker : public AuditCentreWorker {
    Q_OBJECT
public:
    AuditWorker(RenamerEngine &engine, QString root_folder, AuditOptions options, UnitModel unit_type,
                std::vector<MemberFolderInfo> member_folders_list, QObject *parent = nullptr);

    const QString root_folder;
    const AuditOptions options;
    const UnitModel unit_type;
    const std::vector<MemberFolderInfo> member_folders_list;

signals:
    void finished_signal(const AuditResultsHandOver &results);

protected:
    void run() override;

private:
    MemberAuditEngine engine_;
};

class QuickFixWorker : public AuditCentreWorker {
    Q_OBJECT
public:
    QuickFixWorker(RenamerEngine &engine, AuditResultList audit_results, AuditOptions options,
                   FixableSelection selected_items_filter, QObject *parent = nullptr);

    const AuditOptions options;
    const FixableSelection selected_items_filter;

signals:
    // The fixed count, the log lines, the selected items left unfixed (one line
    // each, with its folder), and the results with the fixed folders re-audited.
    void finished_signal(int fixed_count, const QStringList &lines, const QStringList &unfixed_lines,
                         const AuditResultsHandOver &results);

protected:
    void run() override;

private:
    MemberAuditEngine engine_;
    AuditResultList audit_results_;
};
