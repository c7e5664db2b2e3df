#pragma once
// The audit of one member folder, step by step (not for other modules): the
// steps share one FolderScan and fill its result in the order of their messages.

#include "audit/member_audit.h"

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

// Documents (audit/document_checks.cpp): the files per code, and the codes required.
void count_codes(FolderScan &scan);
void check_required_codes(FolderScan &scan);

// Files (audit/file_checks.cpp): the JPEG portrait, standard names, sizes.
void check_portrait(FolderScan &scan);
void check_names(FolderScan &scan);
void check_sizes(FolderScan &scan);
