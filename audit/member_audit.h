#pragma once
// The member-folder audit and quick fix: discovery of a unit's member folders,
// their audit, duplicate citizen numbers, and the repairs, on a naming engine.

#include "audit/audit_records.h"
#include "engine/renamer_logic.h"

#include <QString>

#include <vector>

FolderNameVerdict validate_member_folder_syntax(const QString &folder_name);
MemberFolderParts parse_member_folder_info(const QString &folder_name);
std::vector<DuplicateGroup> detect_duplicate_member_folders(const std::vector<MemberFolderInfo> &member_folders);

// The audit and quick fix of member folders, on the engine that names their files.
// The quick fix renames through the engine, so its undo reverses those renames.
class MemberAuditEngine {
public:
    explicit MemberAuditEngine(RenamerEngine &engine) : engine_(engine) {}

    QString normalize_code_key(const QString &raw_code) const;
    MemberFolderDiscovery discover_member_folders_hierarchy(const QString &root_folder,
                                                            UnitModel unit_type = UnitModel::DANGBO) const;
    AuditResult audit_single_member_folder(const QString &folder_path, const AuditOptions &options) const;
    // Audits every member folder (discovery first when member_folders_list is
    // empty). A cancel is taken before each folder; the folders done are returned.
    std::vector<AuditResult> audit_all_party_members(const QString &root_folder, const AuditOptions &options,
                                                     UnitModel unit_type = UnitModel::DANGBO, const RunControl &run = {},
                                                     const std::vector<MemberFolderInfo> &member_folders_list = {}) const;

    // Quick fix (audit/quick_fix.cpp). selected_items_filter picks files by
    // file_path; absent fixes every item. res is replaced by its re-audit.
    QuickFixOutcome quick_fix_member_folder(AuditResult &res, const AuditOptions &options,
                                            const FixableSelection &selected_items_filter = std::nullopt);
    QuickFixOutcome quick_fix_all_party_members(std::vector<AuditResult> &results, const AuditOptions &options,
                                                const RunControl &run = {},
                                                const FixableSelection &selected_items_filter = std::nullopt);

private:
    RenamerEngine &engine_;
};
