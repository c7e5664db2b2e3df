// The audit of member folders: code keys, one folder's audit in the order of
// its messages, and the audit of a unit's folders with their name verdicts.

#include "audit/member_audit.h"

#include "audit/folder_checks.h"
#include "audit/member_audit_internal.h"
#include "base/folder_listing.h"
#include "base/name_text.h"
#include "base/native_names.h"

#include <QDir>
#include <QFileInfo>

#include <algorithm>

using namespace nametext;

// ---------------------------------------------------------------- code keys

QString code_key(const RuleMap &rules, const QString &raw_code)
{
    const QString code = raw_code.trimmed();
    if (code.isEmpty())
        return {};
    if (code.startsWith(QStringLiteral("61")))
        return QStringLiteral("61");
    if (code.compare(QStringLiteral("07a"), Qt::CaseInsensitive) == 0 ||
        code.compare(QStringLiteral("7a"), Qt::CaseInsensitive) == 0)
        return QStringLiteral("07");
    if (rules.contains(code))
        return code;
    const qsizetype digits = leading_ascii_digit_count(code);
    if (digits == 0)
        return code;
    // The value of the digits, without overflow: leading zeros dropped, two digits at least.
    QString value = code.left(digits);
    while (value.size() > 1 && value.startsWith(u'0'))
        value.remove(0, 1);
    return value.rightJustified(2, u'0');
}

QString MemberAuditEngine::normalize_code_key(const QString &raw_code) const
{
    return code_key(*engine_.rules(), raw_code);
}

// ---------------------------------------------------------------- one folder

FolderScan::FolderScan(const RenamerEngine &renamer, const QString &folder_path, const AuditOptions &audit_options)
    : engine(renamer), options(audit_options), folder(QDir::cleanPath(QFileInfo(folder_path).absoluteFilePath()))
{
    res.folder_path = folder_path;
    res.folder_name = native::shown(QFileInfo(QDir::cleanPath(folder_path)).fileName());
    if (res.folder_name.isEmpty())
        res.folder_name = folder_path;
    const FolderListing listing = list_folder(folder);
    if (listing.ok)
        files = listing.files;
    std::sort(files.begin(), files.end(), natural_less);
    res.total_files = static_cast<int>(files.size());
}

QString FolderScan::key(const QString &raw_code) const { return code_key(*engine.rules(), raw_code); }

FixableItem FolderScan::item(FixableType type, const QString &name) const
{
    FixableItem it;
    it.folder_name = res.folder_name;
    it.folder_path = res.folder_path;
    it.type = type;
    it.file_name = native::shown(name);
    it.file_path = join_path(folder, name);
    return it;
}

void FolderScan::missing(const QString &code, const QString &message)
{
    res.missing_codes << code;
    res.missing_details << message;
}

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
    for (int i = 0; i < n; ++i) {
        if (run.cancelled())
            break;
        const MemberFolderInfo &m = (*members)[static_cast<size_t>(i)];
        if (run.reports_steps())
            run.step(i + 1, n,
                              QStringLiteral("🔍 Đang rà soát All-in-One (%1/%2): [%3] %4")
                                  .arg(QString::number(i + 1), QString::number(n), m.chibo_name, m.folder_name));
        AuditResult res = audit_single_member_folder(m.folder_path, options);
        res.chibo_name = m.chibo_name;
        res.is_valid_syntax = m.is_valid_syntax;
        res.syntax_error = m.syntax_error;
        apply_member_folder_verdict(res);
        results.push_back(std::move(res));
    }
    return results;
}
