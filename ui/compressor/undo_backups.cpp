/*
 * Tracks, for one window, each replaced source with the backup that holds its original. add
 * records a source only once. restore_all puts the surviving backups back, and discard deletes
 * them. Both of those empty the list afterwards.
 */
#include "ui/compressor/undo_backups.h"

#include "base/diagnostics.h"
#include "pdf/sizing/size_backups.h"

#include <QFileInfo>

#include <algorithm>

void UndoBackups::add(const UndoBackupItem &item)
{
    // A source already listed keeps its first backup, which holds the true original, so the newer
    // backup file is deleted and nothing is added.
    const bool replaced_before = std::any_of(items_.begin(), items_.end(), [&](const UndoBackupItem &earlier) {
        return earlier.original == item.original;
    });
    if (replaced_before)
        remove_backup(item.backup);
    else
        items_.push_back(item);
}

UndoBackups::Undone UndoBackups::restore_all(const std::function<void(const QString &original)> &restored)
{
    Undone undone;
    for (const UndoBackupItem &item : items_) {
        // A backup that is already gone is skipped and counts toward neither total.
        if (!QFileInfo::exists(item.backup))
            continue;
        if (const fsafe::Result r = restore_backup(item); !r) {
            print_diagnostic(QStringLiteral("Lỗi hoàn tác %1: %2").arg(item.original, r.error));
            print_diagnostic(QStringLiteral("Bản gốc vẫn được giữ tại: ") + item.backup);
            // The backup is released rather than deleted, so it stays on disk as the only copy of
            // the original.
            let_backup_go(item.backup);
            ++undone.kept;
            continue;
        }
        ++undone.restored;
        restored(item.original);
    }
    // The list is emptied even after failures, so a later undo or discard never touches the kept
    // backups.
    items_.clear();
    return undone;
}

void UndoBackups::discard()
{
    for (const UndoBackupItem &item : items_)
        remove_backup(item.backup);
    items_.clear();
}
