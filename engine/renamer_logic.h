#pragma once
// The naming engine: document codes, rename preview, rename batches and undo.

#include "base/name_text.h"
#include "base/run_control.h"
#include "engine/rename_records.h"
#include "engine/rule_map.h"

#include <QHash>
#include <QString>
#include <QStringList>
#include <QStringView>

#include <functional>
#include <optional>
#include <span>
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
                                            const RunControl &run = {}) const;
    // The same items in the same order, handed to take a piece at a time on
    // this thread as they are made (progress steps first): a caller that only
    // shows them need not hold them all. A piece is the caller's until take returns.
    void scan_directory_in_pieces(const QString &folder_path, const QStringList &extensions, bool always_suffix,
                                  bool recursive, const std::function<void(std::span<PreviewItem>)> &take,
                                  const RunControl &run = {}) const;

    // Stops between files when run is cancelled; the files renamed so far stay renamed.
    RenameOutcome execute_rename(const std::vector<PreviewItem> &preview_items, const RunControl &run = {});
    RenameOutcome undo_last_rename();

    const std::vector<std::pair<QString, QString>> &last_history() const { return last_history_; }

    // Where a name's code comes from: a catalogue key, else the digits that begin it.
    struct CodeMatch {
        const QString *key = nullptr;
        qsizetype digits = 0;
        bool found() const { return key || digits > 0; }
    };
    struct TemplateInfo {
        QString clean;       // the title part, lower case
        QStringList words;   // its words that a detail must mention
        QString base;        // the template with each run of whitespace as "_"
    };
    // The same lookups as the public ones, on views, sharing the rules' own strings.
    CodeMatch code_at_start(QStringView base) const;
    const RuleMap::Entry *rule_for(QStringView code) const;
    std::optional<QStringView> detail_of(QStringView base, QStringView code, const TemplateInfo *info) const;
    const TemplateInfo *known_template(const QString &templ) const;

private:
    // What lookups derive from one version of the rules.
    struct RuleIndex {
        std::uint64_t version = 0;
        QHash<QString, QString> by_lowered;   // digit-initial keys by lower-cased text
        std::vector<qsizetype> lengths;       // their lengths, longest first
        QHash<QString, TemplateInfo> templates;
    };
    const RuleIndex &rule_index() const;

    RuleMapPtr rules_;
    std::vector<std::pair<QString, QString>> last_history_;
    mutable RuleIndex rule_index_;
};
