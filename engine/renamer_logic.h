#pragma once
// The naming engine: document codes, rename preview, rename batches and undo.

#include "engine/rule_map.h"

#include <QHash>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>
#include <utility>
#include <vector>

enum class PreviewStatus { READY, SAME_NAME, NO_RULE, NO_CODE };

struct PreviewItem {
    QString original_name;
    QString original_path;
    QString rel_dir;
    QString display_orig;
    QString display_new;
    QString ext;
    QString code;
    QString rule_template;
    QString new_name;
    QString new_path;
    PreviewStatus status = PreviewStatus::NO_CODE;
    QString status_text;
    int group_count = 0;
    std::optional<int> suffix_index;
};

struct RenameOutcome {
    int success = 0;
    int errors = 0;
    QStringList log;
};

using StepProgressCallback = std::function<void(int current, int total, const QString &message)>;
using CancelChecker = std::function<bool()>;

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
