#pragma once
// One member folder under audit (not for other modules): its files, the
// options, and the result the checks fill.

#include "audit/audit_records.h"
#include "engine/renamer_logic.h"

struct FolderScan {
    FolderScan(const RenamerEngine &engine, const QString &folder_path, const AuditOptions &options);

    const RenamerEngine &engine;
    const AuditOptions &options;
    QString folder;      // absolute: the base of every file path
    QStringList files;   // natural order
    AuditResult res;

    QString key(const QString &raw_code) const;
    int count_of(const QString &code) const { return res.code_counts.value(code, 0); }
    // A fixable item of the folder for the file listed as name.
    FixableItem item(FixableType type, const QString &name) const;
    void missing(const QString &code, const QString &message);
};
