#pragma once
// What the member-folder audit finds and takes: folders, findings, fixable
// items and the options, shared by the audit's steps and its callers.

#include "audit/unit_model.h"
#include "base/run_control.h"
#include "engine/rename_records.h"
#include "engine/rule_map.h"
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
