#pragma once
// The persistent rule catalogue (rules.json), its import and export, and the
// lookup of the program's resource files.

#include "engine/rule_map.h"

#include <QString>

struct ImportResult {
    bool ok = false;
    int count = 0;
    QString message;
};

struct ExportResult {
    bool ok = false;
    QString message;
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
    void save() const { save_to_json(default_json_path); }
    bool load_user_file();
    void move_unreadable_aside() const;
};

// The rules as the stores write them: codes in rule_sort_key order, 2-space indent.
QByteArray rules_to_json(const RuleMap &rules);

