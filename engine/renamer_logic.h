#pragma once
// The naming engine: document codes, rename preview, rename batches and undo,
// and the member-folder audit and quick fix built on them.

#include "engine/member_audit.h"
#include "engine/rename_records.h"
#include "engine/rule_map.h"

#include <QHash>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>
#include <utility>
#include <vector>

// Status texts of the preview.
QString status_text_for(PreviewStatus status, const QString &code = {});

// Text helpers shared by the catalogue, the preview and the dialogs.
QString remove_vietnamese_accents(const QString &text);
QString normalize_unaccent_no_spaces(const QString &filename);

// Sort keys: compare with natural_less / rule_less (ties broken by the raw text).
struct NaturalSortKey {
    std::vector<QString> parts;   // text, number, text, number, ...; numbers as digit strings
};
NaturalSortKey natural_sort_key(const QString &text);
int compare_natural_keys(const NaturalSortKey &a, const NaturalSortKey &b);
// The same order as comparing natural_sort_key of both, without building keys.
int natural_compare(QStringView a, QStringView b);
bool natural_less(const QString &a, const QString &b);

struct RuleSortKey {
    QString number;      // leading number as digits without leading zeros ("99999" for none)
    int second = 0;
    QString third;
    QString fourth;
    bool has_fourth = false;
};
RuleSortKey rule_sort_key(const QString &code);
int compare_rule_keys(const RuleSortKey &a, const RuleSortKey &b);
bool rule_less(const QString &a, const QString &b);

// Splits a name at its last dot; a dot that only begins the name does not count.
std::pair<QString, QString> split_ext(const QString &name);
// A name that can stand alone in a folder: not empty, ".", "..", no '/', '\\' or NUL.
bool is_safe_file_name(const QString &name);

class RenamerEngine {
public:
    explicit RenamerEngine(RuleMapPtr rules = nullptr);

    void set_rules(RuleMapPtr rules);
    const RuleMapPtr &rules() const { return rules_; }

    std::optional<QString> extract_prefix(const QString &filename) const;
    std::pair<std::optional<QString>, std::optional<QString>> find_rule_info(const QString &code) const;
    std::optional<QString> extract_detail(const QString &filename, const QString &code,
                                          const std::optional<QString> &rule_template) const;

    std::vector<PreviewItem> scan_directory(const QString &folder_path,
                                            const QStringList &extensions = {QStringLiteral(".pdf")},
                                            bool always_suffix = false, bool recursive = false,
                                            const StepProgressCallback &progress_callback = {}) const;

    RenameOutcome execute_rename(const std::vector<PreviewItem> &preview_items,
                                 const StepProgressCallback &progress_callback = {},
                                 const CancelChecker &cancel_checker = {});
    RenameOutcome undo_last_rename();

    const std::vector<std::pair<QString, QString>> &last_history() const { return last_history_; }

    // Member-folder audit (engine/member_audit.cpp).
    QString normalize_code_key(const QString &raw_code) const;
    MemberFolderDiscovery discover_member_folders_hierarchy(const QString &root_folder,
                                                            const QString &unit_type = DANGBO) const;
    AuditResult audit_single_member_folder(const QString &folder_path, const AuditOptions &options) const;
    // Audits every member folder (discovery first when member_folders_list is
    // empty). cancel_checker is asked before each folder; the folders done are returned.
    std::vector<AuditResult> audit_all_party_members(const QString &root_folder, const AuditOptions &options,
                                                     const QString &unit_type = DANGBO,
                                                     const StepProgressCallback &progress_callback = {},
                                                     const std::vector<MemberFolderInfo> &member_folders_list = {},
                                                     const CancelChecker &cancel_checker = {}) const;

    // Quick fix (engine/quick_fix.cpp). selected_items_filter picks files by
    // file_path; absent fixes every item. res is replaced by its re-audit.
    QuickFixOutcome quick_fix_member_folder(AuditResult &res, const AuditOptions &options,
                                            const FixableSelection &selected_items_filter = std::nullopt);
    QuickFixOutcome quick_fix_all_party_members(std::vector<AuditResult> &results, const AuditOptions &options,
                                                const StepProgressCallback &progress_callback = {},
                                                const FixableSelection &selected_items_filter = std::nullopt,
                                                const CancelChecker &cancel_checker = {});

private:
    struct TemplateInfo {
        QString clean;       // the title part, lower case
        QStringList words;   // its words that a detail must mention
    };
    // What lookups derive from one version of the rules.
    struct RuleIndex {
        std::uint64_t version = 0;
        QHash<QString, QString> by_lowered;   // digit-initial keys by lower-cased text
        std::vector<qsizetype> lengths;       // their lengths, longest first
        QHash<QString, TemplateInfo> templates;
    };
    const RuleIndex &rule_index() const;
    TemplateInfo template_info(const QString &templ) const;
    std::vector<PreviewItem> scan_folder(const QString &root, const QString &folder, const QStringList &candidates,
                                         bool always_suffix, const StepProgressCallback &progress) const;

    RuleMapPtr rules_;
    std::vector<std::pair<QString, QString>> last_history_;
    mutable RuleIndex rule_index_;
};
