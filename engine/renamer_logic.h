#pragma once
// The naming engine: document codes, rename preview, rename batches and undo.

#include "base/name_text.h"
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

    RuleMapPtr rules_;
    std::vector<std::pair<QString, QString>> last_history_;
    mutable RuleIndex rule_index_;
};
