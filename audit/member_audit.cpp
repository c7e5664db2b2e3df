// The audit of member folders: one folder's audit in the order of its
// messages, and the audit of a unit's folders with their name verdicts.

#include "audit/member_audit.h"

#include "audit/code_key.h"
#include "audit/folder_checks.h"
#include "audit/member_audit_internal.h"
#include "base/folder_listing.h"
#include "base/name_text.h"
#include "base/native_names.h"
#include "base/thread_pool.h"

#include <QDir>
#include <QFileInfo>

#include <algorithm>

using namespace nametext;

QString MemberAuditEngine::normalize_code_key(const QString &raw_code) const
{
    return code_key(*engine_.rules(), raw_code);
}

// ---------------------------------------------------------------- one folder

AuditResult MemberAuditEngine::audit_single_member_folder(const QString &folder_path, const AuditOptions &options) const
{
    FolderScan scan(engine_, folder_path, options);
    count_codes(scan);
    check_portrait(scan);
    check_required_codes(scan);
    if (options.check_naming_compliance)
        check_names(scan);
    if (options.max_pdf_size_mb > 0)
        check_sizes(scan);
    scan.res.fixable_count = static_cast<int>(scan.res.fixable_items.size());
    scan.res.is_compliant = scan.res.missing_details.isEmpty();
    return std::move(scan.res);
}

// ---------------------------------------------------------------- a unit

void apply_member_folder_verdict(AuditResult &res)
{
    if (!res.is_valid_syntax) {
        res.is_compliant = false;
        res.missing_details.prepend(QStringLiteral("⚠️ Lỗi cú pháp tên thư mục: ") + res.syntax_error);
    }
    for (FixableItem &it : res.fixable_items)
        it.chibo_name = res.chibo_name;
}

std::vector<AuditResult> MemberAuditEngine::audit_all_party_members(
    const QString &root_folder, const AuditOptions &options, UnitModel unit_type,
    const RunControl &run, const std::vector<MemberFolderInfo> &member_folders_list) const
{
    std::vector<MemberFolderInfo> discovered;
    const std::vector<MemberFolderInfo> *members = &member_folders_list;
    if (members->empty()) {
        discovered = discover_member_folders_hierarchy(root_folder, unit_type).member_folders;
        members = &discovered;
    }
    std::vector<AuditResult> results;
    const int n = static_cast<int>(members->size());
    const auto audited = [&](std::size_t i) {
        const MemberFolderInfo &m = (*members)[i];
        AuditResult res = audit_single_member_folder(m.folder_path, options);
        res.chibo_name = m.chibo_name;
        res.is_valid_syntax = m.is_valid_syntax;
        res.syntax_error = m.syntax_error;
        apply_member_folder_verdict(res);
        return res;
    };
    // Folders on the pool, a few at a time per thread, each folder's PDFs
    // measured by the thread that has it (and by threads with nothing else
    // left); the stop asked before each folder's result, its step and the
    // result in member order here, on the caller's thread.
    engine_.known_template(QString());   // the rules' lookups are built here, before the threads share them
    pool::stream_in_order<AuditResult>(
        members->size(), [&] { return audited; },
        [&](std::size_t i, AuditResult &&res) {
            if (run.cancelled())
                return false;
            const MemberFolderInfo &m = (*members)[i];
            if (run.reports_steps())
                run.step(static_cast<int>(i) + 1, n,
                         QStringLiteral("🔍 Đang rà soát All-in-One (%1/%2): [%3] %4")
                             .arg(QString::number(i + 1), QString::number(n), m.chibo_name, m.folder_name));
            results.push_back(std::move(res));
            return true;
        });
    return results;
}
