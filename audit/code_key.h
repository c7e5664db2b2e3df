#pragma once
// The code a file's prefix counts for in the audit (not for other modules).

#include "engine/rule_map.h"

#include <QString>

// "61..." as "61", "07a"/"7a" as "07", a code of the rules as it is, else the
// value of its leading digits (two at least).
QString code_key(const RuleMap &rules, const QString &raw_code);
