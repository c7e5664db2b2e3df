/*
 * Lists folders through POSIX readdir and lstat, and measures PDFs. read_folder reads one folder's
 * entries, skips dot entries and names that tempnames::is_ours claims, and sorts the rest
 * naturally. walk_tree recurses through it top-down, handing every non-folder entry and its path
 * relative to the root to a visitor. list_branch_files and list_pdf_files turn those entries into
 * file records. scan_pdf_file opens a PDF once for its page report and signature test, and
 * measure_in_order runs it over a list through the thread pool, reporting in list order.
 */
#include "pdf/sizing/size_scan.h"

#include "base/name_text.h"
#include "base/native_names.h"
#include "base/temp_names.h"
#include "base/thread_pool.h"
#include "mupdf/mupdf_pages.h"
#include "pdf/sizing/size_internal.h"

#include <algorithm>
#include <vector>

#include <dirent.h>
#include <sys/stat.h>

namespace {

// File system types as lstat reports them; anything but a regular file, folder or symbolic link is
// Other.
enum class Kind { File, Folder, Link, Other };

// One folder entry: its decoded name, its type and its lstat size, which for a link is the link's
// own size, not its target's.
struct Entry {
    QString name;
    Kind kind = Kind::Other;
    std::int64_t size = 0;
};

Kind kind_of_mode(mode_t mode)
{
    if (S_ISREG(mode))
        return Kind::File;
    if (S_ISDIR(mode))
        return Kind::Folder;
    if (S_ISLNK(mode))
        return Kind::Link;
    return Kind::Other;
}

// The entries of one folder in natural order (02, 03, …, 10, SCAN), as a person
// sorts numbered files; links are not followed.
// Calls keep_going() before each entry and stops when it is false.
bool read_folder(const QString &path, std::vector<Entry> &entries, const std::function<bool()> &keep_going = {})
{
    const QByteArray folder = native::encode(path);
    DIR *dir = ::opendir(folder.constData());
    // A folder that cannot be opened counts as a complete, empty listing.
    if (!dir)
        return true;
    bool complete = true;
    while (const struct dirent *d = ::readdir(dir)) {
        const char *name = d->d_name;
        // Only "." and ".." are skipped; other names starting with a dot are listed.
        if (name[0] == '.' && (name[1] == '\0' || (name[1] == '.' && name[2] == '\0')))
            continue;
        if (tempnames::is_ours(name))
            continue;
        // This check comes after the skips, so skipped names never call keep_going. After a stop,
        // the entries already read are still sorted.
        if (keep_going && !keep_going()) {
            complete = false;
            break;
        }
        struct stat st;
        const QByteArray full = folder + '/' + name;
        // An entry that vanishes or cannot be stat-ed between readdir and lstat is left out.
        if (::lstat(full.constData(), &st) != 0)
            continue;
        entries.push_back({native::decode(name), kind_of_mode(st.st_mode), static_cast<std::int64_t>(st.st_size)});
    }
    ::closedir(dir);
    std::sort(entries.begin(), entries.end(), [](const Entry &a, const Entry &b) { return natural_less(a.name, b.name); });
    return complete;
}

QString join_path(const QString &a, const QString &b) { return a.isEmpty() ? b : a + QLatin1Char('/') + b; }

// Walks root top-down: each folder's own entries, then its subfolders in order.
// visit(rel_path, entry) for every non-folder entry. False when cancelled.
bool walk_tree(const QString &root, const QString &rel, const CancelCheck &cancelled,
               const std::function<void(const QString &, const Entry &)> &visit)
{
    // Cancellation is tested only on entering a folder, so a folder's files are all visited before
    // a stop takes effect.
    if (cancelled && cancelled())
        return false;
    std::vector<Entry> entries;
    // No keep_going is passed, so read_folder always reads the whole folder here.
    read_folder(join_path(root, rel), entries);
    std::vector<QString> folders;
    for (const Entry &e : entries) {
        if (e.kind == Kind::Folder)
            folders.push_back(e.name);
        else
            visit(join_path(rel, e.name), e);
    }
    for (const QString &sub : folders)
        if (!walk_tree(root, join_path(rel, sub), cancelled, visit))
            return false;
    return true;
}

CompressionFileInfo record_of(const QString &root, const QString &rel, const Entry &e)
{
    CompressionFileInfo info;
    // root has no trailing slash, so root "/data" and rel "x/a.pdf" give "/data/x/a.pdf".
    info.file_path = root + QLatin1Char('/') + rel;
    info.rel_path = rel;
    info.filename = e.name;
    info.orig_size = e.size;
    return info;
}

QString without_trailing_slash(const QString &folder)
{
    QString root = folder;
    // The size guard keeps "/" as it is; "/data//" becomes "/data".
    while (root.size() > 1 && root.endsWith(QLatin1Char('/')))
        root.chop(1);
    return root;
}

}  // namespace

bool is_pdf_name(const QString &name) { return name.endsWith(QStringLiteral(".pdf"), Qt::CaseInsensitive); }

CompressionFileInfo file_record(const QString &path, const QString &rel_path)
{
    CompressionFileInfo info;
    info.file_path = path;
    info.rel_path = rel_path;
    // With no slash, lastIndexOf gives -1, so the whole path becomes the filename.
    info.filename = path.mid(path.lastIndexOf(QLatin1Char('/')) + 1);
    struct stat st;
    // When lstat fails, orig_size keeps its default.
    if (::lstat(native::encode(path).constData(), &st) == 0)
        info.orig_size = static_cast<std::int64_t>(st.st_size);
    return info;
}

std::optional<BranchListing> list_branch_files(const QString &folder, const CancelCheck &cancelled)
{
    const QString root = without_trailing_slash(folder);
    BranchListing listing;
    const bool complete = walk_tree(root, QString(), cancelled, [&](const QString &rel, const Entry &e) {
        // Regular PDFs go to pdfs. Other regular files and every link, even one named .pdf, go to
        // others. Entries of kind Other are dropped.
        if (e.kind == Kind::File && is_pdf_name(e.name))
            listing.pdfs.push_back(record_of(root, rel, e));
        else if (e.kind == Kind::File || e.kind == Kind::Link)
            listing.others.push_back(record_of(root, rel, e));
    });
    if (!complete)
        return std::nullopt;
    return listing;
}

std::optional<CompressionFileList> list_pdf_files(const QString &folder, bool recursive, const CancelCheck &cancelled)
{
    const QString root = without_trailing_slash(folder);
    CompressionFileList pdfs;
    if (recursive) {
        const bool complete = walk_tree(root, QString(), cancelled, [&](const QString &rel, const Entry &e) {
            if (e.kind == Kind::File && is_pdf_name(e.name))
                pdfs.push_back(record_of(root, rel, e));
        });
        if (!complete)
            return std::nullopt;
        return pdfs;
    }
    std::vector<Entry> entries;
    // The flat listing can stop between entries, not only between folders. Links are never
    // included.
    if (!read_folder(root, entries, [&] { return !(cancelled && cancelled()); }))
        return std::nullopt;
    for (const Entry &e : entries)
        if (e.kind == Kind::File && is_pdf_name(e.name))
            pdfs.push_back(record_of(root, e.name, e));
    return pdfs;
}

PdfScanReport scan_pdf_file(const QString &path)
{
    PdfScanReport report;
    // When details_of_no_file gives a report, it is used as it is, the file is never opened and
    // is_signed keeps its default.
    if (std::optional<PageDetails> none = compliance::details_of_no_file(path)) {
        report.page_details = std::move(*none);
        return report;
    }
    try {
        const mu::Document doc = compliance::open_pdf(path);
        report.page_details = compliance::page_details_of(doc, path, MAX_PAGE_SIZE_BYTES);
        // The signature test has its own guard, so its failure keeps the page report already made.
        try {
            report.is_signed = mu::has_signature_widget(doc);
        } catch (const std::exception &) {
            report.is_signed = false;
        }
    } catch (const std::exception &e) {
        // Opening or measuring failed, so the report becomes the not-valid one built from the
        // exception.
        report.page_details = compliance::unreadable_details(e);
        report.is_signed = false;
    }
    return report;
}

bool measure_in_order(const CompressionFileList &files, const CancelCheck &cancelled,
                      const std::function<void(int)> &before,
                      const std::function<void(int, const PdfScanReport &)> &after)
{
    bool complete = true;
    pool::stream_in_order<PdfScanReport>(
        files.size(),
        [&] { return [&](std::size_t i) { return scan_pdf_file(files[i].file_path); }; },
        [&](std::size_t i, PdfScanReport &&report) {
            // The consumer runs in list order. It returns false on cancellation, which stops the
            // stream and marks the run incomplete.
            if (cancelled && cancelled()) {
                complete = false;
                return false;
            }
            before(static_cast<int>(i));
            after(static_cast<int>(i), report);
            return true;
        });
    return complete;
}
