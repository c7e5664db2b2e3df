#pragma once
// Finding rules of the catalogue by a typed text.

#include "engine/rule_map.h"

#include <QString>

#include <vector>

// Whether the query (trimmed, letter case ignored) occurs in the code or the
// template; a blank and an underscore match each other, so "dai hoc" finds
// "86.Bang_dai_hoc". An empty query finds every rule.
bool rule_matches_query(const QString &code, const QString &templ, const QString &query);

// The rules the query finds, in rule order.
std::vector<RuleMap::Entry> find_rules(const RuleMap &rules, const QString &query);
