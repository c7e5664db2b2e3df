// Document codes, rule lookup and the rename preview.

#include "engine/renamer_logic.h"

#include "base/folder_listing.h"
#include "base/native_names.h"
#include "base/thread_pool.h"
#include "base/name_text.h"

#include <QDir>
#include <QFileInfo>
#include <QVarLengthArray>

#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <tuple>

using namespace nametext;

RenamerEngine::RenamerEngine(RuleMapPtr rules) : rules_(rules ? std::move(rules) : std::make_shared<RuleMap>()) {}

void RenamerEngine::set_rules(RuleMapPtr rules) { rules_ = rules ? std::move(rules) : std::make_shared<RuleMap>(); }

// ---------------------------------------------------------------- rule index

namespace {

// The words that show a remainder speaks of the rule's own title.
QStringList key_words(const QString &clean_template)
{
    static const QStringList stop_words = {"cua", "nguoi", "va",  "khi",  "cho", "doi",
                                           "voi", "cac",   "hoac", "dang", "vien"};
    QStringList words;
    QString word;
    auto flush = [&] {
        if (word.size() >= 3 && !stop_words.contains(word))
            words << word;
        word.clear();
    };
    for (QChar c : clean_template) {
        if (c.isLetterOrNumber())
            word += c;
        else
            flush();
    }
    flush();
    return words;
}

// "86.Bang_dai_hoc" -> "bang_dai_hoc".
QString clean_template(const QString &templ)
{
    qsizetype i = leading_ascii_digit_count(templ);
    while (i < templ.size() && is_separator_run_char(templ[i]))
        ++i;
    return templ.mid(i).trimmed().toLower();
}

RenamerEngine::TemplateInfo template_info_of(const QString &templ)
{
    const QString clean = clean_template(templ);
    return {clean, key_words(clean), collapse_whitespace_runs(templ)};
}

}  // namespace

const RenamerEngine::RuleIndex &RenamerEngine::rule_index() const
{
    if (rule_index_.version != rules_->version()) {
        RuleIndex index;
        index.version = rules_->version();
        for (const auto &[key, templ] : rules_->entries()) {
            if (key.isEmpty() || !key[0].isDigit())
                continue;
            const QString lowered = key.toLower();
            if (!index.by_lowered.contains(lowered))
                index.by_lowered.insert(lowered, key);   // equal keys: the first in map order
            if (std::find(index.lengths.begin(), index.lengths.end(), key.size()) == index.lengths.end())
                index.lengths.push_back(key.size());
        }
        for (const auto &[key, templ] : rules_->entries())
            if (!index.templates.contains(templ))
                index.templates.insert(templ, template_info_of(templ));
        std::sort(index.lengths.begin(), index.lengths.end(), std::greater<>());
        rule_index_ = std::move(index);
    }
    return rule_index_;
}

const RenamerEngine::TemplateInfo *RenamerEngine::known_template(const QString &templ) const
{
    const RuleIndex &index = rule_index();
    const auto it = index.templates.constFind(templ);
    return it == index.templates.constEnd() ? nullptr : &*it;
}

// ---------------------------------------------------------------- codes

namespace {

using LowerBuffer = QVarLengthArray<char16_t, 32>;

// The first n units of text.toLower(): written into buf when they are ASCII
// (lower-casing maps them one to one), else taken from the whole lowered text.
QStringView lowered_head(QStringView text, qsizetype n, LowerBuffer &buf, QString &whole)
{
    const QStringView head = text.left(std::min(n, text.size()));
    if (!is_ascii(head)) {
        whole = text.toString().toLower();
        return whole;
    }
    buf.resize(head.size());
    for (qsizetype i = 0; i < head.size(); ++i)
        buf[i] = ascii_lower(head[i].unicode());
    return QStringView(buf.data(), head.size());
}

}  // namespace

RenamerEngine::CodeMatch RenamerEngine::code_at_start(QStringView base) const
{
    if (base.isEmpty() || !base[0].isDigit())
        return {};
    if (!rules_->empty()) {
        // Longest key first: only lengths followed by the end or a delimiter can match.
        const RuleIndex &index = rule_index();
        LowerBuffer buf;
        QString whole;
        std::optional<QStringView> lowered;
        for (const qsizetype len : index.lengths) {
            if (len > base.size() || (len < base.size() && !is_code_delimiter(base[len])))
                continue;
            if (!lowered)
                lowered = lowered_head(base, index.lengths.front(), buf, whole);
            if (len > lowered->size())
                continue;
            const auto it = index.by_lowered.constFind(QString::fromRawData(lowered->data(), len));
            if (it != index.by_lowered.constEnd())
                return {&*it, 0};
        }
    }
    const qsizetype digits = leading_ascii_digit_count(base.left(4));
    if (digits > 0 && digits <= 3 && (base.size() == digits || is_code_delimiter(base[digits])))
        return {nullptr, digits};
    return {};
}

std::optional<QString> RenamerEngine::extract_prefix(const QString &filename) const
{
    const QStringView base = split_ext_view(filename).first;
    const CodeMatch match = code_at_start(base);
    if (match.key)
        return *match.key;
    if (match.digits > 0)
        return base.left(match.digits).toString();
    return std::nullopt;
}

const RuleMap::Entry *RenamerEngine::rule_for(QStringView code) const
{
    if (code.isEmpty())
        return nullptr;
    if (const RuleMap::Entry *entry = rules_->find(code))
        return entry;
    if (leading_ascii_digit_count(code) != code.size())
        return nullptr;
    QStringView n = code;
    while (n.size() > 1 && n.startsWith(u'0'))
        n = n.mid(1);
    const QString plain = n.toString();
    for (const QString &candidate : {plain.rightJustified(2, u'0'), plain.rightJustified(3, u'0'), plain})
        if (const RuleMap::Entry *entry = rules_->find(candidate))
            return entry;
    return nullptr;
}

std::pair<std::optional<QString>, std::optional<QString>> RenamerEngine::find_rule_info(const QString &code) const
{
    if (const RuleMap::Entry *entry = rule_for(code))
        return {entry->first, entry->second};
    return {};
}

// ---------------------------------------------------------------- detail

namespace {

// The base without its code and the separator run after it, trimmed.
QStringView remainder_after_code(QStringView base, QStringView code)
{
    QStringView rest = base.startsWith(code, Qt::CaseInsensitive) ? base.mid(code.size()) : base;
    qsizetype i = 0;
    while (i < rest.size() && is_separator_run_char(rest[i]))
        ++i;
    return rest.mid(i).trimmed();
}

// "2023", "(1)", ".2": a number with at most "(" and "." before it and ")" after it.
bool is_bare_number(QStringView text)
{
    qsizetype i = 0;
    if (i < text.size() && text[i] == u'(')
        ++i;
    if (i < text.size() && text[i] == u'.')
        ++i;
    const qsizetype digits = leading_ascii_digit_count(text.mid(i));
    if (digits == 0)
        return false;
    i += digits;
    if (i < text.size() && text[i] == u')')
        ++i;
    return i == text.size();
}

// A filler word followed only by numbered copies: "scan", "scan (1)", "copy_2", "doc-1(2)".
bool is_filler_copy(QStringView lower)
{
    static const QStringList fillers = {"test", "scan", "doc", "file", "temp", "copy"};
    const auto filler =
        std::find_if(fillers.begin(), fillers.end(), [&](const QString &w) { return lower.startsWith(w); });
    if (filler == fillers.end())
        return false;
    qsizetype i = filler->size();
    auto skip_blanks = [&] {
        while (i < lower.size() && lower[i].isSpace())
            ++i;
    };
    while (i < lower.size()) {
        skip_blanks();
        if (i >= lower.size() || !QStringView(u"(_.-").contains(lower[i]))
            return false;
        ++i;
        skip_blanks();
        const qsizetype digits = leading_ascii_digit_count(lower.mid(i));
        if (digits == 0)
            return false;
        i += digits;
        if (i < lower.size() && lower[i] == u')')
            ++i;
    }
    return true;
}

// The lower-cased remainder without one trailing ".N", "_N" or "-N".
QStringView clean_remainder(QStringView lower)
{
    qsizetype i = lower.size();
    while (i > 0 && is_ascii_digit(lower[i - 1]))
        --i;
    if (i < lower.size() && i > 0 && QStringView(u"._-").contains(lower[i - 1]))
        lower = lower.left(i - 1);
    return lower.trimmed();
}

}  // namespace

std::optional<QStringView> RenamerEngine::detail_of(QStringView base, QStringView code,
                                                    const TemplateInfo *info) const
{
    const QStringView remainder = remainder_after_code(base, code);
    if (remainder.isEmpty() || is_bare_number(remainder))
        return std::nullopt;
    const QString lower = remainder.toString().toLower();
    if (is_filler_copy(lower))
        return std::nullopt;
    if (info) {
        if (clean_remainder(lower) == info->clean || lower.startsWith(info->clean))
            return std::nullopt;
        if (!info->words.isEmpty() &&
            std::none_of(info->words.begin(), info->words.end(), [&](const QString &w) { return lower.contains(w); }))
            return std::nullopt;
    }
    return remainder;
}

std::optional<QString> RenamerEngine::extract_detail(const QString &filename, const QString &code,
                                                     const std::optional<QString> &rule_template) const
{
    std::optional<TemplateInfo> outside;   // a template that is not one of the rules'
    const TemplateInfo *info = nullptr;
    if (rule_template && !rule_template->isEmpty()) {
        info = known_template(*rule_template);
        if (!info)
            info = &outside.emplace(template_info_of(*rule_template));
    }
    const auto detail = detail_of(split_ext_view(filename).first, code, info);
    return detail ? std::optional<QString>(detail->toString()) : std::nullopt;
}

// ---------------------------------------------------------------- preview

namespace {

QString join_path(const QString &folder, const QString &name)
{
    return folder.endsWith(u'/') ? folder + name : folder + u'/' + name;
}

struct FolderFiles {
    QString path;
    QStringList names;   // candidates, in natural order
};

// Keeps the candidates among a folder's files, in natural order.
void keep_candidates(QStringList &files, const QStringList &lower_exts, bool all_files)
{
    if (!all_files)
        files.removeIf([&](const QString &name) {
            const QStringView ext = split_ext_view(name).second;
            return std::none_of(lower_exts.begin(), lower_exts.end(),
                                [&](const QString &e) { return equals_lowered(ext, e); });
        });
    std::sort(files.begin(), files.end(), natural_less);
}

// Lists every folder once: the root alone, or the root and all folders below it.
std::vector<FolderFiles> folders_to_scan(const QString &root, bool recursive, const QStringList &extensions)
{
    QStringList lower_exts;
    for (const QString &e : extensions)
        lower_exts << e.toLower();
    const bool all_files = extensions.contains(QStringLiteral("*"));

    std::vector<FolderFiles> folders;
    QStringList level{root};
    while (!level.isEmpty()) {
        std::vector<FolderListing> listings(static_cast<size_t>(level.size()));
        pool::for_each_index(listings.size(), [&](size_t i) {
            listings[i] = list_folder(level[static_cast<qsizetype>(i)]);
            keep_candidates(listings[i].files, lower_exts, all_files);
        });
        QStringList below;
        for (size_t i = 0; i < listings.size(); ++i) {
            if (!listings[i].ok)
                continue;   // a folder that cannot be listed is skipped
            const QString &path = level[static_cast<qsizetype>(i)];
            folders.push_back({path, std::move(listings[i].files)});
            if (recursive)
                for (const QString &sub : listings[i].folders)
                    below << join_path(path, sub);
        }
        level = below;
    }
    std::sort(folders.begin(), folders.end(),
              [](const FolderFiles &a, const FolderFiles &b) { return natural_less(a.path, b.path); });
    return folders;
}

using CodeMatch = RenamerEngine::CodeMatch;
using TemplateInfo = RenamerEngine::TemplateInfo;

// What one file's name gives on its own: its code, its rule and the base of
// its proposed name. Its views point into the name and into the rules.
struct FileAnalysis {
    bool unreadable = false;   // a name that is not UTF-8: it is given no new name
    CodeMatch code;
    const RuleMap::Entry *rule = nullptr;
    const TemplateInfo *templ = nullptr;   // the rule's template, when it is not empty
    QString detail_base;                   // the main code and the file's own detail, if it has one

    // The proposed name without suffix and extension (a rule with a template).
    QStringView base() const { return detail_base.isNull() ? QStringView(templ->base) : QStringView(detail_base); }
    QStringView code_in(const QString &name) const
    {
        return code.key ? QStringView(*code.key) : QStringView(name).left(code.digits);
    }
    // The code group: the rule key, or the code itself without a rule.
    QStringView group_in(const QString &name) const { return rule ? QStringView(rule->first) : code_in(name); }
};

// The rule's main code and the file's own detail; null when the template stands.
QString own_detail_base(const RenamerEngine &engine, QStringView base, const FileAnalysis &f, QStringView code)
{
    const auto detail = engine.detail_of(base, code, f.templ);
    if (!detail)
        return {};
    const QStringView key = f.rule->first;
    const qsizetype digits = leading_ascii_digit_count(key);
    const QStringView main_code = digits > 0 ? key.left(digits) : key;
    return collapse_whitespace_runs(concat({main_code, u".", underscore_words(*detail, true)}));
}

FileAnalysis analyse_file(const RenamerEngine &engine, const QString &name)
{
    FileAnalysis f;
    f.unreadable = native::has_raw_bytes(name);
    if (f.unreadable)
        return f;
    const QStringView base = split_ext_view(name).first;
    f.code = engine.code_at_start(base);
    if (!f.code.found())
        return f;
    const QStringView code = f.code_in(name);
    f.rule = engine.rule_for(code);
    if (f.rule && !f.rule->second.isEmpty()) {
        f.templ = engine.known_template(f.rule->second);
        f.detail_base = own_detail_base(engine, base, f, code);
    }
    return f;
}

// What a file's folder decides: the size of its code group and, with a rule,
// the number of its suffix (0: none).
struct FileNaming {
    int group_count = 0;
    int suffix = 0;
};

// Groups a folder's files by rule key (the code itself without a rule), in
// order of first appearance, and numbers the bases that repeat in a group.
void name_folder(const QString *file_names, const FileAnalysis *files, FileNaming *names, int count,
                 bool always_suffix)
{
    std::vector<std::vector<int>> groups;
    QHash<QStringView, size_t> group_of;
    for (int i = 0; i < count; ++i) {
        const FileAnalysis &f = files[i];
        if (f.unreadable || !f.code.found())
            continue;
        const QStringView group_key = f.group_in(file_names[i]);
        auto it = group_of.find(group_key);
        if (it == group_of.end()) {
            it = group_of.insert(group_key, groups.size());
            groups.emplace_back();
        }
        groups[*it].push_back(i);
    }
    for (const std::vector<int> &group : groups) {
        const bool alone = group.size() == 1;
        QHash<QStringView, int> base_count;
        if (!alone)
            for (const int i : group)
                if (files[i].templ)
                    ++base_count[files[i].base()];
        QHash<QStringView, int> counters;
        for (const int i : group) {
            FileNaming &naming = names[i];
            naming.group_count = static_cast<int>(group.size());
            const FileAnalysis &f = files[i];
            if (!f.templ)
                continue;
            if (always_suffix && alone)
                naming.suffix = 1;
            else if (always_suffix || base_count.value(f.base()) > 1)
                naming.suffix = ++counters[f.base()];
        }
    }
}

bool is_same_name(const QString &current, const QString &proposed)
{
    if (current == proposed)
        return true;
    if (is_ascii(current) && is_ascii(proposed))
        return same_normalized_ascii(current, proposed);
    return remove_vietnamese_accents(current) == current &&
           normalize_unaccent_no_spaces(current).compare(normalize_unaccent_no_spaces(proposed),
                                                         Qt::CaseInsensitive) == 0;
}

// Where one folder's items are placed: paths and display names. An item's
// path, name and shown name share one block (its proposed ones, a second
// part of it): a scan of many files makes one allocation per file for them.
struct FolderPlace {
    QString folder_prefix;   // "folder/"
    QString rel_dir;
    QString rel_prefix;      // "rel_dir/" or ""
    bool rel_prefix_ends_path = false;
    bool rel_dir_raw = false;   // a folder name that is not UTF-8 on the way

    FolderPlace(const QString &root, const QString &folder)
        : folder_prefix(join_path(folder, QString())),
          rel_dir(folder == root ? QString() : QDir(root).relativeFilePath(folder)),
          rel_prefix(rel_dir.isEmpty() ? QString() : rel_dir + u'/'),
          rel_prefix_ends_path(folder_prefix.endsWith(rel_prefix)),
          rel_dir_raw(native::has_raw_bytes(rel_dir))
    {
    }

    // last_ext: the extension text of the item made before, shared when equal
    // (most files of a folder have one extension).
    void place(PreviewItem &item, const QString &name, QString &last_ext) const
    {
        item.rel_dir = rel_dir;
        const QStringView ext = split_ext_view(name).second;
        if (ext != last_ext)
            last_ext = ext.toString();
        item.ext = last_ext;
        item.original_name = name;
    }
    // The name stays: the proposed fields are the current ones.
    void keep(PreviewItem &item) const
    {
        item.original_path = concat({folder_prefix, item.original_name});
        item.display_orig = shown(item.original_path, item.original_name);
        item.new_name = item.original_name;
        item.new_path = item.original_path;
        item.display_new = item.display_orig;
    }
    void propose(PreviewItem &item, const QString &new_name) const
    {
        if (new_name == item.original_name) {
            keep(item);
            return;
        }
        std::tie(item.original_path, item.new_path) =
            concat_pair({folder_prefix, item.original_name}, {folder_prefix, new_name});
        item.display_orig = shown(item.original_path, item.original_name);
        item.new_name = shared_tail(item.new_path, new_name.size());
        item.display_new = shown(item.new_path, item.new_name);
    }

private:
    // rel_prefix and name: the end of path.
    QString shown(const QString &path, const QString &name) const
    {
        if (rel_prefix.isEmpty())
            return name;
        return rel_prefix_ends_path ? shared_tail(path, rel_prefix.size() + name.size()) : concat({rel_prefix, name});
    }
};

QString proposed_name(const FileAnalysis &f, const FileNaming &naming, const QString &ext)
{
    if (naming.suffix == 0)
        return concat({f.base(), ext});
    return concat({f.base(), u".", QString::number(naming.suffix), ext});
}

// Bytes of a name that are not UTF-8 are shown as U+FFFD; the paths keep them.
void shown_readable(const FolderPlace &place, const FileAnalysis &f, PreviewItem &item)
{
    if (!f.unreadable && !place.rel_dir_raw)
        return;
    item.display_orig = native::shown(item.display_orig);
    item.display_new = native::shown(item.display_new);
}

PreviewItem make_item(const FolderPlace &place, const QString &name, const FileAnalysis &f, const FileNaming &naming,
                      QString &last_ext)
{
    PreviewItem item;
    place.place(item, name, last_ext);
    if (f.unreadable || !f.code.found()) {
        item.rule_template = f.unreadable ? QStringLiteral("(Không đọc được tên file)")
                                          : QStringLiteral("(Không có mã 1-3 số ở đầu tên file)");
        place.keep(item);
        item.status = f.unreadable ? PreviewStatus::UNREADABLE_NAME : PreviewStatus::NO_CODE;
        item.status_text = status_text_for(item.status);
        shown_readable(place, f, item);
        return item;
    }
    item.code = f.code.key ? *f.code.key : name.left(f.code.digits);
    item.group_count = naming.group_count;
    if (!f.templ) {
        item.rule_template = QStringLiteral("(Chưa thiết lập)");
        place.keep(item);
        item.status = PreviewStatus::NO_RULE;
    } else {
        item.rule_template = f.rule->second;
        place.propose(item, proposed_name(f, naming, item.ext));
        item.status = is_same_name(name, item.new_name) ? PreviewStatus::SAME_NAME : PreviewStatus::READY;
    }
    item.status_text = status_text_for(item.status, item.code);
    shown_readable(place, f, item);
    return item;
}

QString progress_message(int current, int total, const QString &name)
{
    return concat({u"🔍 Đang phân tích file (", QString::number(current), u"/", QString::number(total), u"): ",
                   native::has_raw_bytes(name) ? native::shown(name) : name});
}

// The scan's files in one row: folder after folder, each in its natural order.
struct FileTable {
    std::vector<FolderFiles> folders;
    std::vector<size_t> first;   // per folder: index of its first file; one more entry holds the total

    explicit FileTable(std::vector<FolderFiles> listed) : folders(std::move(listed))
    {
        first.reserve(folders.size() + 1);
        size_t total = 0;
        for (const FolderFiles &folder : folders) {
            first.push_back(total);
            total += static_cast<size_t>(folder.names.size());
        }
        first.push_back(total);
    }
    size_t size() const { return first.back(); }
    // The folder of file index (the last folder that starts at or before it).
    size_t folder_of(size_t file) const
    {
        return static_cast<size_t>(std::upper_bound(first.begin(), first.end() - 1, file) - first.begin()) - 1;
    }
};

// n value-initialised items in storage whose pages are mapped in one call: a
// fresh large block otherwise takes one page fault per page as it is first
// written, which costs far more on a virtual machine. The mapping is only a
// hint; where the system refuses it, the items are made all the same.
template <class T>
std::vector<T> mapped_vector(size_t n)
{
    std::vector<T> v;
    v.reserve(n);
#ifdef MADV_POPULATE_WRITE
    const auto page = static_cast<std::uintptr_t>(::sysconf(_SC_PAGESIZE));
    const auto begin = (reinterpret_cast<std::uintptr_t>(v.data()) + page - 1) & ~(page - 1);
    const auto end = reinterpret_cast<std::uintptr_t>(v.data() + n) & ~(page - 1);
    if (page > 0 && end > begin)
        ::madvise(reinterpret_cast<void *>(begin), end - begin, MADV_POPULATE_WRITE);
#endif
    v.resize(n);
    return v;
}

// Files per piece of work: large enough to cost more than handing it out.
constexpr size_t kFilesPerChunk = 128;

size_t chunk_count(size_t files) { return (files + kFilesPerChunk - 1) / kFilesPerChunk; }

}  // namespace

std::vector<PreviewItem> RenamerEngine::scan_directory(const QString &folder_path, const QStringList &extensions,
                                                       bool always_suffix, bool recursive,
                                                       const RunControl &run) const
{
    if (folder_path.isEmpty() || native::kind_of(folder_path) != native::Kind::Folder)
        return {};
    const QString root = QDir::cleanPath(QFileInfo(folder_path).absoluteFilePath());
    rule_index();   // built before the threads read it
    const FileTable table(folders_to_scan(root, recursive, extensions));
    const size_t total = table.size();

    // Each file on its own, on the pool; progress for each file in order on this thread.
    std::vector<FileAnalysis> analysed = mapped_vector<FileAnalysis>(total);
    pool::stream_in_order<size_t>(
        chunk_count(total),
        [&] {
            return [&](size_t chunk) {
                const size_t end = std::min(total, (chunk + 1) * kFilesPerChunk);
                size_t folder = table.folder_of(chunk * kFilesPerChunk);
                for (size_t i = chunk * kFilesPerChunk; i < end; ++i) {
                    while (i >= table.first[folder + 1])
                        ++folder;
                    const size_t index = i - table.first[folder];
                    const FolderFiles &files = table.folders[folder];
                    analysed[i] = analyse_file(*this, files.names[static_cast<qsizetype>(index)]);
                }
                return chunk;
            };
        },
        [&](size_t chunk, size_t &&) {
            if (!run.reports_steps()) {
                run.stop_if_cancelled();
                return;
            }
            const size_t end = std::min(total, (chunk + 1) * kFilesPerChunk);
            size_t folder = table.folder_of(chunk * kFilesPerChunk);
            for (size_t i = chunk * kFilesPerChunk; i < end; ++i) {
                while (i >= table.first[folder + 1])
                    ++folder;
                const QStringList &names = table.folders[folder].names;
                const int n = static_cast<int>(names.size());
                const int current = static_cast<int>(i - table.first[folder]) + 1;
                run.stop_if_cancelled();
                run.step(current, n, progress_message(current, n, names[current - 1]));
            }
        });

    // Code groups and suffixes, folder by folder.
    std::vector<FileNaming> naming = mapped_vector<FileNaming>(total);
    std::vector<std::optional<FolderPlace>> places(table.folders.size());
    pool::for_each_index(table.folders.size(), [&](size_t folder) {
        const size_t first = table.first[folder];
        name_folder(table.folders[folder].names.constData(), analysed.data() + first, naming.data() + first,
                    static_cast<int>(table.first[folder + 1] - first), always_suffix);
        places[folder].emplace(root, table.folders[folder].path);
    });

    std::vector<PreviewItem> items = mapped_vector<PreviewItem>(total);
    pool::for_each_index(chunk_count(total), [&](size_t chunk) {
        const size_t end = std::min(total, (chunk + 1) * kFilesPerChunk);
        size_t folder = table.folder_of(chunk * kFilesPerChunk);
        QString last_ext;
        for (size_t i = chunk * kFilesPerChunk; i < end; ++i) {
            while (i >= table.first[folder + 1])
                ++folder;
            const QString &name = table.folders[folder].names[static_cast<qsizetype>(i - table.first[folder])];
            items[i] = make_item(*places[folder], name, analysed[i], naming[i], last_ext);
        }
    });

    // Each folder comes in the natural order of its names (the shared prefix leaves
    // the names to decide); only the joins between folders can be out of order.
    auto by_display = [](const PreviewItem &a, const PreviewItem &b) {
        return natural_compare(a.display_orig, b.display_orig) < 0;
    };
    bool in_order = true;
    for (size_t folder = 1; folder < table.folders.size() && in_order; ++folder) {
        const size_t first = table.first[folder];
        if (first > 0 && first < total && by_display(items[first], items[first - 1]))
            in_order = false;
    }
    if (!in_order)
        std::stable_sort(items.begin(), items.end(), by_display);
    return items;
}

QString status_text_for(PreviewStatus status, const QString &code)
{
    switch (status) {
    case PreviewStatus::READY: return QStringLiteral("Sẵn sàng đổi");
    case PreviewStatus::SAME_NAME: return QStringLiteral("Đã đúng tên");
    case PreviewStatus::NO_RULE: return QStringLiteral("Không có quy tắc cho mã [%1]").arg(code);
    case PreviewStatus::NO_CODE: return QStringLiteral("Không tìm thấy mã số ở đầu tên file");
    case PreviewStatus::UNREADABLE_NAME:
        return QStringLiteral("Tên file không phải UTF-8 hợp lệ, không thể đổi tên");
    }
    return {};
}
