// Member folders: the syntax of their names, the citizen number in them,
// duplicate numbers, and the discovery of a unit's member folders.

#include "audit/member_audit.h"

#include "audit/member_audit_internal.h"
#include "base/folder_listing.h"
#include "base/name_text.h"
#include "base/native_names.h"

#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QRegularExpression>
#include <QSet>

#include <algorithm>

using namespace nametext;

namespace {

// True when the leading digits cover the whole view; an empty view also passes (0 equals 0), so
// callers test for emptiness themselves.
bool all_ascii_digits(QStringView text) { return leading_ascii_digit_count(text) == text.size(); }

}  // namespace

// ---------------------------------------------------------------- folder names

FolderNameVerdict validate_member_folder_syntax(const QString &folder_name)
{
    // Unreadable bytes are rejected before any parsing, and the message quotes the name in its
    // shown form.
    if (native::has_raw_bytes(folder_name))
        return {false, QStringLiteral("Tên thư mục không đọc được (%1): '%2'")
                           .arg(QStringView(native::NOT_UTF8), native::shown(folder_name.trimmed()))};
    const QString name = folder_name.trimmed();
    const qsizetype underscore = name.indexOf(u'_');
    if (underscore < 0)
        return {false, QStringLiteral("Thiếu dấu gạch dưới '_' (Cú pháp chuẩn: CCCD_Hovaten)")};
    // The number is what precedes the first underscore, trimmed. Digits are tested before length,
    // so "12a_X" reports a non-digit and "12345_X" reports 5 digits, while "012345678901_Le Van B"
    // passes.
    const QString cccd = name.left(underscore).trimmed();
    if (cccd.isEmpty() || !all_ascii_digits(cccd))
        return {false, QStringLiteral("Mã CCCD chứa ký tự không phải số: '%1'").arg(cccd)};
    if (cccd.size() != 12)
        return {false, QStringLiteral("Độ dài CCCD sai: có %1 chữ số (Bắt buộc đúng 12 chữ số)")
                           .arg(QString::number(cccd.size()))};
    // A name ending in the underscore, or in only spaces after it, fails here.
    if (name.mid(underscore + 1).trimmed().isEmpty())
        return {false, QStringLiteral("Thiếu tên Đảng viên sau dấu gạch dưới '_'")};
    return {true, QStringLiteral("Cú pháp hợp lệ")};
}

namespace {

bool is_name_separator(QChar c) { return c == u'_' || c == u'-' || c == u'.' || c.isSpace(); }

// Strips separators only at the two ends: "_Le Van B - " gives "Le Van B", and the inner spaces
// are kept.
QString trim_name_separators(const QString &text)
{
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && is_name_separator(text[begin]))
        ++begin;
    while (end > begin && is_name_separator(text[end - 1]))
        --end;
    return text.mid(begin, end - begin);
}

}  // namespace

MemberFolderParts parse_member_folder_info(const QString &folder_name)
{
    // More lenient than the syntax check: 9 to 12 digits and any of _ - . or space as separator,
    // so duplicate detection also sees folders whose names fail validation; "123456789-Le Van B"
    // gives ("123456789", "Le Van B").
    static const QRegularExpression leading(QStringLiteral("^([0-9]{9,12})[_\\-.\\s]+(.+)$"),
                                            QRegularExpression::UseUnicodePropertiesOption |
                                                QRegularExpression::DotMatchesEverythingOption);
    static const QRegularExpression run(QStringLiteral("[0-9]{9,12}"));
    const QString name = folder_name.trimmed();
    if (const QRegularExpressionMatch m = leading.match(name); m.hasMatch())
        return {m.captured(1), m.captured(2).trimmed()};
    // A number elsewhere in the name: every run of 9 to 12 digits is removed from the rest and the
    // first run is returned, so "Le Van B - 123456789" gives ("123456789", "Le Van B").
    if (const QRegularExpressionMatch m = run.match(name); m.hasMatch()) {
        QString rest = name;
        rest.remove(run);
        return {m.captured(0), trim_name_separators(rest)};
    }
    // No number: an empty cccd, which detect_duplicate_member_folders skips, and the whole trimmed
    // name.
    return {QString(), name};
}

std::vector<DuplicateGroup> detect_duplicate_member_folders(const std::vector<MemberFolderInfo> &member_folders)
{
    if (member_folders.size() < 2)
        return {};
    struct Found {
        QString cccd;
        std::vector<const MemberFolderInfo *> folders;
    };
    std::vector<Found> by_number;
    // Maps a number to its slot in by_number, so groups come out in order of first appearance
    // rather than hash order; the pointers stored refer into member_folders and are used only
    // within this call.
    QHash<QString, size_t> index;
    for (const MemberFolderInfo &folder : member_folders) {
        const QString cccd = parse_member_folder_info(folder.folder_name).cccd;
        if (cccd.isEmpty())
            continue;
        auto it = index.find(cccd);
        if (it == index.end()) {
            it = index.insert(cccd, by_number.size());
            by_number.push_back({cccd, {}});
        }
        by_number[*it].folders.push_back(&folder);
    }
    std::vector<DuplicateGroup> groups;
    for (const Found &found : by_number) {
        QSet<QString> paths;
        for (const MemberFolderInfo *f : found.folders)
            paths.insert(f->folder_path);
        // Counted by distinct paths, so one folder listed twice is no duplicate; a real group
        // still copies every entry, repeats included.
        if (paths.size() < 2)
            continue;
        DuplicateGroup group;
        group.group_id = QStringLiteral("cccd_") + found.cccd;
        group.cccd = found.cccd;
        const MemberFolderInfo &first = *found.folders.front();
        // The name shown for the group comes from the first folder seen, or from its whole folder
        // name when that parses to no name.
        group.hovaten = parse_member_folder_info(first.folder_name).hovaten;
        if (group.hovaten.isEmpty())
            group.hovaten = first.folder_name;
        group.reason = QStringLiteral("Trùng 12 số CCCD (%1)").arg(found.cccd);
        group.duplicate_key = found.cccd;
        group.match_by = QStringLiteral("cccd");
        for (const MemberFolderInfo *f : found.folders)
            group.folders.push_back(*f);
        groups.push_back(std::move(group));
    }
    return groups;
}

// ---------------------------------------------------------------- discovery

namespace {

QStringList sorted_subfolders(const FolderListing &listing)
{
    QStringList names = listing.folders;
    std::sort(names.begin(), names.end(), natural_less);
    return names;
}

// The folder's own name, also for a relative root such as ".".
QString last_component(const QString &path)
{
    // Made absolute before cleaning, so "." or "a/.." give the real folder's name rather than an
    // empty or dotted one.
    return QFileInfo(QDir::cleanPath(QFileInfo(path).absoluteFilePath())).fileName();
}

// DANGVIEN: the cell is the parent folder's name, as it can be shown.
QString parent_folder_name(const QString &path)
{
    const QString parent = QFileInfo(QDir::cleanPath(QFileInfo(path).absoluteFilePath())).absolutePath();
    const QString name = QFileInfo(parent).fileName();
    // A parent with no name, as for a folder at the filesystem root, gets the generic label.
    return name.isEmpty() ? QStringLiteral("Hồ sơ Đảng viên") : native::shown(name);
}

// name: as listed (its bytes kept in path); the record shows it as it can be read.
void add_member(MemberFolderDiscovery &d, const QString &name, const QString &path, const QString &cell)
{
    MemberFolderInfo info;
    info.folder_name = native::shown(name);
    info.folder_path = path;
    info.chibo_name = native::shown(cell);
    // Validated on the name as listed, so raw bytes are still there for has_raw_bytes to catch.
    const FolderNameVerdict verdict = validate_member_folder_syntax(name);
    info.is_valid_syntax = verdict.valid;
    info.syntax_error = verdict.message;
    // An invalid folder is recorded in both lists: it is still audited, and the syntax verdict is
    // applied to its result later.
    if (!info.is_valid_syntax)
        d.invalid_syntax_folders.push_back(info);
    d.member_folders.push_back(std::move(info));
}

void add_members_of(MemberFolderDiscovery &d, const QString &folder, const QStringList &names, const QString &cell)
{
    for (const QString &name : names)
        add_member(d, name, join_path(folder, name), cell);
}

// DANGBO: the cells below the root, and their member folders.
void add_cells_of(MemberFolderDiscovery &d, const QString &root_folder, const QStringList &cells)
{
    // The cell count covers every subfolder of the root, including those whose listing fails and
    // that add no members.
    d.chibo_folders_count = static_cast<int>(cells.size());
    for (const QString &cell : cells) {
        const QString cell_path = join_path(root_folder, cell);
        const FolderListing members = list_folder(cell_path);
        if (members.ok)
            add_members_of(d, cell_path, sorted_subfolders(members), cell);
    }
}

}  // namespace

MemberFolderDiscovery MemberAuditEngine::discover_member_folders_hierarchy(const QString &root_folder,
                                                                           UnitModel unit_type) const
{
    MemberFolderDiscovery d;
    d.unit_type = unit_type;
    d.root_folder = root_folder;
    // An empty root, or one that is not a folder, returns a record holding only the unit type and
    // the root.
    if (root_folder.isEmpty() || native::kind_of(root_folder) != native::Kind::Folder)
        return d;
    // DANGVIEN audits the root itself as one member under its parent's name; CHIBO takes the
    // root's subfolders as members of one cell; any other model reads two levels, cells and then
    // their members.
    if (unit_type == UnitModel::DANGVIEN) {
        d.chibo_folders_count = 1;
        add_member(d, last_component(root_folder), root_folder, parent_folder_name(root_folder));
    } else {
        const FolderListing root = list_folder(root_folder);
        // An unlistable root returns before total_member_folders is set.
        if (!root.ok)
            return d;
        const QStringList subfolders = sorted_subfolders(root);
        if (unit_type == UnitModel::CHIBO) {
            d.chibo_folders_count = 1;
            add_members_of(d, root_folder, subfolders, last_component(root_folder));
        } else {
            add_cells_of(d, root_folder, subfolders);
        }
    }
    d.total_member_folders = static_cast<int>(d.member_folders.size());
    return d;
}
