/*
 * Finds files stuck under temporary names in a folder tree and proposes a name for each, then
 * renames one on request. scan_for_temp_renames reads the rename journal once, walks every folder,
 * and sorts by each file name: the rename pattern, then the swap pattern, then the writers' own
 * temporaries. A swap file the journal knows gets a proposed name, and the folder's `offered` set
 * stops two files from getting the same one. analyze_and_detect_temp_file picks one method per
 * record, in this order: a missing file, a leftover, the journal, keyword rules over the first two
 * pages' text, and last the scan order. recover_temp_file then moves the file without replacing
 * another.
 */
#include "engine/temp_name_detection.h"

#include "base/file_safety.h"
#include "base/folder_listing.h"
#include "base/temp_names.h"
#include "engine/renamer_logic.h"
#include "base/name_text.h"
#include "engine/rename_journal.h"
#include "mupdf/mupdf_text.h"
#include "pdf/sizing/size_engine.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QSet>
#include <QRegularExpression>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <ctime>
#include <exception>
#include <limits>
#include <sys/stat.h>

// Group 1 is the sequence or index, group 2 the process id, and group 3 an optional extension with
// its dot and no further dot. For example, "__temp_rename_3_4512.pdf" gives 3, 4512 and ".pdf".
const QString TEMP_RENAME_PATTERN = QStringLiteral(R"(^__temp_rename_([0-9]+)_([0-9]+)(\.[^.]+)?$)");
const QString SWAP_NAME_PATTERN = QStringLiteral(R"(^__velmoran_swp_([0-9]+)_([0-9]+)(\.[^.]+)?$)");

namespace {

QRegularExpression name_regex(const QString &pattern)
{
    // anchoredPattern forces a whole-name match, and the case option lets "__TEMP_RENAME_..."
    // match too.
    return QRegularExpression(QRegularExpression::anchoredPattern(pattern),
                              QRegularExpression::CaseInsensitiveOption | QRegularExpression::UseUnicodePropertiesOption);
}

const QRegularExpression &temp_name_regex()
{
    // Compiled once, on first use; initialising a function-local static is thread-safe in C++.
    static const QRegularExpression re = name_regex(TEMP_RENAME_PATTERN);
    return re;
}

const QRegularExpression &swap_name_regex()
{
    static const QRegularExpression re = name_regex(SWAP_NAME_PATTERN);
    return re;
}

// A digit run as a number; runs too long for 64 bits saturate.
qint64 digit_value(const QString &digits)
{
    // toLongLong fails on overflow, so a 20-digit run yields qint64 max, not a wrapped value.
    bool ok = false;
    const qint64 v = digits.toLongLong(&ok);
    return ok ? v : std::numeric_limits<qint64>::max();
}

QString joined(const QString &folder, const QString &name)
{
    // Keeps the root from gaining a double slash: "/" with "a.pdf" gives "/a.pdf", and "/x" gives
    // "/x/a.pdf".
    return folder == u"/" ? folder + name : folder + u'/' + name;
}

// The file's place, size and time.
TempRenameRecord file_record(const QString &parent_dir, const QString &name)
{
    TempRenameRecord r;
    r.file_path = joined(parent_dir, name);
    r.filename = name;
    r.folder = QFileInfo(parent_dir).fileName();
    r.parent_dir = parent_dir;
    struct stat st;
    // If stat fails, size stays 0 and time stays 0, so size_str shows zero bytes and mtime_str is
    // empty.
    if (::stat(QFile::encodeName(r.file_path).constData(), &st) == 0) {
        r.size_bytes = static_cast<qint64>(st.st_size);
        // The nanoseconds are kept as a fraction, so files written within the same second still
        // sort by time.
        r.mtime_epoch = static_cast<double>(st.st_mtim.tv_sec) + static_cast<double>(st.st_mtim.tv_nsec) / 1e9;
    }
    r.size_str = format_bytes_human(r.size_bytes);
    r.mtime_str = format_mtime_12h(r.mtime_epoch);
    return r;
}

TempRenameRecord make_record(const QString &parent_dir, const QString &name, const QRegularExpressionMatch &m)
{
    TempRenameRecord r = file_record(parent_dir, name);
    r.seq_idx = digit_value(m.captured(1));
    r.pid = digit_value(m.captured(2));
    // A name with no extension gets ".pdf" as its extension.
    r.ext = m.hasCaptured(3) ? m.captured(3) : QStringLiteral(".pdf");
    return r;
}

// What the journal recorded for one swap file.
struct JournalEntry {
    QString old_name;
    QString new_name;
    // The folder's second pass had moved files on: the batch is to be finished.
    bool finishing = false;
};
// By swap file path.
using JournalNames = QHash<QString, JournalEntry>;

// One batch's entries of one folder: the folder and the swap names' process id.
QString batch_key(const SwapEntry &e)
{
    // Swaps of one batch in one folder share the process id group, so the cleaned folder plus "\n"
    // plus that id groups them.
    return QDir::cleanPath(e.folder) + u'\n' + swap_name_regex().match(e.swap).captured(2);
}

JournalNames read_journal_names()
{
    // Two passes are needed because "finishing" belongs to a whole batch. If any second-pass
    // entry's swap file is already gone, every entry of that batch is marked. Only after that are
    // the names mapped.
    const std::vector<SwapEntry> entries = read_journal_swaps();
    QSet<QString> finishing;
    for (const SwapEntry &e : entries)
        if (e.second_pass && !fsafe::entry_exists(joined(QDir::cleanPath(e.folder), e.swap)))
            finishing.insert(batch_key(e));
    JournalNames names;
    for (const SwapEntry &e : entries)
        names.insert(joined(QDir::cleanPath(e.folder), e.swap),
                     {e.old_name, e.new_name, finishing.contains(batch_key(e))});
    return names;
}

// The name a swap file is offered: its new name when its batch is to be
// finished, else its old one; the other when that one is taken on disk or
// offered to another file of the folder already.
void propose_from_journal(TempRenameRecord &r, const JournalEntry &e, QSet<QString> &offered)
{
    // Suppose finishing is false, the old name "a.pdf" is on disk and the new name "b.pdf" is
    // free: the file gets "b.pdf". If both names are taken, the first is kept. If the first is
    // empty, the second is used whatever its state.
    const QString &first = e.finishing ? e.new_name : e.old_name;
    const QString &second = e.finishing ? e.old_name : e.new_name;
    const auto free = [&](const QString &name) {
        return !name.isEmpty() && !offered.contains(name) && !fsafe::entry_exists(joined(r.parent_dir, name));
    };
    r.journal_name = free(first) || !free(second) ? first : second;
    if (r.journal_name.isEmpty())
        r.journal_name = second;
    // This is true only when the chosen name is the batch's new name and differs from the old
    // name.
    r.journal_finishes = !r.journal_name.isEmpty() && r.journal_name == e.new_name && r.journal_name != e.old_name;
    offered.insert(r.journal_name);
}

TempRenameRecord leftover_record(const QString &parent_dir, const QString &name)
{
    TempRenameRecord r = file_record(parent_dir, name);
    // seq_idx stays 0 for a leftover, since its name carries no sequence.
    r.pid = tempnames::pid_of(name);
    const QString ext = split_ext(name).second;
    r.ext = ext.isEmpty() ? QStringLiteral(".pdf") : ext;
    r.leftover = true;
    return r;
}

void walk(const QString &folder, const JournalNames &journal, std::vector<TempRenameRecord> &out)
{
    // The listing includes the writers' temporaries. A folder that cannot be listed is skipped
    // along with all its subfolders, and nothing is reported.
    const FolderListing listing = list_folder(folder, OurTemporaries::Listed);
    if (!listing.ok)
        return;
    // The set is per folder, so two folders may each be offered the same name.
    QSet<QString> offered;
    for (const QString &name : listing.files) {
        // The first pattern that matches decides the record's kind.
        if (const QRegularExpressionMatch m = temp_name_regex().match(name); m.hasMatch()) {
            out.push_back(make_record(folder, name, m));
        } else if (const QRegularExpressionMatch swap = swap_name_regex().match(name); swap.hasMatch()) {
            TempRenameRecord r = make_record(folder, name, swap);
            r.swap_name = true;
            if (const auto it = journal.constFind(r.file_path); it != journal.constEnd())
                propose_from_journal(r, *it, offered);
            out.push_back(std::move(r));
        } else if (tempnames::is_ours(name)) {
            out.push_back(leftover_record(folder, name));
        }
    }
    for (const QString &sub : listing.folders)
        walk(joined(folder, sub), journal, out);
}

QRegularExpression keyword_regex(const QString &pattern)
{
    return QRegularExpression(pattern, QRegularExpression::UseUnicodePropertiesOption);
}

struct CompiledRule {
    const RecoveryKeywordRule *rule;
    std::vector<QRegularExpression> patterns;
};

const std::vector<CompiledRule> &compiled_rules()
{
    // No case option is needed because page text is uppercased before matching. Each rule pointer
    // points into the static rule table, which lasts for the whole program.
    static const std::vector<CompiledRule> compiled = [] {
        std::vector<CompiledRule> out;
        for (const RecoveryKeywordRule &rule : RECOVERY_KEYWORD_RULES()) {
            CompiledRule c{&rule, {}};
            for (const QString &p : rule.patterns)
                c.patterns.push_back(keyword_regex(p));
            out.push_back(std::move(c));
        }
        return out;
    }();
    return compiled;
}

// Text of the first two pages, each followed by one blank; throws on failure.
QString first_pages_text(const QString &path)
{
    // Opening can throw; the caller catches std::exception. A one-page document yields just its
    // one page.
    const mu::Document doc = mu::Document::open(QFile::encodeName(path).toStdString());
    const int pages = std::min(doc.page_count(), 2);
    std::string text;
    for (int i = 0; i < pages; ++i)
        text += mu::page_text(doc, i) + ' ';
    return QString::fromStdString(text);
}

qsizetype code_point_count(const QString &s)
{
    qsizetype n = 0;
    // Low surrogates are skipped, so a surrogate pair counts once: "A😀" has size 3 but counts 2.
    for (qsizetype i = 0; i < s.size(); ++i)
        if (!s[i].isLowSurrogate())
            ++n;
    return n;
}

QString leftover_text(const TempRenameRecord &item)
{
    switch (tempnames::owner_of(item.filename)) {
    case tempnames::Owner::Writing:
        return QStringLiteral("⏳ Tệp tạm đang được ghi (tiến trình %1)").arg(item.pid);
    case tempnames::Owner::OtherHost: return QStringLiteral("🖥️ Tệp tạm của máy khác");
    default: return QStringLiteral("🧹 Tệp tạm bỏ dở: tự xoá ở lần ghi kế tiếp vào thư mục");
    }
}

QString with_pdf_ext(const QString &name)
{
    // The check ignores case, so "x.PDF" keeps its name unchanged.
    return name.endsWith(QStringLiteral(".pdf"), Qt::CaseInsensitive) ? name : name + QStringLiteral(".pdf");
}

}  // namespace

bool is_temp_rename_name(const QString &filename) { return temp_name_regex().match(filename).hasMatch(); }
bool is_swap_name(const QString &filename) { return swap_name_regex().match(filename).hasMatch(); }

const std::vector<RecoveryKeywordRule> &RECOVERY_KEYWORD_RULES()
{
    // Rules are tried in table order and the first match wins. Text containing both "LY LICH NGUOI
    // XIN VAO DANG" and "DON XIN VAO DANG" gets "01", not "37".
    static const std::vector<RecoveryKeywordRule> rules = {
        {"01", "01.Ly_lich_nguoi_xin_vao_Dang.pdf",
         {R"(LY\s+LICH\s+NGUOI\s+XIN\s+VAO\s+DANG)", R"(NGUOI\s+XIN\s+VAO\s+DANG.*LY\s+LICH)"}},
        {"02", "02.Ly_lich_dang_vien.pdf", {R"(LY\s+LICH\s+DANG\s+VIEN)", R"(SO\s+LY\s+LICH\s+DANG\s+VIEN)"}},
        {"03", "03.Phieu_dang_vien.pdf", {R"(PHIEU\s+DANG\s+VIEN)"}},
        {"04", "04.Phieu_bo_sung_ho_so_dang_vien.pdf",
         {R"(PHIEU\s+BO\s+SUNG\s+HO\s+SO\s+DANG\s+VIEN)", R"(BO\s+SUNG\s+HO\s+SO\s+DANG\s+VIEN)"}},
        {"05", "05.QD_ket_nap_dang_vien.pdf",
         {R"(QUYET\s+DINH.*KET\s+NAP\s+DANG\s+VIEN)", R"(QUYET\s+DINH.*KET\s+NAP.*VAO\s+DANG)"}},
        {"07", "07.QD_cong_nhan_dang_vien_chinh_thuc.pdf",
         {R"(QUYET\s+DINH.*CONG\s+NHAN\s+DANG\s+VIEN\s+CHINH\s+THUC)", R"(CONG\s+NHAN\s+DANG\s+VIEN\s+CHINH\s+THUC)"}},
        {"37", "37.Don_xin_vao_Dang.pdf", {R"(DON\s+XIN\s+VAO\s+DANG)"}},
        {"38", "38.GCN_hoc_lop_nhan_thuc_ve_Dang.pdf",
         {R"((CHUNG\s+NHAN|GIAY\s+CHUNG\s+NHAN).*NHAN\s+THUC\s+VE\s+DANG)", R"(BOI\s+DUONG\s+NHAN\s+THUC\s+VE\s+DANG)"}},
        {"39", "39.GGT_nguoi_vao_Dang.pdf",
         {R"(GIAY\s+GIOI\s+THIEU\s+NGUOI\s+VAO\s+DANG)", R"(GIOI\s+THIEU\s+NGUOI\s+VAO\s+DANG)"}},
        {"40", "40.NQ_gioi_thieu_doan_vien_uu_tu_vao_Dang.pdf",
         {R"(NGHI\s+QUYET.*DOAN\s+VIEN\s+UU\s+TU)", R"(DOAN\s+VIEN\s+UU\s+TU.*VAO\s+DANG)"}},
        {"41", "41.NQ_gioi_thieu_doan_vien_cong_doan_vao_Dang.pdf",
         {R"(NGHI\s+QUYET.*CONG\s+DOAN.*VAO\s+DANG)", R"(DOAN\s+VIEN\s+CONG\s+DOAN.*VAO\s+DANG)"}},
        {"42", "42.Tong_hop_y_kien_nhan_xet_cac_doan_the_CTXH_doi_voi_nguoi_vao_Dang.pdf",
         {R"(TONG\s+HOP\s+Y\s+KIEN\s+NHAN\s+XET.*NGUOI\s+VAO\s+DANG)", R"(Y\s+KIEN\s+NHAN\s+XET.*NGUOI\s+VAO\s+DANG)"}},
        {"43", "43.NQ_de_nghi_ket_nap_dang_vien_chi_bo.pdf",
         {R"(NGHI\s+QUYET.*DE\s+NGHI\s+KET\s+NAP.*CHI\s+BO)", R"(CHI\s+BO.*DE\s+NGHI\s+KET\s+NAP)"}},
        {"46", "46.GCN_hoc_lop_dang_vien_moi.pdf",
         {R"((CHUNG\s+NHAN|GIAY\s+CHUNG\s+NHAN).*DANG\s+VIEN\s+MOI)", R"(BOI\s+DUONG\s+DANG\s+VIEN\s+MOI)"}},
        {"47", "47.Ban_tu_kiem_diem_dang_vien_du_bi_de_nghi_cong_nhan_dang_vien_chinh_thuc.pdf",
         {R"(TU\s+KIEM\s+DIEM\s+DANG\s+VIEN\s+DU\s+BI)", R"(KIEM\s+DIEM\s+DANG\s+VIEN\s+DU\s+BI)"}},
        {"48", "48.Ban_nhan_xet_dang_vien_du_bi_dang_vien_duoc_phan_cong_giup_do.pdf",
         {R"(BAN\s+NHAN\s+XET\s+DANG\s+VIEN\s+DU\s+BI)", R"(PHAN\s+CONG\s+GIUP\s+DO.*DANG\s+VIEN\s+DU\s+BI)"}},
        {"49", "49.Tong_hop_y_kien_nhan_xet_cac_doan_the_CTXH_doi_voi_dang_vien_du_bi.pdf",
         {R"(TONG\s+HOP\s+Y\s+KIEN\s+NHAN\s+XET.*DANG\s+VIEN\s+DU\s+BI)"}},
        {"50", "50.NQ_de_nghi_cong_nhan_dang_vien_chinh_thuc_chi_bo.pdf",
         {R"(NGHI\s+QUYET.*CONG\s+NHAN\s+DANG\s+VIEN\s+CHINH\s+THUC.*CHI\s+BO)",
          R"(DE\s+NGHI\s+CONG\s+NHAN.*CHINH\s+THUC.*CHI\s+BO)"}},
        {"86", "86.Bang_khen_khen_thuong.pdf", {R"(BANG\s+KHEN)", R"(GIAY\s+KHEN)"}},
        {"70", "70.Van_bang_chung_chi.pdf", {R"(BANG\s+TOT\s+NGHIEP)", R"(CHUNG\s+CHI)"}},
    };
    return rules;
}

QString remove_vietnamese_accents_upper(const QString &text)
{
    if (text.isEmpty())
        return {};
    return remove_vietnamese_accents(text).toUpper();
}

QString format_bytes_human(qint64 num_bytes)
{
    return format_bytes(num_bytes);
}

QString format_mtime_12h(double mtime_epoch)
{
    // A time of 0 (a failed stat, say) gives an empty string.
    if (mtime_epoch == 0)
        return {};
    // The fraction of a second is truncated.
    const std::time_t t = static_cast<std::time_t>(mtime_epoch);
    std::tm tm{};
    if (!localtime_r(&t, &tm))
        return {};
    // Hour 0 shows as 12 AM, hour 12 as 12 PM, and hour 13 as 1 PM.
    const int hour12 = tm.tm_hour % 12 == 0 ? 12 : tm.tm_hour % 12;
    char buf[64];
    // AM/PM written out: strftime's %p follows the locale.
    std::snprintf(buf, sizeof buf, "%02d/%02d/%04d %02d:%02d %s", tm.tm_mday, tm.tm_mon + 1, tm.tm_year + 1900,
                  hour12, tm.tm_min, tm.tm_hour < 12 ? "AM" : "PM");
    return QString::fromLatin1(buf);
}

std::vector<TempRenameRecord> scan_for_temp_renames(const QString &root_folder)
{
    std::vector<TempRenameRecord> out;
    // An empty path, or one that is not a folder, yields an empty list.
    if (root_folder.isEmpty() || !QFileInfo(root_folder).isDir())
        return out;
    // The root is made absolute and cleaned, so walked paths compare equal to the journal's keys,
    // which are also built from cleaned folders.
    walk(QDir::cleanPath(QDir(root_folder).absolutePath()), read_journal_names(), out);
    // The stable sort leaves ties in walk order. Within one folder, returning b.leftover puts
    // non-leftovers first.
    std::stable_sort(out.begin(), out.end(), [](const TempRenameRecord &a, const TempRenameRecord &b) {
        if (const int c = nametext::compare_code_points(a.parent_dir, b.parent_dir); c != 0)
            return c < 0;
        if (a.leftover != b.leftover)
            return b.leftover;
        if (a.seq_idx != b.seq_idx)
            return a.seq_idx < b.seq_idx;
        return a.mtime_epoch < b.mtime_epoch;
    });
    return out;
}

const RecoveryKeywordRule *match_recovery_rule(const QString &normalized_text)
{
    // Rules are tried in table order, and within a rule its patterns in order.
    for (const CompiledRule &c : compiled_rules())
        for (const QRegularExpression &re : c.patterns)
            if (re.match(normalized_text).hasMatch())
                return c.rule;
    return nullptr;
}

TempDetection analyze_and_detect_temp_file(const TempRenameRecord &item, const RuleMap *rules_dict)
{
    // A file gone since the scan keeps its current name as the suggestion, with the ERROR method.
    if (!QFileInfo::exists(item.file_path))
        return {item.filename, QStringLiteral("Tệp không tồn tại"), METHOD_ERROR};
    if (item.leftover)
        return {QString(), leftover_text(item), METHOD_LEFTOVER};
    if (!item.journal_name.isEmpty())
        return {item.journal_name,
                item.journal_finishes ? QStringLiteral("📒 Theo nhật ký: hoàn tất đợt đổi tên")
                                      : QStringLiteral("📒 Theo nhật ký đổi tên"),
                METHOD_JOURNAL_MATCH};
    // Built once up front, so every text failure below returns the same scan-order result.
    const TempDetection scan_order{QString(), QStringLiteral("⏱️ Theo thứ tự scan (#%1)").arg(item.seq_idx),
                                   METHOD_SCAN_ORDER};
    QString text;
    try {
        text = remove_vietnamese_accents_upper(first_pages_text(item.file_path));
    } catch (const std::exception &) {
        return scan_order;
    }
    // Text of 15 code points or fewer, after trimming, is too little to match, so scan order is
    // used.
    if (code_point_count(text.trimmed()) <= 15)
        return scan_order;
    const RecoveryKeywordRule *rule = match_recovery_rule(text);
    if (!rule)
        return scan_order;
    QString name = rule->target_name;
    // The catalogue's title for the rule's code replaces the built-in target name, with ".pdf"
    // added when it lacks one.
    if (rules_dict && rules_dict->contains(rule->code))
        name = with_pdf_ext(rules_dict->value(rule->code));
    return {name, QStringLiteral("🎯 Khớp nội dung (%1)").arg(rule->code), METHOD_CONTENT_MATCH};
}

namespace {

bool same_identity(const QString &a, const QString &b)
{
    struct stat sa, sb;
    // Both stats must succeed. Equal device and inode mean one file under two names, such as a
    // hard link or a case-only variant on a case-insensitive file system.
    return ::stat(QFile::encodeName(a).constData(), &sa) == 0 && ::stat(QFile::encodeName(b).constData(), &sb) == 0 &&
           sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}

}  // namespace

QString recovery_target(const QString &parent_dir, const QString &name)
{
    // Unlike joined, this checks for any trailing slash, not only the root "/".
    return parent_dir.endsWith(u'/') ? parent_dir + name : parent_dir + u'/' + name;
}

RecoverResult recover_temp_file(const QString &source, const QString &parent_dir, const QString &name)
{
    // A name that fails is_safe_file_name is refused before touching the disk.
    if (!is_safe_file_name(name))
        return RecoverResult::failure(ErrorCode::BadInput, QStringLiteral("tên file không hợp lệ"));
    const QString target = recovery_target(parent_dir, name);
    // An existing target that is the source itself is let through, so a rename can still go ahead
    // when the target path reaches the source file, as with a hard link or a case-only change.
    if (QFileInfo::exists(target) && !same_identity(target, source))
        return RecoverResult::failure(ErrorCode::NameTaken, fsafe::error_text(EEXIST));
    // When the path is already the target, this returns ok with no move.
    if (target == source)
        return {};
    // The move's own outcome, success or failure, is returned unchanged.
    return fsafe::move_no_replace(source, target);
}
