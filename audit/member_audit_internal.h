#pragma once
// Shared by the audit and the quick fix (not for other modules).

#include "audit/member_audit.h"

// A file or folder inside folder (which may end in '/').
inline QString join_path(const QString &folder, const QString &name)
{
    return folder.endsWith(u'/') ? folder + name : folder + u'/' + name;
}

// The code a file's prefix counts for: "61..." as "61", "07a"/"7a" as "07", a
// code of the rules as it is, else the value of its leading digits (two at least).
QString code_key(const RuleMap &rules, const QString &raw_code);

// A folder whose name breaks the syntax is not compliant, with that message
// first; every fixable item carries the folder's cell name.
void apply_member_folder_verdict(AuditResult &res);
