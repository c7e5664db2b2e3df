/*
 * Keeps a JSON journal of the files parked under swap names during a rename batch, so they can be
 * found again after a crash. The journal object holds every swap entry in memory, and each write
 * rewrites the whole file atomically. start keeps the entries from an earlier journal whose swap
 * files are still there. record_swaps appends one folder's entries and remembers where they begin.
 * begin_second_pass trims and marks those same entries. finish deletes the file, or keeps only the
 * entries still parked. read_journal_swaps reads the file back and tolerates bad or partial
 * content.
 */
#include "engine/rename_journal.h"

#include "base/json_io.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <chrono>
#include <ctime>
#include <filesystem>
#include <system_error>
#include <unistd.h>

namespace {

// Local time as 2025-01-31T14:05:09[.123456].
QString iso_local_now()
{
    const auto now = std::chrono::system_clock::now();
    const std::time_t t = std::chrono::system_clock::to_time_t(now);
    // This is the fraction of the current second. A value of 123 becomes ".000123", and an exact
    // zero adds no fraction at all.
    const auto micros =
        std::chrono::duration_cast<std::chrono::microseconds>(now.time_since_epoch()).count() % 1000000;
    std::tm tm{};
    localtime_r(&t, &tm);
    char buf[64];
    std::strftime(buf, sizeof buf, "%Y-%m-%dT%H:%M:%S", &tm);
    QString text = QString::fromLatin1(buf);
    if (micros != 0)
        text += QStringLiteral(".%1").arg(micros, 6, 10, QChar(u'0'));
    return text;
}

// An entry counts as parked while anything exists at folder/swap.
bool still_parked(const SwapEntry &e) { return fsafe::entry_exists(QDir(e.folder).filePath(e.swap)); }

std::string text(const QString &s) { return s.toStdString(); }

QString text_of(const jsonio::Json &object, const char *key)
{
    const auto it = object.find(key);
    // A missing key or a value that is not a string gives an empty text. read_journal_swaps then
    // drops the entry if that key is required.
    return it != object.end() && it->is_string() ? QString::fromStdString(it->get<std::string>()) : QString();
}

bool flag_of(const jsonio::Json &object, const char *key)
{
    const auto it = object.find(key);
    return it != object.end() && it->is_boolean() && it->get<bool>();
}

}  // namespace

QString RenameJournal::path()
{
    return QDir::homePath() + QStringLiteral("/.velmoran_activity/pending_rename_journal.json");
}

RenameJournal::RenameJournal(int total_files, QStringList folders)
    : total_files_(total_files), folders_(std::move(folders)), time_(iso_local_now())
{
}

fsafe::Result RenameJournal::start()
{
    for (const SwapEntry &e : read_journal_swaps())
        if (still_parked(e))
            swaps_.push_back(e);
    return write();
}

fsafe::Result RenameJournal::record_swaps(const std::vector<SwapEntry> &entries)
{
    // Dropping first means last_recorded_ below indexes the compacted vector. If it were set
    // before the erase, begin_second_pass would start at the wrong entry.
    drop_moved_on();   // the journal stays the size of one folder, not of the batch so far
    last_recorded_ = swaps_.size();
    swaps_.insert(swaps_.end(), entries.begin(), entries.end());
    return write();
}

fsafe::Result RenameJournal::begin_second_pass(const QStringList &parked)
{
    const auto first = swaps_.begin() + static_cast<std::ptrdiff_t>(last_recorded_);
    // Only the entries of the last record_swaps are filtered here. Those whose swap name is
    // missing from parked are removed, and earlier folders' entries stay as they are.
    swaps_.erase(std::remove_if(first, swaps_.end(), [&](const SwapEntry &e) { return !parked.contains(e.swap); }),
                 swaps_.end());
    for (auto it = swaps_.begin() + static_cast<std::ptrdiff_t>(last_recorded_); it != swaps_.end(); ++it)
        it->second_pass = true;
    return write();
}

void RenameJournal::drop_moved_on()
{
    swaps_.erase(std::remove_if(swaps_.begin(), swaps_.end(), [](const SwapEntry &e) { return !still_parked(e); }),
                 swaps_.end());
}

void RenameJournal::finish()
{
    drop_moved_on();
    // The result of the remove is ignored.
    if (swaps_.empty())
        QFile::remove(path());
    else
        static_cast<void>(write());   // a stale entry names a file no longer parked: harmless
}

fsafe::Result RenameJournal::write() const
{
    jsonio::Members journal;
    // The writing process's id is stored along with its start time.
    journal.emplace_back("pid", static_cast<long long>(::getpid()));
    journal.emplace_back("time", text(time_));
    journal.emplace_back("total_files", total_files_);
    journal.emplace_back("status", "RUNNING");
    jsonio::Json folders = jsonio::Json::array();
    for (const QString &f : folders_)
        folders.push_back(text(f));
    journal.emplace_back("pending_folders", std::move(folders));
    // When there are no entries, the swap_names key is left out, and read_journal_swaps then
    // returns none.
    if (!swaps_.empty()) {
        jsonio::Json swaps = jsonio::Json::array();
        for (const SwapEntry &e : swaps_) {
            jsonio::Json entry{
                {"folder", text(e.folder)}, {"swap", text(e.swap)}, {"old", text(e.old_name)}, {"new", text(e.new_name)}};
            // The flag is written only when it is true. flag_of reads a missing flag as false.
            if (e.second_pass)
                entry["second_pass"] = true;
            swaps.push_back(std::move(entry));
        }
        journal.emplace_back("swap_names", std::move(swaps));
    }
    const QString file = path();
    const QString folder = QFileInfo(file).absolutePath();
    std::error_code made;
    // If the folder cannot be created, a failure is returned and nothing is written.
    std::filesystem::create_directories(QFile::encodeName(folder).toStdString(), made);
    if (made)
        return fsafe::Result::failure(
            ErrorCode::FileSystem,
            QStringLiteral("không tạo được thư mục '%1': %2").arg(folder, fsafe::error_text(made.value())));
    return fsafe::write_file_atomic(file, jsonio::dump_pretty(journal));
}

std::vector<SwapEntry> read_journal_swaps()
{
    std::vector<SwapEntry> entries;
    const fsafe::FileBytes bytes = fsafe::read_regular_file(RenameJournal::path());
    // A missing or unreadable file gives an empty list.
    if (!bytes)
        return entries;
    try {
        const jsonio::Json journal = jsonio::parse(QByteArray::fromStdString(bytes.data));
        const auto swaps = journal.find("swap_names");
        if (swaps == journal.end() || !swaps->is_array())
            return entries;
        for (const jsonio::Json &e : *swaps) {
            SwapEntry entry{text_of(e, "folder"), text_of(e, "swap"), text_of(e, "old"), text_of(e, "new"),
                            flag_of(e, "second_pass")};
            // Folder, swap and old name are required, while the new name may be empty. Elements
            // that are not objects are skipped.
            if (e.is_object() && !entry.folder.isEmpty() && !entry.swap.isEmpty() && !entry.old_name.isEmpty())
                entries.push_back(std::move(entry));
        }
    } catch (const std::exception &) {
        // Any exception during parsing drops every entry, including those already collected.
        entries.clear();
    }
    return entries;
}
