/*
 * Implements the trash manager. A file is moved into the trash folder under a name made of an id
 * and the file name, never overwriting anything; on one volume this is a rename, across volumes a
 * copy followed by removal of the source. Each move is then recorded at the front of a JSON
 * manifest, which is saved at once through a temporary file. When that save fails, the vector is
 * put back and the file move is reversed, so memory and disk agree. Record paths read from the
 * manifest are reduced to their plain file name inside the trash folder before any file is
 * touched.
 */
#include "services/app_trash_manager.h"

#include "base/diagnostics.h"
#include "base/name_text.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

// 1048576 bytes is 1 MiB. For example, 1536 bytes gives "1.5 KB" and 2621440 gives "2.50 MB";
// 1048575 still falls in the KB branch and shows "1024.0 KB".
QString file_size_text(qint64 bytes)
{
    char buf[64];
    if (bytes < 1048576)
        std::snprintf(buf, sizeof buf, "%.1f KB", static_cast<double>(bytes) / 1024.0);
    else
        std::snprintf(buf, sizeof buf, "%.2f MB", static_cast<double>(bytes) / 1048576.0);
    return QString::fromLatin1(buf);
}

namespace {

using fsafe::Result;

// Wraps an errno value into a FileSystem failure whose message the store describes together with
// the path.
Result failure(int err, const QString &path)
{
    const Result failed = Result::failure(ErrorCode::FileSystem, fsafe::error_text(err));
    return Result::failure(failed.code, storefile::describe(failed, path));
}

Result io_failure(const QFileDevice &file, const QString &path)
{
    return Result::failure(ErrorCode::FileSystem, QStringLiteral("%1: '%2'").arg(file.errorString(), path));
}

// A name that stays inside its folder (any other character is fine on this platform;
// a path handed to the system ends at NUL).
bool plain_name(const QString &name)
{
    return !name.isEmpty() && name != u"." && name != u".." && !name.contains(QChar(0));
}

// Throws EngineError when the copy cannot be written.
Result copy_contents(QFile &in, fsafe::TempFile &out)
{
    // Copies in 64 KiB chunks, and fromRawData wraps each chunk without copying it again. A read
    // error returns a failure naming the source, and end of file returns success.
    QByteArray buf(1 << 16, Qt::Uninitialized);
    for (;;) {
        const qint64 n = in.read(buf.data(), buf.size());
        if (n < 0)
            return io_failure(in, in.fileName());
        if (n == 0)
            return {};
        out.write(QByteArray::fromRawData(buf.constData(), static_cast<qsizetype>(n)));
    }
}

// The failure text of a store: "{why}: '{path}'".
Result engine_failure(const EngineError &e)
{
    return Result::failure(e.code(), storefile::describe(Result::failure(e.code(), e.why()), e.path()));
}

void copy_times(const QString &from, const QString &to)
{
    struct stat st;
    if (::stat(QFile::encodeName(from).constData(), &st) != 0)
        return;
    // Copies the access and modification times with their nanoseconds. A failure in either call
    // leaves the times as they are and is not reported.
    const struct timespec times[2] = {st.st_atim, st.st_mtim};
    ::utimensat(AT_FDCWD, QFile::encodeName(to).constData(), times, 0);
}

// Across volumes: copies a regular file to a free name, then removes the source.
Result copy_then_remove(const QString &from, const QString &to)
{
    // Only a regular file that is not a link is copied; a folder or a link keeps the cross-device
    // error.
    const QFileInfo info(from);
    if (info.isSymLink() || !info.isFile())
        return failure(EXDEV, from);
    QFile in(from);
    if (!in.open(QIODevice::ReadOnly))
        return io_failure(in, from);
    // The temporary file is written beside the target, so the final commit stays on one volume; it
    // is declared outside the try so it can still be released after the commit.
    fsafe::TempFile out;
    try {
        out = fsafe::TempFile::beside(to);
        if (Result copied = copy_contents(in, out); !copied)
            return copied;
        out.close();
    } catch (const EngineError &e) {
        return engine_failure(e);
    }
    QFile::setPermissions(out.path(), in.permissions());
    copy_times(from, out.path());
    // With false the commit does not replace an existing file, so a target taken meanwhile fails
    // here instead of being overwritten.
    if (Result placed = fsafe::commit_file(out.path(), to, false); !placed)
        return Result::failure(placed.code, storefile::describe(placed, to));
    out.release();
    // If the source cannot be unlinked, the fresh copy is unlinked again, so the file does not end
    // up in both places; the source's errno is the one reported.
    if (::unlink(QFile::encodeName(from).constData()) != 0) {
        const int err = errno;
        ::unlink(QFile::encodeName(to).constData());
        return failure(err, from);
    }
    return {};
}

// Moves without ever replacing: a rename, or a copy and removal across volumes.
Result move_file(const QString &from, const QString &to)
{
    // Only a CrossDevice result falls back to copying; any other failure, including NameTaken, is
    // described with the source path and returned.
    const Result moved = fsafe::move_no_replace(from, to);
    if (moved.code == ErrorCode::CrossDevice)
        return copy_then_remove(from, to);
    if (!moved)
        return Result::failure(moved.code, storefile::describe(moved, from));
    return {};
}

Result remove_file(const QString &path)
{
    if (::unlink(QFile::encodeName(path).constData()) != 0)
        return failure(errno, path);
    return {};
}

// The n-th name tried for a restore: the original, stem_restored.ext, stem_restored_001.ext, ...
QString restore_candidate(const QString &orig_path, int n)
{
    // For /a/report.pdf: n=1 gives /a/report_restored.pdf, n=2 gives /a/report_restored_001.pdf,
    // and n=3 gives /a/report_restored_002.pdf.
    if (n == 0)
        return orig_path;
    const QFileInfo info(orig_path);
    const auto [stem, ext] = split_ext(info.fileName());
    const QString suffix = n == 1 ? QStringLiteral("_restored") : QString::asprintf("_restored_%03d", n - 1);
    return info.path() + QLatin1Char('/') + stem + suffix + ext;
}

// Moves source to the first free restore name; returns the name used.
Result place_restored(const QString &source, const QString &orig_path, QString &placed)
{
    // path_taken skips names already in use, and a NameTaken from the move covers a name taken
    // between that check and the move. The loop ends only on success or on any other error.
    for (int n = 0;; ++n) {
        const QString target = restore_candidate(orig_path, n);
        if (storefile::path_taken(target))
            continue;
        const Result moved = move_file(source, target);
        if (moved) {
            placed = target;
            return {};
        }
        // Taken meanwhile: try the next name.
        if (moved.code != ErrorCode::NameTaken)
            return moved;
    }
}

// The bytes a character takes in a name on disk (UTF-8).
int utf8_bytes(char32_t c) { return c < 0x80 ? 1 : c < 0x800 ? 2 : c < 0x10000 ? 3 : 4; }

// The longest name a file in folder may have, in bytes.
qsizetype longest_name(const QString &folder)
{
    // pathconf returns -1 when it has no limit to give, and 255 bytes is used then.
    const long limit = ::pathconf(QFile::encodeName(folder).constData(), _PC_NAME_MAX);
    return limit > 0 ? limit : 255;
}

// Id, "_" and the name, whose stem is cut at its end (its extension kept)
// until the whole fits in limit bytes.
QString name_within(const QString &id, const QString &base, qsizetype limit)
{
    // Example with a 22-character id (prefix of 23 bytes), a limit of 30 and the base
    // "photograph.jpeg": the full name needs 38 bytes; prefix plus ".jpeg" takes 28, leaving 2
    // bytes of room, so the stem is cut to "ph" and the result is exactly 30 bytes.
    const QString prefix = id + QLatin1Char('_');
    if (QFile::encodeName(prefix + base).size() <= limit)
        return prefix + base;
    auto [stem, ext] = split_ext(base);
    // When the prefix and the extension alone already reach the limit, the whole base name is
    // treated as the stem and cut instead.
    if (QFile::encodeName(prefix + ext).size() >= limit) {
        stem = base;
        ext.clear();
    }
    qsizetype room = limit - QFile::encodeName(prefix + ext).size();
    QString kept;
    // Counting whole code points keeps a multi-byte character from being split; the first
    // character that does not fit ends the stem.
    for (const char32_t c : stem.toUcs4()) {
        room -= utf8_bytes(c);
        if (room < 0)
            break;
        kept += QString::fromUcs4(&c, 1);
    }
    return prefix + kept + ext;
}

jsonio::Json record_to_json(const TrashRecord &r)
{
    jsonio::Json j = jsonio::Json::object();
    j["id"] = r.id.toStdString();
    j["filename"] = r.filename.toStdString();
    j["orig_path"] = r.orig_path.toStdString();
    j["trash_path"] = r.trash_path.toStdString();
    j["deleted_at"] = r.deleted_at.toStdString();
    j["file_size"] = r.file_size.toStdString();
    j["reason"] = r.reason.toStdString();
    return j;
}

TrashRecord record_from_json(const jsonio::Json &j)
{
    // A missing key gives an empty string, so a partial manifest entry still loads as a record.
    const auto text = [&](const char *key) {
        const auto it = j.find(key);
        return it == j.end() ? QString() : jsonio::scalar_text(*it);
    };
    return {text("id"),         text("filename"),  text("orig_path"), text("trash_path"),
            text("deleted_at"), text("file_size"), text("reason")};
}

}  // namespace

// user_ is declared before folder_ and is therefore set first, which lets the default folder use
// it. The longest name allowed is read from the resulting folder once and is not read again.
AppTrashManager::AppTrashManager(const QString &user_name, const QString &trash_folder)
    : user_(storefile::user_key(user_name)),
      folder_(storefile::make_folder(
          trash_folder.isEmpty()
              ? QDir::homePath() + QStringLiteral("/.velmoran_trash/") + user_
              : QDir::cleanPath(QFileInfo(trash_folder).absoluteFilePath()))),
      file_(folder_ + QStringLiteral("/trash_manifest.json")),
      name_max_(longest_name(folder_))
{
    load_manifest();
}

QString AppTrashManager::trash_name(const QString &id, const QString &base_name) const
{
    return name_within(id, base_name, name_max_);
}

void AppTrashManager::load_manifest()
{
    // With nothing stored, the manifest stays empty. A stored value that is not an array made only
    // of objects is marked unusable and none of it is loaded.
    std::optional<jsonio::Json> stored = file_.read();
    if (!stored)
        return;
    if (stored->is_array() && std::all_of(stored->begin(), stored->end(),
                                          [](const jsonio::Json &item) { return item.is_object(); })) {
        for (const auto &item : *stored)
            manifest.push_back(record_from_json(item));
    } else {
        file_.mark_unusable();
    }
}

fsafe::Result AppTrashManager::write_manifest()
{
    // set_aside_unusable runs before any write; if it fails, the manifest on disk is left
    // untouched and the failure is returned.
    if (Result aside = file_.set_aside_unusable(); !aside)
        return aside;
    jsonio::Json array = jsonio::Json::array();
    for (const TrashRecord &r : manifest)
        array.push_back(record_to_json(r));
    const QByteArray data = jsonio::dump_pretty(array);

    // The data goes to a temporary file beside the manifest, which is then committed over it, so
    // the manifest on disk is either the old one or the new one in whole.
    try {
        fsafe::TempFile temp = fsafe::TempFile::beside(file_.path());
        temp.write(data);
        temp.commit(file_.path(), true);
    } catch (const EngineError &e) {
        return engine_failure(e);
    }
    return {};
}

bool AppTrashManager::_save_manifest()
{
    const Result r = write_manifest();
    // A failure is only printed here; the callers react to false by undoing their own change.
    if (!r)
        print_diagnostic(QStringLiteral("Trash manifest save failed: %1").arg(r.error));
    return r.ok;
}

QString AppTrashManager::trash_file(const TrashRecord &record) const
{
    // Only the file name of the stored trash path is used, joined to the trash folder, so any
    // stored path resolves inside that folder; an empty name, ".", "..", or a name holding NUL
    // gives an empty path.
    const QString name = QFileInfo(record.trash_path).fileName();
    return plain_name(name) ? folder_ + QLatin1Char('/') + name : QString();
}

int AppTrashManager::find(const QString &record_id) const
{
    // Linear search over the manifest, returning -1 when no record has the id.
    for (size_t i = 0; i < manifest.size(); ++i)
        if (manifest[i].id == record_id)
            return static_cast<int>(i);
    return -1;
}

std::optional<TrashRecord> AppTrashManager::record_of(const QString &record_id) const
{
    const int index = find(record_id);
    if (index < 0)
        return std::nullopt;
    return manifest[static_cast<size_t>(index)];
}

// The clock may tick coarser than the id's microseconds: step on until both the
// id and the trash name are free.
storefile::LocalStamp AppTrashManager::unique_stamp(const QString &base_name) const
{
    // If two stamps would share an id or a trash name, for example two moves within one clock
    // tick, the moment steps one microsecond at a time until both are free.
    storefile::Clock::time_point moment = storefile::Clock::now();
    for (;;) {
        storefile::LocalStamp stamp = storefile::local_stamp(moment);
        const QString name = folder_ + QLatin1Char('/') + trash_name(stamp.id, base_name);
        if (find(stamp.id) < 0 && !storefile::path_taken(name))
            return stamp;
        moment += std::chrono::microseconds(1);
    }
}

bool AppTrashManager::move_to_trash(const QString &file_path, const QString &reason)
{
    // An empty or absent path is refused without a diagnostic.
    if (file_path.isEmpty() || !storefile::path_taken(file_path))
        return false;
    // The cleaned absolute path is stored as orig_path, so a later restore does not depend on the
    // working directory.
    const QString orig = QDir::cleanPath(QFileInfo(file_path).absoluteFilePath());
    const QString base = QFileInfo(orig).fileName();
    if (!plain_name(base)) {
        print_diagnostic(QStringLiteral("Lỗi chuyển file vào thùng rác: %1")
                             .arg(failure(EINVAL, file_path).error));
        return false;
    }
    const storefile::LocalStamp stamp = unique_stamp(base);
    const QString target = folder_ + QLatin1Char('/') + trash_name(stamp.id, base);
    if (Result moved = move_file(orig, target); !moved) {
        print_diagnostic(QStringLiteral("Lỗi chuyển file vào thùng rác: %1").arg(moved.error));
        return false;
    }
    const QFileInfo placed(target);
    const TrashRecord record{stamp.id, base, orig, target, stamp.display,
                             file_size_text(placed.exists() ? placed.size() : 0), reason};
    if (add_record(record))
        return true;
    // The manifest could not be saved, so the file is moved back to its original path; only a
    // failure of that move is printed.
    if (Result back = move_file(target, orig); !back)
        print_diagnostic(QStringLiteral("Lỗi chuyển file vào thùng rác: %1").arg(back.error));
    return false;
}

bool AppTrashManager::restore_file(const QString &record_id)
{
    const std::optional<TrashRecord> record = record_of(record_id);
    // A missing record and a trash name that is not plain both leave source empty and return
    // false.
    const QString source = record ? trash_file(*record) : QString();
    if (source.isEmpty() || !storefile::path_taken(source))
        return false;

    const QFileInfo orig(record->orig_path);
    // orig_path comes from the manifest, so it must be absolute and end in a plain name before any
    // folder is created for it.
    if (!orig.isAbsolute() || !plain_name(orig.fileName())) {
        print_diagnostic(QStringLiteral("Trash restore failed: %1").arg(failure(EINVAL, record->orig_path).error));
        return false;
    }
    // errno is cleared first, so a failing mkpath that sets no errno is reported as EIO.
    errno = 0;
    if (!QDir().mkpath(orig.path())) {
        const int err = errno ? errno : EIO;
        print_diagnostic(QStringLiteral("Trash restore failed: %1").arg(failure(err, orig.path()).error));
        return false;
    }
    QString placed;
    if (Result moved = place_restored(source, record->orig_path, placed); !moved) {
        print_diagnostic(QStringLiteral("Trash restore failed: %1").arg(moved.error));
        return false;
    }

    if (drop_record(record_id))
        return true;
    // The record could not be dropped, so the restored file goes back to its trash path, keeping
    // record and file matched.
    if (Result back = move_file(placed, source); !back)
        print_diagnostic(QStringLiteral("Trash restore rollback failed: %1").arg(back.error));
    return false;
}

bool AppTrashManager::delete_permanently(const QString &record_id)
{
    const std::optional<TrashRecord> record = record_of(record_id);
    if (!record)
        return false;
    const QString path = trash_file(*record);
    // A record whose file is already gone is still dropped from the manifest.
    if (!path.isEmpty() && storefile::path_taken(path)) {
        if (Result removed = remove_file(path); !removed) {
            print_diagnostic(QStringLiteral("Trash delete failed: %1").arg(removed.error));
            return false;
        }
    }
    return drop_record(record_id);
}

bool AppTrashManager::add_record(TrashRecord record)
{
    // The manifest is kept newest first: the record goes in at the front and is erased from there
    // if the save fails.
    manifest.insert(manifest.begin(), std::move(record));
    if (_save_manifest())
        return true;
    manifest.erase(manifest.begin());
    return false;
}

bool AppTrashManager::drop_record(const QString &record_id)
{
    const int index = find(record_id);
    if (index < 0)
        return false;
    const auto at = manifest.begin() + index;
    // The removed record is held and reinserted at the same index if the save fails, so the order
    // is kept.
    TrashRecord record = std::move(*at);
    manifest.erase(at);
    if (_save_manifest())
        return true;
    manifest.insert(manifest.begin() + index, std::move(record));
    return false;
}

bool AppTrashManager::clear_all()
{
    std::vector<TrashRecord> kept;
    // Files already gone count as removed; a file that cannot be removed keeps its record.
    for (const TrashRecord &record : manifest) {
        const QString path = trash_file(record);
        if (path.isEmpty() || !storefile::path_taken(path))
            continue;
        if (Result removed = remove_file(path); !removed) {
            print_diagnostic(QStringLiteral("Trash cleanup failed: %1").arg(removed.error));
            kept.push_back(record);
        }
    }
    std::vector<TrashRecord> before = std::move(manifest);
    manifest = std::move(kept);
    if (!_save_manifest()) {
        // Memory keeps agreeing with the manifest on disk.
        manifest = std::move(before);
        return false;
    }
    // Returns true only when every file went; after a partial cleanup, the remaining records are
    // saved but the call returns false.
    return manifest.empty();
}
