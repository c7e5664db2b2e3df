#include "ui/compressor/undo_backups.h"

#include "base/diagnostics.h"
#include "pdf/sizing/size_backups.h"

#include <QFile>
#include <QFileInfo>

int UndoBackups::restore_all(const std::function<void(int row)> &restored_row)
{
    int restored = 0;
    for (const UndoBackupItem &item : items_) {
        if (!QFileInfo::exists(item.backup))
            continue;
        if (const fsafe::Result r = restore_backup(item); !r) {
            print_diagnostic(QStringLiteral("Lỗi hoàn tác %1: %2").arg(item.original, r.error));
            print_diagnostic(QStringLiteral("Bản gốc vẫn được giữ tại: ") + item.backup);
            let_backup_go(item.backup);
            continue;
        }
        ++restored;
        restored_row(item.row);
    }
    items_.clear();
    return restored;
}

void UndoBackups::discard()
{
    for (const UndoBackupItem &item : items_)
        remove_backup(item.backup);
    items_.clear();
}
