#pragma once
// Shared by the audit and the quick fix (not for other modules).

#include "audit/audit_records.h"
#include "audit/folder_path.h"

// A folder whose name breaks the syntax is not compliant, with that message
// first; every fixable item carries the folder's cell name.
void apply_member_folder_verdict(AuditResult &res);
