// Document codes, rule lookup and the rename preview.

#include "engine/renamer_logic.h"

#include "base/folder_listing.h"
#include "base/thread_pool.h"
#include "base/name_text.h"

#include <QDir>
#include <QFileInfo>

#include <algorithm>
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
            if (!index.templates.contains(templ)) {
                const QString clean = clean_template(templ);
                index.templates.insert(templ, TemplateInfo{clean, key_words(clean)});
            }
        std::sort(index.lengths.begin(), index.lengths.end(), std::greater<>());
        rule_index_ = std::move(index);
    }
    return rule_index_;
}

RenamerEngine::TemplateInfo RenamerEngine::template_info(const QString &templ) const
{
    const RuleIndex &index = rule_index();
    const auto it = index.templates.constFind(templ);
    if (it != index.templates.constEnd())
        return *it;
    const QString clean = clean_template(templ);   // a template from outside the rules
    return TemplateInfo{clean, key_words(clean)};
}
// ---------------------------------------------------------------- codes

std::optional<QString> RenamerEngine::extract_prefix(const QString &filename) const
{
    const QStringView base = split_ext_view(filename).first;
    if (base.isEmpty() || !base[0].isDigit())
        return std::nullopt;
    if (!rules_->empty()) {
        // Longest key first: only lengths followed by the end or a delimiter can match.
        const RuleIndex &index = rule_index();
        QString lowered;
        for (const qsizetype len : index.lengths) {
            if (len > base.size() || (len < base.size() && !is_code_delimiter(base[len])))
                continue;
            if (lowered.isEmpty())
                lowered = base.toString().toLower();
            const auto it = index.by_lowered.constFind(QString::fromRawData(lowered.constData(), len));
            if (it != index.by_lowered.constEnd())
                return *it;
        }
    }
    const qsizetype digits = leading_ascii_digit_count(base.left(4));
    if (digits > 0 && digits <= 3 && (base.size() == digits || is_code_delimiter(base[digits])))
        return base.left(digits).toString();
    return std::nullopt;
}

std::pair<std::optional<QString>, std::optional<QString>> RenamerEngine::find_rule_info(const QString &code) const
{
    if (code.isEmpty())
        return {};
    if (rules_->contains(code))
        return {code, rules_->value(code)};
    if (leading_ascii_digit_count(code) == code.size()) {
        QString n = code;
        while (n.size() > 1 && n.startsWith(u'0'))
            n.remove(0, 1);
        for (const QString &candidate : {n.rightJustified(2, u'0'), n.rightJustified(3, u'0'), n})
            if (rules_->contains(candidate))
                return {candidate, rules_->value(candidate)};
    }
    return {};
}

// ---------------------------------------------------------------- detail

namespace {

// The base without its code and the separator run after it, trimmed.
QStringView remainder_after_code(QStringView base, const QString &code)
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
QString clean_remainder(QStringView lower)
{
    qsizetype i = lower.size();
    while (i > 0 && is_ascii_digit(lower[i - 1]))
        --i;
    if (i < lower.size() && i > 0 && QStringView(u"._-").contains(lower[i - 1]))
        lower = lower.left(i - 1);
    return lower.trimmed().toString();
}

}  // namespace

std::optional<QString> RenamerEngine::extract_detail(const QString &filename, const QString &code,
                                                     const std::optional<QString> &rule_template) const
{
    const QStringView remainder = remainder_after_code(split_ext_view(filename).first, code);
    if (remainder.isEmpty() || is_bare_number(remainder))
        return std::nullopt;
    const QString lower = remainder.toString().toLower();
    if (is_filler_copy(lower))
        return std::nullopt;
    if (rule_template && !rule_template->isEmpty()) {
        const TemplateInfo info = template_info(*rule_template);
        if (clean_remainder(lower) == info.clean || lower.startsWith(info.clean))
            return std::nullopt;
        if (!info.words.isEmpty() &&
            std::none_of(info.words.begin(), info.words.end(), [&](const QString &w) { return lower.contains(w); }))
            return std::nullopt;
    }
    return remainder.toString();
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
    QString prefix;      // "path/"
};

QStringList candidates_of(const QStringList &files, const QStringList &lower_exts, bool all_files)
{
    QStringList out;
    for (const QString &name : files)
        if (all_files || lower_exts.contains(split_ext_view(name).second.toString().toLower()))
            out << name;
    std::sort(out.begin(), out.end(), natural_less);
    return out;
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
            listings[i].files = candidates_of(listings[i].files, lower_exts, all_files);
        });
        QStringList below;
        for (size_t i = 0; i < listings.size(); ++i) {
            if (!listings[i].ok)
                continue;   // a folder that cannot be listed is skipped
            const QString &path = level[static_cast<qsizetype>(i)];
            folders.push_back({path, std::move(listings[i].files), join_path(path, QString())});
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
// What one file's name gives on its own: its code, its rule and the base of
// its proposed name.
struct FileAnalysis {
    bool unreadable = false;   // a listed name that no longer names the file (not UTF-8)
    std::optional<QString> code;
    std::optional<QString> rule_key;
    std::optional<QString> templ;
    QString base;   // the proposed name without suffix and extension (a rule with a template)

    bool has_template() const { return templ && !templ->isEmpty(); }
};

// The rule's main code and the file's own detail, or the rule's template.
QString proposed_base(const RenamerEngine &engine, const QString &name, const FileAnalysis &f)
{
    const qsizetype digits = leading_ascii_digit_count(*f.rule_key);
    const QString main_code = digits > 0 ? f.rule_key->left(digits) : *f.rule_key;
    const auto detail = engine.extract_detail(name, *f.code, f.templ);
    const QString base = detail ? main_code + u'.' + underscore_words(*detail, true) : *f.templ;
    return collapse_whitespace_runs(base);
}

FileAnalysis analyse_file(const RenamerEngine &engine, const QString &folder_prefix, const QString &name)
{
    FileAnalysis f;
    f.unreadable = !names_listed_file(folder_prefix + name);
    if (f.unreadable)
        return f;
    f.code = engine.extract_prefix(name);
    if (!f.code)
        return f;
    std::tie(f.rule_key, f.templ) = engine.find_rule_info(*f.code);
    if (f.has_template())
        f.base = proposed_base(engine, name, f);
    return f;
}

// What a file's folder decides: the size of its code group and, with a rule,
// its name without extension (suffix included).
struct FileNaming {
    int group_count = 0;
    QString new_base;
};

// Groups a folder's files by rule key (the code itself without a rule), in
// order of first appearance, and numbers the bases that repeat in a group.
void name_folder(const FileAnalysis *files, FileNaming *names, int count, bool always_suffix)
{
    std::vector<std::vector<int>> groups;
    QHash<QString, size_t> group_of;
    for (int i = 0; i < count; ++i) {
        const FileAnalysis &f = files[i];
        if (!f.code)
            continue;
        const QString &group_key = f.rule_key ? *f.rule_key : *f.code;
        auto it = group_of.find(group_key);
        if (it == group_of.end()) {
            it = group_of.insert(group_key, groups.size());
            groups.emplace_back();
        }
        groups[*it].push_back(i);
    }
    for (const std::vector<int> &group : groups) {
        const bool alone = group.size() == 1;
        QHash<QString, int> base_count;
        if (!alone)
            for (const int i : group)
                if (files[i].has_template())
                    ++base_count[files[i].base];
        QHash<QString, int> counters;
        for (const int i : group) {
            FileNaming &naming = names[i];
            naming.group_count = static_cast<int>(group.size());
            const FileAnalysis &f = files[i];
            if (!f.has_template())
                continue;
            naming.new_base = f.base;
            if (always_suffix && alone)
                naming.new_base += QStringLiteral(".1");
            else if (always_suffix || base_count.value(f.base) > 1)
                naming.new_base += u'.' + QString::number(++counters[f.base]);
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

// Where one folder's items are placed: paths and display names.
struct FolderPlace {
    QString folder_prefix;   // "folder/"
    QString rel_dir;
    QString rel_prefix;      // "rel_dir/" or ""

    FolderPlace(const QString &root, const QString &folder)
        : folder_prefix(join_path(folder, QString())),
          rel_dir(folder == root ? QString() : QDir(root).relativeFilePath(folder)),
          rel_prefix(rel_dir.isEmpty() ? QString() : rel_dir + u'/')
    {
    }

    // last_ext: the extension text of the item made before, shared when equal
    // (most files of a folder have one extension).
    PreviewItem item_for(const QString &name, QString &last_ext) const
    {
        PreviewItem item;
        item.original_name = name;
        item.original_path = folder_prefix + name;
        item.rel_dir = rel_dir;
        item.display_orig = rel_prefix.isEmpty() ? name : rel_prefix + name;
        const QStringView ext = split_ext_view(name).second;
        if (ext != last_ext)
            last_ext = ext.toString();
        item.ext = last_ext;
        return item;
    }
    void propose(PreviewItem &item, const QString &new_name) const
    {
        item.new_name = new_name;
        item.new_path = folder_prefix + new_name;
        item.display_new = rel_prefix.isEmpty() ? new_name : rel_prefix + new_name;
    }
};

PreviewItem make_item(const FolderPlace &place, const QString &name, const FileAnalysis &f, const FileNaming &naming,
                      QString &last_ext)
{
    PreviewItem item = place.item_for(name, last_ext);
    if (f.unreadable || !f.code) {
        item.rule_template = f.unreadable ? QStringLiteral("(Không đọc được tên file)")
                                          : QStringLiteral("(Không có mã 1-3 số ở đầu tên file)");
        place.propose(item, name);
        item.status = f.unreadable ? PreviewStatus::UNREADABLE_NAME : PreviewStatus::NO_CODE;
        item.status_text = status_text_for(item.status);
        return item;
    }
    item.code = *f.code;
    item.group_count = naming.group_count;
    if (!f.has_template()) {
        item.rule_template = QStringLiteral("(Chưa thiết lập)");
        place.propose(item, name);
        item.status = PreviewStatus::NO_RULE;
    } else {
        item.rule_template = *f.templ;
        place.propose(item, naming.new_base + item.ext);
        item.status = is_same_name(name, item.new_name) ? PreviewStatus::SAME_NAME : PreviewStatus::READY;
    }
    item.status_text = status_text_for(item.status, item.code);
    return item;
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

// Files per piece of work: large enough to cost more than handing it out.
constexpr size_t kFilesPerChunk = 128;

size_t chunk_count(size_t files) { return (files + kFilesPerChunk - 1) / kFilesPerChunk; }

}  // namespace

std::vector<PreviewItem> RenamerEngine::scan_directory(const QString &folder_path, const QStringList &extensions,
                                                       bool always_suffix, bool recursive,
                                                       const StepProgressCallback &progress_callback) const
{
    const QFileInfo root_info(folder_path);
    if (folder_path.isEmpty() || !root_info.isDir())
        return {};
    const QString root = QDir::cleanPath(root_info.absoluteFilePath());
    rule_index();   // built before the threads read it
    const FileTable table(folders_to_scan(root, recursive, extensions));
    const size_t total = table.size();

    // Each file on its own, on the pool; progress for each file in order on this thread.
    std::vector<FileAnalysis> analysed(total);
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
                    analysed[i] = analyse_file(*this, files.prefix, files.names[static_cast<qsizetype>(index)]);
                }
                return chunk;
            };
        },
        [&](size_t chunk, size_t &&) {
            if (!progress_callback)
                return;
            const size_t end = std::min(total, (chunk + 1) * kFilesPerChunk);
            size_t folder = table.folder_of(chunk * kFilesPerChunk);
            for (size_t i = chunk * kFilesPerChunk; i < end; ++i) {
                while (i >= table.first[folder + 1])
                    ++folder;
                const QStringList &names = table.folders[folder].names;
                const int n = static_cast<int>(names.size());
                const int current = static_cast<int>(i - table.first[folder]) + 1;
                progress_callback(current, n,
                                  QStringLiteral("🔍 Đang phân tích file (") + QString::number(current) + u'/' +
                                      QString::number(n) + QStringLiteral("): ") + names[current - 1]);
            }
        });

    // Code groups and suffixes, folder by folder.
    std::vector<FileNaming> naming(total);
    std::vector<std::optional<FolderPlace>> places(table.folders.size());
    pool::for_each_index(table.folders.size(), [&](size_t folder) {
        const size_t first = table.first[folder];
        name_folder(analysed.data() + first, naming.data() + first,
                    static_cast<int>(table.first[folder + 1] - first), always_suffix);
        places[folder].emplace(root, table.folders[folder].path);
    });

    std::vector<PreviewItem> items(total);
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
