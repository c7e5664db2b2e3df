#pragma once
// The persistent rule catalogue (rules.json), its import and export, and the
// lookup of the program's resource files.

#include "base/file_safety.h"
#include "engine/rule_map.h"

#include <QString>

// An import or export: ok with its done line, or the failure's kind and message.
struct [[nodiscard]] ImportResult : Outcome {
    int count = 0;
    QString message;   // the done line, when ok
};

struct [[nodiscard]] ExportResult : Outcome {
    QString message;   // the done line, when ok
};

class RulesetManager {
public:
    // Both parameters are accepted and ignored.
    explicit RulesetManager(const QString &username = {},
                            const QString &default_json_path = QStringLiteral("default_rules.json"));

    static QString normalize_title(const QString &code, const QString &title);
    // The built-in catalogue, in its table order. Touches no file.
    static RuleMapPtr get_builtin_rules();

    RuleMapPtr load_default_rules();
    RuleMapPtr reset_to_default();
    const RuleMapPtr &get_rules() const { return rules; }
    void add_or_update_rule(const QString &code, const QString &title);
    void delete_rule(const QString &code);
    bool save_to_json(const QString &file_path) const;
    ImportResult import_rules_file(const QString &file_path);
    ExportResult export_rules_file(const QString &file_path) const;

    // Where rules.json lives for the current environment.
    static QString rules_file_path();

    QString default_json_path;
    RuleMapPtr rules;

private:
    // Saves to rules.json, unless an unreadable file there still waits to be moved aside.
    void save();
    bool load_user_file();
    fsafe::Result move_unreadable_aside() const;

    // An unreadable rules.json that could not be moved aside: never written over.
    bool unreadable_in_place_ = false;
};

// The rules as the stores write them: codes in rule_sort_key order, 2-space indent.
QByteArray rules_to_json(const RuleMap &rules);

