// Member folders: name syntax, code keys, discovery, the audit of one folder
// and of a unit, and duplicate citizen numbers.

#include "audit/member_audit.h"

#include "base/folder_listing.h"
#include "base/native_names.h"
#include "audit/member_audit_internal.h"
#include "base/thread_pool.h"
#include "engine/renamer_logic.h"
#include "base/name_text.h"

#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QRegularExpression>
#include <QSet>

#include <algorithm>
#include <cstdio>

using namespace nametext;

namespace {

QString join_path(const QString &folder, const QString &name)
{
    return folder.endsWith(u'/') ? folder + name : folder + u'/' + name;
}

bool all_ascii_digits(QStringView text) { return leading_ascii_digit_count(text) == text.size(); }

QString number_text(qsizetype n) { return QString::number(n); }

}  // namespace

// ---------------------------------------------------------------- folder names

FolderNameVerdict validate_member_folder_syntax(const QString &folder_name)
{
    if (native::has_raw_bytes(folder_name))
        return {false, QStringLiteral("Tên thư mục không đọc được (%1): '%2'")
                           .arg(QStringView(native::NOT_UTF8), native::shown(folder_name.trimmed()))};
    const QString name = folder_name.trimmed();
    const qsizetype underscore = name.indexOf(u'_');
    if (underscore < 0)
        return {false, QStringLiteral("Thiếu dấu gạch dưới '_' (Cú pháp chuẩn: CCCD_Hovaten)")};
    const QString cccd = name.left(underscore).trimmed();
    if (cccd.isEmpty() || !all_ascii_digits(cccd))
        return {false, QStringLiteral("Mã CCCD chứa ký tự không phải số: '%1'").arg(cccd)};
    if (cccd.size() != 12)
        return {false, QStringLiteral("Độ dài CCCD sai: có %1 chữ số (Bắt buộc đúng 12 chữ số)")
                           .arg(number_text(cccd.size()))};
    if (name.mid(underscore + 1).trimmed().isEmpty())
        return {false, QStringLiteral("Thiếu tên Đảng viên sau dấu gạch dưới '_'")};
    return {true, QStringLiteral("Cú pháp hợp lệ")};
}

namespace {

bool is_name_separator(QChar c) { return c == u'_' || c == u'-' || c == u'.' || c.isSpace(); }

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
    static const QRegularExpression leading(QStringLiteral("^([0-9]{9,12})[_\\-.\\s]+(.+)$"),
                                            QRegularExpression::UseUnicodePropertiesOption |
                                                QRegularExpression::DotMatchesEverythingOption);
    static const QRegularExpression run(QStringLiteral("[0-9]{9,12}"));
    const QString name = folder_name.trimmed();
    if (const QRegularExpressionMatch m = leading.match(name); m.hasMatch())
        return {m.captured(1), m.captured(2).trimmed()};
    if (const QRegularExpressionMatch m = run.match(name); m.hasMatch()) {
        QString rest = name;
        rest.remove(run);
        return {m.captured(0), trim_name_separators(rest)};
    }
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
        if (paths.size() < 2)
            continue;
        DuplicateGroup group;
        group.group_id = QStringLiteral("cccd_") + found.cccd;
        group.cccd = found.cccd;
        const MemberFolderInfo &first = *found.folders.front();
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

// ---------------------------------------------------------------- code keys

namespace {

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

}  // namespace

QString MemberAuditEngine::normalize_code_key(const QString &raw_code) const
{
    return code_key(*engine_.rules(), raw_code);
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
    return QFileInfo(QDir::cleanPath(QFileInfo(path).absoluteFilePath())).fileName();
}

// DANGVIEN: the cell is the parent folder's name, as it can be shown.
QString parent_folder_name(const QString &path)
{
    const QString parent = QFileInfo(QDir::cleanPath(QFileInfo(path).absoluteFilePath())).absolutePath();
    const QString name = QFileInfo(parent).fileName();
    return name.isEmpty() ? QStringLiteral("Hồ sơ Đảng viên") : native::shown(name);
}

// name: as listed (its bytes kept in path); the record shows it as it can be read.
void add_member(MemberFolderDiscovery &d, const QString &name, const QString &path, const QString &cell)
{
    MemberFolderInfo info;
    info.folder_name = native::shown(name);
    info.folder_path = path;
    info.chibo_name = native::shown(cell);
    const FolderNameVerdict verdict = validate_member_folder_syntax(name);
    info.is_valid_syntax = verdict.valid;
    info.syntax_error = verdict.message;
    if (!info.is_valid_syntax)
        d.invalid_syntax_folders.push_back(info);
    d.member_folders.push_back(std::move(info));
}

void add_members_of(MemberFolderDiscovery &d, const QString &folder, const QStringList &names, const QString &cell)
{
    for (const QString &name : names)
        add_member(d, name, join_path(folder, name), cell);
}

}  // namespace

MemberFolderDiscovery MemberAuditEngine::discover_member_folders_hierarchy(const QString &root_folder,
                                                                       const QString &unit_type) const
{
    MemberFolderDiscovery d;
    d.unit_type = unit_type;
    d.root_folder = root_folder;
    if (root_folder.isEmpty() || native::kind_of(root_folder) != native::Kind::Folder)
        return d;
    if (unit_type == DANGBO || unit_type == CHIBO) {
        const FolderListing root = list_folder(root_folder);
        if (!root.ok)
            return d;
        const QStringList subfolders = sorted_subfolders(root);
        if (unit_type == CHIBO) {
            d.chibo_folders_count = 1;
            add_members_of(d, root_folder, subfolders, last_component(root_folder));
        } else {
            d.chibo_folders_count = static_cast<int>(subfolders.size());
            for (const QString &cell : subfolders) {
                const QString cell_path = join_path(root_folder, cell);
                const FolderListing members = list_folder(cell_path);
                if (members.ok)
                    add_members_of(d, cell_path, sorted_subfolders(members), cell);
            }
        }
    } else {
        d.chibo_folders_count = 1;
        add_member(d, last_component(root_folder), root_folder, parent_folder_name(root_folder));
    }
    d.total_member_folders = static_cast<int>(d.member_folders.size());
    return d;
}

// ---------------------------------------------------------------- one folder

namespace {

const QStringList CONVERTIBLE_IMAGE_EXTS = {QStringLiteral(".png"), QStringLiteral(".bmp"), QStringLiteral(".webp"),
                                            QStringLiteral(".tif"), QStringLiteral(".tiff")};

bool ends_with_any(const QString &name, const QStringList &suffixes)
{
    return std::any_of(suffixes.begin(), suffixes.end(),
                       [&](const QString &s) { return name.endsWith(s, Qt::CaseInsensitive); });
}

bool is_pdf_name(const QString &name) { return name.endsWith(QStringLiteral(".pdf"), Qt::CaseInsensitive); }

// "%.1f", as the messages show sizes.
QString one_decimal(double value)
{
    char text[64];
    std::snprintf(text, sizeof text, "%.1f", value);
    return QString::fromLatin1(text);
}

// 20.0 as "20", 12.5 as "12.5".
QString limit_text(double value)
{
    char text[64];
    std::snprintf(text, sizeof text, "%.15g", value);
    return QString::fromLatin1(text);
}

QString page_list(const std::vector<int> &pages)
{
    QStringList parts;
    for (int p : pages)
        parts << QString::number(p);
    return parts.join(QStringLiteral(", "));
}

// One audit of one folder: the steps fill res in the order of their messages.
class FolderAudit {
public:
    FolderAudit(const RenamerEngine &engine, const QString &folder_path, const AuditOptions &options)
        : engine_(engine), options_(options), folder_(QDir::cleanPath(QFileInfo(folder_path).absoluteFilePath()))
    {
        res_.folder_path = folder_path;
        res_.folder_name = native::shown(QFileInfo(QDir::cleanPath(folder_path)).fileName());
        if (res_.folder_name.isEmpty())
            res_.folder_name = folder_path;
        const FolderListing listing = list_folder(folder_);
        if (listing.ok)
            files_ = listing.files;
        std::sort(files_.begin(), files_.end(), natural_less);
        res_.total_files = static_cast<int>(files_.size());
    }

    AuditResult run()
    {
        count_codes();
        check_portrait();
        check_required_codes();
        if (options_.check_naming_compliance)
            check_names();
        if (options_.max_pdf_size_mb > 0)
            check_sizes();
        res_.fixable_count = static_cast<int>(res_.fixable_items.size());
        res_.is_compliant = res_.missing_details.isEmpty();
        return std::move(res_);
    }

private:
    int count_of(const QString &code) const { return res_.code_counts.value(code, 0); }

    FixableItem item(FixableType type, const QString &name) const
    {
        FixableItem it;
        it.folder_name = res_.folder_name;
        it.folder_path = res_.folder_path;
        it.type = type;
        it.file_name = native::shown(name);
        it.file_path = join_path(folder_, name);
        return it;
    }

    void missing(const QString &code, const QString &message)
    {
        res_.missing_codes << code;
        res_.missing_details << message;
    }

    void count_codes()
    {
        for (const QString &name : files_)
            if (const auto code = engine_.extract_prefix(name))
                ++res_.code_counts[code_key(*engine_.rules(), *code)];
    }

    void check_portrait()
    {
        if (!options_.require_jpg_check)
            return;
        res_.has_jpg_image = false;
        for (const QString &name : files_) {
            if (ends_with_any(name, {QStringLiteral(".jpg"), QStringLiteral(".jpeg")}))
                res_.has_jpg_image = true;
            if (!ends_with_any(name, CONVERTIBLE_IMAGE_EXTS))
                continue;
            FixableItem it = item(FixableType::IMAGE_CONVERT, name);
            res_.non_jpg_convertible << it.file_path;
            it.new_name = native::shown(split_ext(name).first) + QStringLiteral(".jpg");
            it.description = QStringLiteral("📷 Chuyển đổi định dạng ảnh '%1' ➔ '%2'").arg(it.file_name, it.new_name);
            res_.fixable_items.push_back(std::move(it));
        }
        if (res_.has_jpg_image)
            return;
        if (res_.non_jpg_convertible.isEmpty())
            missing(JPG_IMAGE,
                    QStringLiteral("Thiếu tệp ảnh chân dung định dạng (.jpg) bắt buộc (Không tìm thấy tệp ảnh nào)"));
        else
            missing(JPG_IMAGE, QStringLiteral("⚠️ Cảnh báo: Chưa có file ảnh .jpg (Phát hiện ảnh '%1' sai định dạng "
                                              ".jpg, có thể đổi sang .jpg)")
                                   .arg(native::shown(QFileInfo(res_.non_jpg_convertible.front()).fileName())));
    }

    void check_required_codes()
    {
        const RuleMap &templates = options_.rules_dict ? *options_.rules_dict : *engine_.rules();
        for (const QString &raw : options_.checked_codes) {
            const QString code = code_key(*engine_.rules(), raw);
            if (code.isEmpty())
                continue;
            const QString templ = templates.contains(code) ? templates.value(code) : QStringLiteral("Mã ") + code;
            if (code == QLatin1String("61")) {
                if (!options_.ignore_missing_61)
                    check_self_assessments();
            } else if (code == QLatin1String("45") || code == QLatin1String("52")) {
                check_pair(code, templ);
            } else if (count_of(code) == 0) {
                missing(code, QStringLiteral("Thiếu [%1] %2").arg(code, templ));
            }
        }
    }

    // Code 61: one self-assessment for each of 2023, 2024 and 2025.
    void check_self_assessments()
    {
        QStringList self;
        for (const QString &name : files_) {
            const auto code = engine_.extract_prefix(name);
            if ((code && code_key(*engine_.rules(), *code) == QLatin1String("61")) ||
                name.startsWith(QStringLiteral("61")))
                self << name.toLower();
        }
        QStringList absent;
        bool any_year = false;
        for (const char *year : {"2023", "2024", "2025"}) {
            const QString y = QString::fromLatin1(year);
            const QString sub = QStringLiteral("61") + y.right(2);
            const bool present = std::any_of(self.begin(), self.end(),
                                             [&](const QString &n) { return n.contains(y) || n.contains(sub); });
            any_year = any_year || present;
            if (!present)
                absent << y;
        }
        const QString code = QStringLiteral("61");
        if (any_year) {
            if (!absent.isEmpty())
                missing(code, QStringLiteral("Thiếu [61] Bản tự kiểm điểm năm %1 (Cần đủ 3 năm 2023, 2024, 2025)")
                                  .arg(absent.join(QStringLiteral(", "))));
        } else if (self.isEmpty()) {
            missing(code, QStringLiteral("Thiếu [61] Bản tự kiểm điểm 3 năm (2023, 2024, 2025 - Chưa có bản nào)"));
        } else if (self.size() < 3) {
            missing(code, QStringLiteral("Thiếu [61] Bản tự kiểm điểm 3 năm (2023, 2024, 2025 - Mới có %1/3 bản)")
                              .arg(number_text(self.size())));
        }
    }

    // Codes 45 and 52 go together: one without the other is reported.
    void check_pair(const QString &code, const QString &templ)
    {
        const bool is_45 = code == QLatin1String("45");
        if (count_of(code) > 0 || count_of(is_45 ? QStringLiteral("52") : QStringLiteral("45")) == 0)
            return;
        const QString text = is_45 ? QStringLiteral("⚠️ Bất thường: Đã có [52] NQ đề nghị công nhận chính thức nhưng "
                                                    "thiếu [45] ")
                                   : QStringLiteral("⚠️ Bất thường: Đã có [45] NQ đề nghị kết nạp nhưng thiếu [52] ");
        missing(code, text + templ);
    }

    void check_names()
    {
        try {
            QSet<QString> excluded;
            for (const QString &c : options_.excluded_naming_codes)
                excluded.insert(code_key(*engine_.rules(), c));
            std::vector<PreviewItem> findings;
            QStringList unreadable;
            for (PreviewItem &p : engine_.scan_directory(folder_, {QStringLiteral(".pdf")}, false, false)) {
                if (p.status == PreviewStatus::UNREADABLE_NAME)
                    unreadable << p.display_orig;
                else if (p.status == PreviewStatus::READY && !excluded.contains(code_key(*engine_.rules(), p.code)))
                    findings.push_back(std::move(p));
            }
            add_rename_findings(std::move(findings));
            // A name that cannot be read is no standard name, and no rule gives it one.
            if (!unreadable.isEmpty())
                res_.missing_details << QStringLiteral("🏷️ Cảnh báo: Có %1 tệp PDF có tên không đọc được (%2), cần "
                                                       "đặt lại tên bằng tay (Ví dụ: '%3')")
                                            .arg(number_text(unreadable.size()), QStringView(native::NOT_UTF8),
                                                 unreadable.front());
            res_.unreadable_pdf_names = std::move(unreadable);
        } catch (const std::exception &) {
            // The name test is left out for this folder.
        }
    }

    void add_rename_findings(std::vector<PreviewItem> findings)
    {
        if (findings.empty())
            return;
        const QString message =
            QStringLiteral("🏷️ Cảnh báo: Có %1 tệp PDF chưa đổi tên chuẩn 7402 (Ví dụ: '%2' ➔ '%3')")
                .arg(number_text(static_cast<qsizetype>(findings.size())), findings.front().original_name,
                     findings.front().new_name);
        for (const PreviewItem &p : findings) {
            FixableItem it = item(FixableType::PDF_RENAME, p.original_name);
            it.new_name = p.new_name;
            it.item_data = p;
            it.description = QStringLiteral("🏷️ Đổi tên PDF chuẩn 7402: '%1' ➔ '%2'").arg(p.original_name, p.new_name);
            res_.fixable_items.push_back(std::move(it));
        }
        res_.missing_details << message;
        res_.unformatted_pdfs = std::move(findings);
    }

    void check_sizes()
    {
        std::vector<OversizedPdf> pdfs;
        for (const QString &name : files_) {
            if (!is_pdf_name(name))
                continue;
            const QString path = join_path(folder_, name);
            if (const std::optional<std::int64_t> size = native::file_size(path))
                pdfs.push_back({native::shown(name), path, static_cast<double>(*size) / 1048576.0, {}});
        }
        // Each PDF is measured on a thread of its own (documents stay on their thread).
        pool::for_each_index(pdfs.size(), [&](size_t i) {
            pdfs[i].page_details = get_pdf_page_details(pdfs[i].filepath, MAX_PAGE_SIZE_BYTES);
        });

        const double limit = options_.max_pdf_size_mb;
        auto pages_only = [&](const OversizedPdf &p) { return p.page_details.has_over_page && p.size_mb <= limit; };
        for (OversizedPdf &p : pdfs) {
            if (p.size_mb <= limit && !p.page_details.has_over_page)
                continue;
            FixableItem it = item(FixableType::PDF_COMPRESS, QFileInfo(p.filepath).fileName());   // its bytes
            it.size_mb = p.size_mb;
            it.description =
                pages_only(p)
                    ? QStringLiteral("⚡ Nén trang PDF > 1MB (chuẩn CSDL 4.0): '%1' (Trang %2 vượt 1MB)")
                          .arg(p.filename, page_list(p.page_details.over_pages))
                    : QStringLiteral("⚡ Nén PDF quá nặng: '%1' (%2 MB ➔ Mục tiêu <= %3MB)")
                          .arg(p.filename, one_decimal(p.size_mb), limit_text(limit));
            res_.fixable_items.push_back(std::move(it));
            res_.oversized_pdfs.push_back(std::move(p));
        }
        if (res_.oversized_pdfs.empty())
            return;
        const OversizedPdf &first = res_.oversized_pdfs.front();
        const QString n = number_text(static_cast<qsizetype>(res_.oversized_pdfs.size()));
        res_.missing_details
            << (pages_only(first)
                    ? QStringLiteral("⚡ Cảnh báo chuẩn CSDL 4.0: Có %1 tệp PDF có trang vượt 1MB "
                                     "(Ví dụ: '%2' - Trang %3)")
                          .arg(n, first.filename, page_list(first.page_details.over_pages))
                    : QStringLiteral("⚡ Cảnh báo: Có %1 file PDF dung lượng lớn (> %2MB) (Ví dụ: '%3' (%4MB))")
                          .arg(n, limit_text(limit), first.filename, one_decimal(first.size_mb)));
    }

    const RenamerEngine &engine_;
    const AuditOptions &options_;
    QString folder_;   // absolute: the base of every file path
    QStringList files_;   // natural order
    AuditResult res_;
};

}  // namespace

AuditResult MemberAuditEngine::audit_single_member_folder(const QString &folder_path, const AuditOptions &options) const
{
    return FolderAudit(engine_, folder_path, options).run();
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
    const QString &root_folder, const AuditOptions &options, const QString &unit_type,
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
                                  .arg(number_text(i + 1), number_text(n), m.chibo_name, m.folder_name));
        AuditResult res = audit_single_member_folder(m.folder_path, options);
        res.chibo_name = m.chibo_name;
        res.is_valid_syntax = m.is_valid_syntax;
        res.syntax_error = m.syntax_error;
        apply_member_folder_verdict(res);
        results.push_back(std::move(res));
    }
    return results;
}
