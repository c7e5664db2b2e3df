// The rename preview: the candidate files of a folder (and its subfolders),
// each file's code, rule and detail, and the proposed names, folder by folder.

#include "engine/renamer_logic.h"

#include "engine/preview_naming.h"
#include "engine/preview_order.h"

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
#include <functional>
#include <memory>
#include <mutex>
#include <span>
#include <tuple>
#include <utility>
#include <vector>

using namespace nametext;
using namespace preview_naming;
using namespace preview_order;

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
          rel_dir(relative_dir(root, folder)),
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
    }
    // The name stays: the proposed fields are the current ones.
    void keep(PreviewItem &item, const QString &name) const
    {
        item.original_path = concat({folder_prefix, name});
        item.original_name = shared_tail(item.original_path, name.size());
        item.display_orig = shown(item.original_path, item.original_name);
        item.new_name = item.original_name;
        item.new_path = item.original_path;
        item.display_new = item.display_orig;
    }
    void propose(PreviewItem &item, const QString &name, const QString &new_name) const
    {
        if (new_name == name) {
            keep(item, name);
            return;
        }
        std::tie(item.original_path, item.new_path) =
            concat_pair({folder_prefix, name}, {folder_prefix, new_name});
        item.original_name = shared_tail(item.original_path, name.size());
        item.display_orig = shown(item.original_path, item.original_name);
        item.new_name = shared_tail(item.new_path, new_name.size());
        item.display_new = shown(item.new_path, item.new_name);
    }

    // The name as its item shows it (display_orig).
    QString shown_name(const QString &name) const
    {
        const QString text = rel_prefix.isEmpty() ? name : concat({rel_prefix, name});
        return rel_dir_raw || native::has_raw_bytes(name) ? native::shown(text) : text;
    }

private:
    // The folders of a scan are joined from the root, so the root begins each one.
    static QString relative_dir(const QString &root, const QString &folder)
    {
        if (folder == root)
            return {};
        const QString prefix = join_path(root, QString());
        return folder.startsWith(prefix) ? folder.mid(prefix.size()) : QDir(root).relativeFilePath(folder);
    }
    // rel_prefix and name: the end of path.
    QString shown(const QString &path, const QString &name) const
    {
        if (rel_prefix.isEmpty())
            return name;
        return rel_prefix_ends_path ? shared_tail(path, rel_prefix.size() + name.size()) : concat({rel_prefix, name});
    }
};

// Texts that the items of a piece of work share rather than each holding a
// copy: codes spelt by digits and the status texts that name them.
class SharedTexts {
public:
    const QString &code(QStringView text) { return find_or_add(codes_, text, [&] { return text.toString(); }); }
    const QString &no_rule_status(const QString &code)
    {
        return find_or_add(no_rule_, code, [&] { return status_text_for(PreviewStatus::NO_RULE, code); });
    }

private:
    struct Entry {
        QString key;
        QString text;
    };
    // A few entries, searched in turn; a piece with more kinds starts again.
    template <class Make>
    static const QString &find_or_add(std::vector<Entry> &entries, QStringView key, Make make)
    {
        for (const Entry &e : entries)
            if (e.key == key)
                return e.text;
        if (entries.size() >= 32)
            entries.clear();
        QString text = make();
        entries.push_back({key.toString(), std::move(text)});
        return entries.back().text;
    }
    std::vector<Entry> codes_;
    std::vector<Entry> no_rule_;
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
                      QString &last_ext, SharedTexts &texts)
{
    PreviewItem item;
    place.place(item, name, last_ext);
    if (f.unreadable || !f.code.found()) {
        item.rule_template = f.unreadable ? QStringLiteral("(Không đọc được tên file)")
                                          : QStringLiteral("(Không có mã 1-3 số ở đầu tên file)");
        place.keep(item, name);
        item.status = f.unreadable ? PreviewStatus::UNREADABLE_NAME : PreviewStatus::NO_CODE;
        item.status_text = status_text_for(item.status);
        shown_readable(place, f, item);
        return item;
    }
    item.code = f.code.key ? *f.code.key : texts.code(QStringView(name).left(f.code.digits));
    item.group_count = naming.group_count;
    if (!f.templ) {
        item.rule_template = QStringLiteral("(Chưa thiết lập)");
        place.keep(item, name);
        item.status = PreviewStatus::NO_RULE;
        item.status_text = texts.no_rule_status(item.code);
    } else {
        item.rule_template = f.rule->second;
        place.propose(item, name, proposed_name(f, naming, item.ext));
        item.status = is_same_name(name, item.new_name) ? PreviewStatus::SAME_NAME : PreviewStatus::READY;
        item.status_text = status_text_for(item.status, item.code);
    }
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

// Runs fn(begin, end, texts) over [0, n): in one go for a folder of a few
// chunks, else chunk by chunk on the pool, each chunk with texts of its own.
template <class Fn>
void for_each_chunk(size_t n, SharedTexts &texts, Fn &&fn)
{
    if (n <= 4 * kFilesPerChunk) {
        fn(size_t{0}, n, texts);
        return;
    }
    pool::for_each_index(chunk_count(n), [&](size_t chunk) {
        SharedTexts own;
        fn(chunk * kFilesPerChunk, std::min(n, (chunk + 1) * kFilesPerChunk), own);
    });
}

// Names whose sort keys tie ("1 x.pdf", "0001 x.pdf") come as the preview
// lists them: files with a code before files without one, each in name order.
void put_coded_first(QString *names, FileAnalysis *analysed, size_t n)
{
    const auto coded = [](const FileAnalysis &f) { return !f.unreadable && f.code.found(); };
    for (size_t end = 1; end < n; ++end) {
        if (natural_compare(names[end - 1], names[end]) != 0)
            continue;
        const size_t begin = end - 1;
        while (end + 1 < n && natural_compare(names[end], names[end + 1]) == 0)
            ++end;
        std::vector<std::pair<QString, FileAnalysis>> tied;
        for (size_t i = begin; i <= end; ++i)
            tied.emplace_back(std::move(names[i]), std::move(analysed[i]));
        std::stable_partition(tied.begin(), tied.end(), [&](const auto &t) { return coded(t.second); });
        for (size_t i = begin; i <= end; ++i)
            std::tie(names[i], analysed[i]) = std::move(tied[i - begin]);
    }
}

// The items of whole folders, one folder after another, with scratch space
// kept from folder to folder. Each thread that makes items has its own.
class FolderItemMaker {
public:
    FolderItemMaker(const RenamerEngine &engine, const QString &root, bool always_suffix)
        : engine_(engine), root_(root), always_suffix_(always_suffix)
    {
    }

    // Makes the folder's items into items[0, its file count); its names are
    // given up then (each item holds its own name).
    void make(FolderFiles &folder, PreviewItem *items)
    {
        QString *names = folder.names.data();
        const size_t n = static_cast<size_t>(folder.names.size());
        analysed_.resize(n);
        naming_.assign(n, FileNaming{});
        for_each_chunk(n, texts_, [&](size_t begin, size_t end, SharedTexts &) {
            for (size_t i = begin; i < end; ++i)
                analysed_[i] = analyse_file(engine_, names[i]);
        });
        put_coded_first(names, analysed_.data(), n);
        name_folder(names, analysed_.data(), naming_.data(), static_cast<int>(n), always_suffix_, order_);
        const FolderPlace place(root_, folder.path);
        for_each_chunk(n, texts_, [&](size_t begin, size_t end, SharedTexts &texts) {
            QString last_ext;
            for (size_t i = begin; i < end; ++i)
                items[i] = make_item(place, names[i], analysed_[i], naming_[i], last_ext, texts);
        });
        analysed_.clear();
        folder.names = QStringList();
    }

private:
    const RenamerEngine &engine_;
    const QString &root_;
    const bool always_suffix_;
    std::vector<FileAnalysis> analysed_;
    std::vector<FileNaming> naming_;
    std::vector<int> order_;
    SharedTexts texts_;
};

// Pieces of work of whole folders in a row, each of at least kFilesPerChunk
// files (the last one may hold fewer): piece k is folders [starts[k], starts[k + 1]).
std::vector<size_t> piece_starts(const FileTable &table)
{
    std::vector<size_t> starts{0};
    for (size_t folder = 1; folder < table.folders.size(); ++folder)
        if (table.first[folder] - table.first[starts.back()] >= kFilesPerChunk)
            starts.push_back(folder);
    starts.push_back(table.folders.size());
    return starts;
}

// A piece's items, made on any thread: in the scan's array of all items, or in a block of their own.
struct MadePiece {
    size_t piece = 0;
    std::vector<PreviewItem> own;
    PreviewItem *items = nullptr;
};

// Blocks whose items were handed over, emptied by the next maker that takes
// one: their items are freed on the makers' threads, not the caller's.
class SpentBlocks {
public:
    void give(std::vector<PreviewItem> &&block)
    {
        std::lock_guard<std::mutex> hold(mutex_);
        blocks_.push_back(std::move(block));
    }
    // An empty block, with the room of one given back if there is one.
    std::vector<PreviewItem> take()
    {
        std::vector<PreviewItem> block;
        {
            std::lock_guard<std::mutex> hold(mutex_);
            if (blocks_.empty())
                return block;
            block = std::move(blocks_.back());
            blocks_.pop_back();
        }
        block.clear();
        return block;
    }

private:
    std::mutex mutex_;
    std::vector<std::vector<PreviewItem>> blocks_;
};

// One scan: its folders listed, then their items made a piece at a time.
class PieceScan {
public:
    PieceScan(const RenamerEngine &engine, const QString &root, const QStringList &extensions, bool always_suffix,
                bool recursive)
        : engine_(engine),
          root_(root),
          always_suffix_(always_suffix),
          table_(folders_to_scan(root, recursive, extensions)),
          starts_(piece_starts(table_)),
          joins_in_order_(folders_join_in_order())
    {
    }

    size_t size() const { return table_.size(); }

    // Every item, in the order of their shown names.
    std::vector<PreviewItem> all(const RunControl &run)
    {
        std::vector<PreviewItem> items = mapped_vector<PreviewItem>(size());
        make_pieces(
            [&](MadePiece &made) { made.items = items.data() + table_.first[starts_[made.piece]]; },
            [](const MadePiece &) {}, run);
        if (!joins_in_order_)
            sort_by_display(items);
        return items;
    }

    // The items in the order all() gives, handed to take a piece at a time
    // as they are made: only the pieces on their way (and, out of order, the
    // items that later folders may still precede) are kept.
    void in_pieces(const TakeItems &take, const RunControl &run)
    {
        SpentBlocks spent;
        const auto own_block = [&](MadePiece &made) {
            made.own = spent.take();
            made.own.resize(piece_size(made.piece));
            made.items = made.own.data();
        };
        if (joins_in_order_) {
            make_pieces(
                own_block,
                [&](MadePiece &made) {
                    take({made.items, piece_size(made.piece)});
                    spent.give(std::move(made.own));
                },
                run);
            return;
        }
        const OrderBounds bounds = order_bounds();
        RunMerge merge;
        make_pieces(
            own_block,
            [&](MadePiece &made) {
                const size_t first = table_.first[starts_[made.piece]];
                const auto block = std::make_shared<std::vector<PreviewItem>>(std::move(made.own));
                for (size_t folder = starts_[made.piece]; folder < starts_[made.piece + 1]; ++folder) {
                    const size_t begin = table_.first[folder] - first, end = table_.first[folder + 1] - first;
                    if (bounds.unsorted[folder])
                        sort_by_display(std::span<PreviewItem>(*block).subspan(begin, end - begin));
                    merge.add(block, begin, end, folder);
                }
                merge.hand_on(bounds.bound(starts_[made.piece + 1]), take);
            },
            run);
    }

private:
    size_t piece_size(size_t piece) const { return table_.first[starts_[piece + 1]] - table_.first[starts_[piece]]; }

    // Per folder: whether its shown names can be out of the order of its names
    // (bytes that are not UTF-8 are all shown alike), and the least shown name
    // of its files and the folders after it (null past the last).
    struct OrderBounds {
        std::vector<bool> unsorted;
        std::vector<QString> least_from;
        const QString *bound(size_t folder) const
        {
            return least_from[folder].isNull() ? nullptr : &least_from[folder];
        }
    };
    OrderBounds order_bounds() const
    {
        const size_t n = table_.folders.size();
        OrderBounds bounds{std::vector<bool>(n), std::vector<QString>(n + 1)};
        for (size_t folder = n; folder-- > 0;) {
            bounds.least_from[folder] = bounds.least_from[folder + 1];
            const FolderFiles &files = table_.folders[folder];
            if (files.names.isEmpty())
                continue;
            const FolderPlace place(root_, files.path);
            bounds.unsorted[folder] = place.rel_dir_raw || std::any_of(files.names.begin(), files.names.end(),
                                                                       [](const QString &name) {
                                                                           return native::has_raw_bytes(name);
                                                                       });
            QString least = place.shown_name(files.names.front());
            if (bounds.unsorted[folder])
                for (const QString &name : files.names)
                    if (QString shown = place.shown_name(name); natural_compare(shown, least) < 0)
                        least = std::move(shown);
            if (bounds.least_from[folder].isNull() || natural_compare(least, bounds.least_from[folder]) < 0)
                bounds.least_from[folder] = std::move(least);
        }
        return bounds;
    }

    // Each folder's items are in the natural order of their names (the shared
    // prefix leaves the names to decide), so the first and last names of the
    // folders tell whether the joins between them are in order.
    bool folders_join_in_order() const
    {
        QString last;   // the shown name of the last file so far
        bool any = false;
        for (const FolderFiles &folder : table_.folders) {
            if (folder.names.isEmpty())
                continue;
            const FolderPlace place(root_, folder.path);
            if (any && natural_compare(place.shown_name(folder.names.front()), last) < 0)
                return false;
            last = place.shown_name(folder.names.back());
            any = true;
        }
        return true;
    }

    // Folder by folder on the pool, a piece of whole folders at a time, each
    // piece's items made where place(piece) puts them; then, on this thread and
    // in order, each file's progress step and done(piece).
    template <class Place, class Done>
    void make_pieces(Place place, Done done, const RunControl &run)
    {
        if (size() == 0)
            return;
        pool::stream_in_order<MadePiece>(
            starts_.size() - 1,
            [&] {
                return [&, maker = FolderItemMaker(engine_, root_, always_suffix_)](size_t piece) mutable {
                    MadePiece made;
                    made.piece = piece;
                    place(made);
                    PreviewItem *items = made.items;
                    for (size_t folder = starts_[piece]; folder < starts_[piece + 1]; ++folder) {
                        maker.make(table_.folders[folder], items);
                        items += table_.first[folder + 1] - table_.first[folder];
                    }
                    return made;
                };
            },
            [&](size_t, MadePiece &&made) {
                report_steps(made, run);
                done(made);
            });
    }

    void report_steps(const MadePiece &made, const RunControl &run) const
    {
        if (!run.reports_steps()) {
            run.stop_if_cancelled();
            return;
        }
        const PreviewItem *items = made.items;
        for (size_t folder = starts_[made.piece]; folder < starts_[made.piece + 1]; ++folder) {
            const int n = static_cast<int>(table_.first[folder + 1] - table_.first[folder]);
            for (int current = 1; current <= n; ++current) {
                run.stop_if_cancelled();
                run.step(current, n, progress_message(current, n, items[current - 1].original_name));
            }
            items += n;
        }
    }

    const RenamerEngine &engine_;
    const QString root_;
    const bool always_suffix_;
    FileTable table_;
    const std::vector<size_t> starts_;
    const bool joins_in_order_;
};

// The folder to scan, made absolute; "" when folder_path names no folder.
QString scan_root(const QString &folder_path)
{
    if (folder_path.isEmpty() || native::kind_of(folder_path) != native::Kind::Folder)
        return {};
    return QDir::cleanPath(QFileInfo(folder_path).absoluteFilePath());
}

}  // namespace

std::vector<PreviewItem> RenamerEngine::scan_directory(const QString &folder_path, const QStringList &extensions,
                                                       bool always_suffix, bool recursive,
                                                       const RunControl &run) const
{
    const QString root = scan_root(folder_path);
    if (root.isEmpty())
        return {};
    rule_index();   // built before the threads read it
    return PieceScan(*this, root, extensions, always_suffix, recursive).all(run);
}

void RenamerEngine::scan_directory_in_pieces(const QString &folder_path, const QStringList &extensions,
                                             bool always_suffix, bool recursive,
                                             const std::function<void(std::span<PreviewItem>)> &take,
                                             const RunControl &run) const
{
    const QString root = scan_root(folder_path);
    if (root.isEmpty())
        return;
    rule_index();   // built before the threads read it
    PieceScan(*this, root, extensions, always_suffix, recursive).in_pieces(take, run);
}
