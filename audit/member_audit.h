#pragma once
// The member-folder audit and quick fix: discovery of a unit's member folders,
// their audit, duplicate citizen numbers, and the repairs, on a naming engine.

#include "audit/unit_model.h"
#include "engine/renamer_logic.h"
#include "pdf/sizing/size_engine.h"

#include <QMap>
#include <QString>
#include <QStringList>

#include <optional>
#include <utility>
#include <vector>

// The missing-code entry of a folder without a JPEG portrait.
inline const QString JPG_IMAGE = QStringLiteral("JPG_IMAGE");

// The codes the audit centre checks by default, in its order.
inline const QStringList DEFAULT_AUDIT_CODES = {
    QStringLiteral("01"), QStringLiteral("02"), QStringLiteral("03"), QStringLiteral("04"), QStringLiteral("05"),
    QStringLiteral("07"), QStringLiteral("19"), QStringLiteral("37"), QStringLiteral("38"), QStringLiteral("39"),
    QStringLiteral("46"), QStringLiteral("47"), QStringLiteral("48"), QStringLiteral("49"), QStringLiteral("50"),
    QStringLiteral("61"), QStringLiteral("75"), QStringLiteral("85")};

struct MemberFolderInfo {
    QString folder_name;
    QString folder_path;
    QString chibo_name;
    bool is_valid_syntax = true;
    QString syntax_error;
};

struct MemberFolderDiscovery {
    UnitModel unit_type = UnitModel::DANGBO;
    QString root_folder;
    int chibo_folders_count = 0;
    int total_member_folders = 0;
    std::vector<MemberFolderInfo> member_folders;
    std::vector<MemberFolderInfo> invalid_syntax_folders;
};

enum class FixableType { IMAGE_CONVERT, PDF_RENAME, PDF_COMPRESS };

struct FixableItem {
    QString folder_name;
    QString folder_path;
    FixableType type = FixableType::IMAGE_CONVERT;
    QString file_name;
    QString file_path;          // the key a selection picks items by
    QString new_name;           // IMAGE_CONVERT, PDF_RENAME
    PreviewItem item_data;      // PDF_RENAME
    double size_mb = 0.0;       // PDF_COMPRESS
    QString description;
    QString chibo_name;
};

struct OversizedPdf {
    QString filename;
    QString filepath;
    double size_mb = 0.0;
    PageDetails page_details;
};

struct AuditResult {
    QString folder_name;
    QString folder_path;
    int total_files = 0;
    bool has_jpg_image = true;
    QStringList non_jpg_convertible;
    std::vector<PreviewItem> unformatted_pdfs;
    QStringList unreadable_pdf_names;   // PDFs whose names are not UTF-8, as shown
    std::vector<OversizedPdf> oversized_pdfs;
    std::vector<FixableItem> fixable_items;
    int fixable_count = 0;
    QMap<QString, int> code_counts;
    QStringList missing_codes;
    QStringList missing_details;
    bool is_compliant = true;
    // Set by audit_all_party_members.
    QString chibo_name;
    bool is_valid_syntax = true;
    QString syntax_error;
};

struct DuplicateGroup {
    QString group_id;
    QString cccd;
    QString hovaten;
    QString reason;
    QString duplicate_key;
    QString match_by;
    std::vector<MemberFolderInfo> folders;
};

// What an audit checks; the quick fix re-audits with the same options.
struct AuditOptions {
    QStringList checked_codes;          // required codes, in the order of their findings
    RuleMapPtr rules_dict;              // templates quoted in messages; null: the engine's rules
    bool ignore_missing_61 = false;
    bool require_jpg_check = true;
    bool check_naming_compliance = true;
    double max_pdf_size_mb = 20.0;      // 0 or less: no size test, no PDF opened
    QStringList excluded_naming_codes;  // exempt from the standard-name test
};

// The user's ticked items, matched by file_path; absent stands for every item.
using FixableSelection = std::optional<std::vector<FixableItem>>;

struct QuickFixOutcome {
    int fixed_count = 0;
    QStringList log_lines;
    // One line for each selected item left as it was, saying why (its reason
    // is among log_lines too). Over several folders each line begins with
    // "[{folder name}] ".
    QStringList unfixed_lines;
};

struct MemberFolderParts {
    QString cccd;      // empty when the name holds no number
    QString hovaten;
};

// The verdict on a member folder's name: "12 digits, '_', the member's name".
struct FolderNameVerdict {
    bool valid = false;
    QString message;
};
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
