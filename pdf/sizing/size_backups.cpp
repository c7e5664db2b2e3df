/*
 * Keeps undo backups of in-place runs in a private folder and finds those left by ended processes.
 * make_undo_backup prepares the folder, copies the source into a fresh temporary, names it from
 * the source, holds that name, writes the JSON record and only then commits the copy.
 * restore_backup copies a backup into a temporary beside the original, checks its size, commits it
 * and removes the backup. find_stranded_backups checks the folder, deletes records whose backup
 * never appeared, and gathers sorted .bak files whose owner is gone.
 */
#include "pdf/sizing/size_backups.h"

#include "base/json_io.h"
#include "base/native_names.h"
#include "base/temp_names.h"
#include "pdf/sizing/size_run_detail.h"

#include <QDateTime>

#include <algorithm>
#include <cerrno>
#include <optional>
#include <tuple>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace size_run_detail;

namespace {

constexpr qsizetype kNameMax = 255;
const QString kBackupExt = QStringLiteral(".bak");
const QString kRecordExt = QStringLiteral(".json");
constexpr std::int64_t kRecordMaxBytes = 1 << 20;

// The source's name cut to the bytes a kept name leaves of the file system's
// 255 (its record's longer ending counted), never inside a character.
QString backup_label(const QString &source_name)
{
    // Bytes the kept-name form adds around a label: the encoded name made for the one-byte label
    // "x", less that byte. If make_kept("x") encoded to 30 bytes, taken is 29 and room is 255 - 29
    // - 5 = 221.
    const qsizetype taken = native::encode(tempnames::make_kept(QStringLiteral("x"))).size() - 1;
    const qsizetype room = kNameMax - taken - kRecordExt.size();
    QString label;
    qsizetype used = 0;
    for (qsizetype i = 0; i < source_name.size();) {
        const qsizetype length = source_name[i].isHighSurrogate() && i + 1 < source_name.size() ? 2 : 1;
        const QStringView character = QStringView(source_name).mid(i, length);
        used += native::encode(character).size();
        // used is the running byte total, so the loop stops at the first character that would pass
        // room. With room 221 and three-byte characters, the label keeps 73 of them (219 bytes).
        // An empty source name gives an empty label.
        if (used > room)
            break;
        label += character;
        i += length;
    }
    return label;
}

// Expects a name ending in kBackupExt: "K.bak" becomes "K.json".
QString record_of(const QString &backup) { return backup.chopped(kBackupExt.size()) + kRecordExt; }

Result write_record(const QString &backup, const QString &original, std::int64_t size)
{
    const jsonio::Members record = {
        {"original", original.toStdString()},
        {"orig_size", size},
        {"saved_at", QDateTime::currentSecsSinceEpoch()},
    };
    // make_undo_backup calls this before committing the copy, so a backup name appears only after
    // its record was written.
    return fsafe::write_file_atomic(record_of(backup), jsonio::dump_pretty(record));
}

struct Record {
    QString original;
    double saved_at = 0;
};

Record read_record(const QString &backup)
{
    // Any failure (unreadable file, non-object, parse exception) yields the defaults. Each field
    // is taken only when it has the right JSON type, so a bad original still leaves a good
    // saved_at.
    Record record;
    const fsafe::FileBytes bytes = fsafe::read_regular_file(record_of(backup), kRecordMaxBytes);
    if (!bytes)
        return record;
    try {
        const jsonio::Json json = jsonio::parse(QByteArray::fromStdString(bytes.data));
        if (!json.is_object())
            return record;
        if (const auto it = json.find("original"); it != json.end() && it->is_string())
            record.original = QString::fromStdString(it->get<std::string>());
        if (const auto it = json.find("saved_at"); it != json.end() && it->is_number())
            record.saved_at = it->get<double>();
    } catch (const jsonio::Json::exception &) {
        return {};
    }
    return record;
}

// The backup folder as it stands: a real folder of this user.
Result check_private_folder(const QString &folder, struct stat &st)
{
    // lstat rather than stat, so a link in the folder's place is seen as a link and refused
    // instead of followed.
    if (::lstat(enc(folder).constData(), &st) != 0)
        return failure(errno);
    if (S_ISLNK(st.st_mode) || !S_ISDIR(st.st_mode))
        return failure(ErrorCode::NotAFile,
                       QStringLiteral("'%1' không phải là thư mục riêng (là liên kết hoặc tệp)").arg(folder));
    if (st.st_uid != ::geteuid())
        return failure(ErrorCode::BadInput, QStringLiteral("thư mục '%1' thuộc về người dùng khác").arg(folder));
    return {};
}

// The regular file a stranded backup's name stands for, with what it knows.
std::optional<StrandedBackup> stranded(const QString &folder, const QString &name)
{
    // Only .bak names whose owner tempnames reports as Gone qualify; names held by a live process,
    // this one included, are not stranded.
    if (!name.endsWith(kBackupExt) || tempnames::owner_of(name) != tempnames::Owner::Gone)
        return std::nullopt;
    const QString path = folder + QLatin1Char('/') + name;
    struct stat st;
    if (::lstat(enc(path).constData(), &st) != 0 || !S_ISREG(st.st_mode))
        return std::nullopt;
    const Record record = read_record(path);
    const double changed = static_cast<double>(st.st_ctim.tv_sec);
    // When the record gives no positive saved_at, the inode change time in whole seconds is used.
    return StrandedBackup{path, record.original, static_cast<std::int64_t>(st.st_size),
                          record.saved_at > 0 ? record.saved_at : changed};
}

// A record whose backup was never finished by a process that is gone.
bool is_orphan_record(const QString &folder, const QString &name)
{
    if (!name.endsWith(kRecordExt))
        return false;
    const QString backup = name.chopped(kRecordExt.size()) + kBackupExt;
    // A record "K.json" is an orphan when the owner of "K.bak" is gone and no "K.bak" exists, as
    // when a process ended between writing the record and committing the copy.
    return tempnames::owner_of(backup) == tempnames::Owner::Gone &&
           !fsafe::entry_exists(folder + QLatin1Char('/') + backup);
}

}  // namespace

QString backup_folder_path() { return system_temp_folder() + QStringLiteral("/Velmoran_Backups"); }

Result prepare_backup_folder(const QString &folder)
{
    const QByteArray path = enc(folder);
    // EEXIST is accepted so that an existing folder is checked below instead. The mode given here
    // is also cut by the umask, which the chmod below corrects.
    if (::mkdir(path.constData(), 0700) != 0 && errno != EEXIST)
        return failure(errno);
    struct stat st;
    if (Result checked = check_private_folder(folder, st); !checked)
        return checked;
    // Only the nine permission bits are compared: a folder at 0755 is chmod-ed to 0700, and one
    // already at 0700 is left alone.
    if ((st.st_mode & 0777) != 0700 && ::chmod(path.constData(), 0700) != 0)
        return failure(errno);
    return {};
}

BackupResult make_undo_backup(const QString &source, const QString &folder)
{
    if (Result ready = prepare_backup_folder(folder); !ready)
        return {ready, {}};
    try {
        fsafe::TempFile copy = fsafe::TempFile::fresh(folder, kBackupExt);
        if (Result copied = copy_into(source, copy, 0600); !copied)
            return {copied, {}};
        copy.close();
        // The name is chosen only after the copy is complete and closed; backup_label keeps both
        // it and its record name within 255 bytes.
        const QString name = tempnames::make_kept(backup_label(name_of(source))) + kBackupExt;
        const QString path = folder + QLatin1Char('/') + name;
        // Held before its record exists, so no listing of this process takes either for stranded.
        tempnames::hold(name);
        Result placed = write_record(path, source, size_of(copy.path()));
        if (placed)
            placed = commit(copy, path, false);
        // Any failure removes the record (unlink errors are ignored) and releases the name, so
        // neither is left behind for a later listing.
        if (!placed) {
            ::unlink(enc(record_of(path)).constData());
            tempnames::let_go(name);
            return {placed, {}};
        }
        return {{}, path};
    } catch (const EngineError &e) {
        return {failure(e), {}};
    }
}

Result restore_backup(const UndoBackupItem &item)
{
    try {
        fsafe::TempFile temp = fsafe::TempFile::beside(item.original);
        if (Result copied = copy_into(item.backup, temp, permissions_of(item.original)); !copied)
            return copied;
        struct stat made;
        // The size from the open descriptor is compared with the backup's size. A short copy fails
        // here, leaving the original unchanged and the backup in place.
        if (::fstat(temp.fd(), &made) != 0)
            return failure(errno);
        if (made.st_size != size_of(item.backup))
            return failure(ErrorCode::FileSystem, QStringLiteral("bản sao của bản lưu không đủ dữ liệu"));
        if (Result placed = commit(temp, item.original, true); !placed)
            return placed;
    } catch (const EngineError &e) {
        return failure(e);
    }
    // Reached only after the commit succeeded, so a failed restore keeps its backup.
    remove_backup(item.backup);
    return {};
}

void remove_backup(const QString &backup)
{
    ::unlink(enc(backup).constData());
    ::unlink(enc(record_of(backup)).constData());
    let_backup_go(backup);
}

void let_backup_go(const QString &backup) { tempnames::let_go(name_of(backup)); }

std::vector<StrandedBackup> find_stranded_backups(const QString &folder)
{
    std::vector<StrandedBackup> found;
    struct stat st;
    // A folder that fails the private check is neither read nor cleaned.
    if (!check_private_folder(folder, st))
        return found;
    tempnames::remove_stale(folder);
    DIR *dir = ::opendir(enc(folder).constData());
    if (!dir)
        return found;
    while (const struct dirent *entry = ::readdir(dir)) {
        const QString name = native::decode(entry->d_name);
        if (!tempnames::is_kept(name))
            continue;
        if (is_orphan_record(folder, name))
            ::unlink(enc(folder + QLatin1Char('/') + name).constData());
        else if (std::optional<StrandedBackup> backup = stranded(folder, name))
            found.push_back(std::move(*backup));
    }
    ::closedir(dir);
    // Ordered by original, then saved_at, then path. Entries with an empty original (unreadable
    // record) sort before all others.
    std::sort(found.begin(), found.end(), [](const StrandedBackup &a, const StrandedBackup &b) {
        return std::tie(a.original, a.saved_at, a.backup) < std::tie(b.original, b.saved_at, b.backup);
    });
    return found;
}

Result restore_stranded_backup(const StrandedBackup &backup)
{
    if (backup.original.isEmpty())
        return failure(ErrorCode::Damaged, QStringLiteral("không đọc được bản ghi cho biết file gốc của bản lưu này"));
    // -1 fills the field that the batch run sets to the row index.
    return restore_backup({backup.original, backup.backup, -1, backup.size_bytes});
}
