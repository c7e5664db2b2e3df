// The rename preview: the candidate files of a folder (and its subfolders),
// each file's code, rule and detail, and the proposed names, folder by folder.

#include "engine/renamer_logic.h"

#include "base/folder_listing.h"
#include "base/native_names.h"
#include "base/thread_pool.h"
#include "base/name_text.h"

#include <QDir>
#include <QFileInfo>

#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <tuple>

using namespace nametext;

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
