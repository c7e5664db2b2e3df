#pragma once
// What the rename preview decides for each file: from its name alone (code,
// rule, base of the proposed name), and from its folder (the size of its code
// group and the number of its suffix).

#include "engine/renamer_logic.h"

#include <QString>
#include <QStringView>

#include <vector>

namespace preview_naming {

using CodeMatch = RenamerEngine::CodeMatch;
using TemplateInfo = RenamerEngine::TemplateInfo;

// What one file's name gives on its own: its code, its rule and the base of
// its proposed name. Its views point into the name and into the rules.
struct FileAnalysis {
    bool unreadable = false;   // a name that is not UTF-8: it is given no new name
    CodeMatch code;
    const RuleMap::Entry *rule = nullptr;
    const TemplateInfo *templ = nullptr;   // the rule's template, when it is not empty
    QString detail_base;                   // the main code and the file's own detail, if it has one

    // The proposed name without suffix and extension (a rule with a template).
    QStringView base() const { return detail_base.isNull() ? QStringView(templ->base) : QStringView(detail_base); }
    QStringView code_in(const QString &name) const
    {
        return code.key ? QStringView(*code.key) : QStringView(name).left(code.digits);
    }
    // The code group: the rule key, or the code itself without a rule.
    QStringView group_in(const QString &name) const { return rule ? QStringView(rule->first) : code_in(name); }
};

// What a file's folder decides: the size of its code group and, with a rule,
// the number of its suffix (0: none).
struct FileNaming {
    int group_count = 0;
    int suffix = 0;
};

FileAnalysis analyse_file(const RenamerEngine &engine, const QString &name);

// Groups a folder's files by rule key (the code itself without a rule) and
// numbers the bases that repeat in a group, in the files' order; order is scratch space.
void name_folder(const QString *file_names, const FileAnalysis *files, FileNaming *names, int count,
                 bool always_suffix, std::vector<int> &order);

// The current name already is the proposed one, or an equivalent of it.
bool is_same_name(const QString &current, const QString &proposed);

}  // namespace preview_naming
