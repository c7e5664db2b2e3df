/*
 * Matches catalogue rules against a typed query. The query, the code and the template are each
 * lower-cased with underscores turned into blanks, and a rule matches when its code or its
 * template contains the query's form. find_rules copies the matching entries and sorts them with
 * rule_less on their codes.
 */
#include "engine/rule_search.h"

#include "base/name_text.h"

#include <algorithm>

namespace {

QString search_form(const QString &text)
{
    QString form = text.toLower();
    form.replace(u'_', u' ');
    return form;
}

bool matches_form(const QString &code, const QString &templ, const QString &query_form)
{
    // An empty form, including a query that was only whitespace before trimming, matches every
    // rule.
    return query_form.isEmpty() || search_form(code).contains(query_form) || search_form(templ).contains(query_form);
}

}  // namespace

bool rule_matches_query(const QString &code, const QString &templ, const QString &query)
{
    return matches_form(code, templ, search_form(query.trimmed()));
}

std::vector<RuleMap::Entry> find_rules(const RuleMap &rules, const QString &query)
{
    const QString query_form = search_form(query.trimmed());
    std::vector<RuleMap::Entry> found;
    for (const RuleMap::Entry &entry : rules.entries())
        if (matches_form(entry.first, entry.second, query_form))
            found.push_back(entry);
    std::sort(found.begin(), found.end(),
              [](const RuleMap::Entry &a, const RuleMap::Entry &b) { return rule_less(a.first, b.first); });
    return found;
}
