#include "pdf/sizing/size_run.h"

#include "base/native_names.h"
#include "base/temp_names.h"
#include "pdf/sizing/size_run_detail.h"

#include <QDir>
#include <QFileInfo>

#include <cerrno>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace size_run_detail;

// ---- branch target ----

QString copy_target_error(const QString &branch_path, const QString &target)
{
    const QString source = QFileInfo(branch_path.trimmed()).canonicalFilePath();
    if (source.isEmpty() || !QFileInfo(source).isDir())
        return QStringLiteral("Vui lòng chọn thư mục Chi bộ hợp lệ.");
    if (source == QLatin1String("/"))
        return QStringLiteral("Không thể dùng thư mục gốc của hệ thống làm thư mục Chi bộ.");
    // The target's existing part, resolved; the rest is appended as written.
    QString resolved = QDir::cleanPath(QFileInfo(target).absoluteFilePath());
    struct stat st;
    if (::lstat(enc(resolved).constData(), &st) == 0) {
        if (S_ISLNK(st.st_mode))
            return QStringLiteral("Thư mục đích '%1' là một liên kết (link); hãy đổi tên hoặc xoá nó trước.")
                .arg(resolved);
        if (!S_ISDIR(st.st_mode))
            return QStringLiteral("'%1' đã có và không phải là thư mục.").arg(resolved);
        resolved = QFileInfo(resolved).canonicalFilePath();
    } else {
        const QString parent = QFileInfo(folder_of(resolved)).canonicalFilePath();
        if (!parent.isEmpty())
            resolved = (parent == QLatin1String("/") ? QString() : parent) + QLatin1Char('/') + name_of(resolved);
    }
    if (resolved == QLatin1String("/"))
        return QStringLiteral("Không thể dùng thư mục gốc của hệ thống làm thư mục đích.");
    if (resolved == source || resolved.startsWith(source + QLatin1Char('/')))
        return QStringLiteral("Thư mục đích '%1' nằm trong thư mục Chi bộ.").arg(resolved);
    return {};
}

BranchTarget derive_branch_target(const QString &branch_path)
{
    const QString source = QFileInfo(branch_path.trimmed()).canonicalFilePath();
    const QString target = source + QStringLiteral("_1MB");
    if (QString error = copy_target_error(branch_path, target); !error.isEmpty())
        return {{}, error};
    return {target, {}};
}

QString shown_branch_target(const QString &branch_path)
{
    const BranchTarget derived = derive_branch_target(branch_path);
    if (!derived.ok())
        return {};
    const QString typed = QDir::cleanPath(QFileInfo(branch_path.trimmed()).absoluteFilePath());
    const QString typed_parent = QFileInfo(folder_of(typed)).canonicalFilePath();
    return typed_parent == folder_of(derived.target) ? name_of(derived.target) : derived.target;
}

// ---- undo backups ----

QString backup_folder_path() { return system_temp_folder() + QStringLiteral("/Velmoran_Backups"); }

Result prepare_backup_folder(const QString &folder)
{
    const QByteArray path = enc(folder);
    if (::mkdir(path.constData(), 0700) != 0 && errno != EEXIST)
        return failure(errno);
    struct stat st;
    if (::lstat(path.constData(), &st) != 0)
        return failure(errno);
    if (S_ISLNK(st.st_mode) || !S_ISDIR(st.st_mode))
        return failure(QStringLiteral("'%1' không phải là thư mục riêng (là liên kết hoặc tệp)").arg(folder));
    if (st.st_uid != ::geteuid())
        return failure(QStringLiteral("thư mục '%1' thuộc về người dùng khác").arg(folder));
    if ((st.st_mode & 0777) != 0700 && ::chmod(path.constData(), 0700) != 0)
        return failure(errno);
    return {};
}

BackupResult make_undo_backup(const QString &source, const QString &folder, int index)
{
    if (Result ready = prepare_backup_folder(folder); !ready)
        return {ready, {}};
    try {
        fsafe::TempFile backup = fsafe::TempFile::create_named(
            folder, QStringLiteral("%1_%2_").arg(pid_text()).arg(index) + name_of(source) + QStringLiteral(".bak"), 1);
        if (Result copied = copy_into(source, backup, 0600); !copied)
            return {copied, {}};
        backup.close();
        const QString path = backup.path();
        backup.release();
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
        if (Result placed = commit(temp, item.original, true); !placed)
            return placed;
    } catch (const EngineError &e) {
        return failure(e);
    }
    ::unlink(enc(item.backup).constData());
    return {};
}
