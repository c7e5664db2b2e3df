#pragma once
// The undo backups of the size tool's in-place runs, in "Velmoran_Backups"
// under the system temporary folder. A backup holds the source's bytes under
// a kept name of the process that made it (base/temp_names.h), "<stem>.bak",
// beside its record "<stem>.json", which names the source. The copy is written
// under the temporary form and takes its backup name only when whole and
// flushed, after its record: a backup name never holds part of a file, and a
// copy cut off is a temporary the next backup (or listing) removes.
// A backup whose process is gone is stranded: it is listed to be put back
// over its source or deleted.

#include "base/file_safety.h"
#include "pdf/sizing/size_records.h"

#include <QString>

#include <cstdint>
#include <vector>

// "Velmoran_Backups" in the system temporary folder.
QString backup_folder_path();
// Creates the backup folder (mode 0700) or checks the one there: a real
// folder of this user, made private when it was not.
fsafe::Result prepare_backup_folder(const QString &folder);

struct BackupResult {
    fsafe::Result result;
    QString path;
};
// Copies source into a new backup in folder, with the source's times, mode
// 0600, and its record; held for this process until restored or removed.
BackupResult make_undo_backup(const QString &source, const QString &folder);
// Puts the backup's bytes back over the original through a temporary beside
// it (checked to hold every byte) and an atomic rename, then removes the
// backup. A failure leaves the original and the backup as they were.
fsafe::Result restore_backup(const UndoBackupItem &item);
// Deletes a backup and its record, and lets its name go.
void remove_backup(const QString &backup);
// Stops holding a backup that stays: as a backup of this process no longer
// offered by its window, it is listed as stranded.
void let_backup_go(const QString &backup);

// A backup whose process has ended without restoring or removing it.
struct StrandedBackup {
    QString backup;
    QString original;          // the file it belongs to; empty when its record cannot be read
    std::int64_t size_bytes = 0;
    double saved_at = 0;       // when it was made, seconds since the epoch
};
// The stranded backups of folder, by original, then oldest first. Removes the
// folder's leftovers of processes that are gone on the way: copies cut off and
// records of backups never finished. A folder that is a link or another
// user's is not read.
std::vector<StrandedBackup> find_stranded_backups(const QString &folder = backup_folder_path());
// Puts a stranded backup back over its original (as restore_backup).
fsafe::Result restore_stranded_backup(const StrandedBackup &backup);
