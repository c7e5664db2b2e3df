#pragma once
// The application's own trash: files moved into a per-user folder and listed in
// a manifest, from which they are restored, deleted for good or emptied.
// Every operation either completes or undoes its own partial work and returns
// false; none raises.

#include "services/store_files.h"

#include <QString>

#include <optional>
#include <vector>

struct TrashRecord {
    QString id;           // %Y%m%d_%H%M%S_%f of the move; prefix of the trash name
    QString filename;     // base name when moved
    QString orig_path;    // absolute path when moved
    QString trash_path;   // path in the trash folder: the id, "_" and filename, cut to the folder's longest name
    QString deleted_at;   // %H:%M:%S %d/%m/%Y
    QString file_size;    // file_size_text of the trashed file
    QString reason;
};

// "12.3 KB" below 1 MiB, else "1.25 MB".
QString file_size_text(qint64 bytes);

class AppTrashManager {
public:
    // An empty trash folder means HOME/.velmoran_trash/<user key>.
    explicit AppTrashManager(const QString &user_name = {}, const QString &trash_folder = {});

    bool move_to_trash(const QString &file_path, const QString &reason = QStringLiteral("Xóa file"));
    // Back to the original path, or beside it under a "_restored" name when that is taken.
    bool restore_file(const QString &record_id);
    bool delete_permanently(const QString &record_id);
    bool clear_all();
    // Replaces the manifest on disk with `manifest`.
    bool _save_manifest();

    // Where the record's file lies: the trash folder and the name of its trash
    // path; empty when that name is not a plain file name.
    QString trash_file(const TrashRecord &record) const;

    // Newest first.
    std::vector<TrashRecord> manifest;

    const QString &trash_folder() const { return folder_; }
    QString manifest_path() const { return file_.path(); }
    const QString &user_key() const { return user_; }

private:
    void load_manifest();
    // The manifest saved with record first, or without the record of id; a
    // failed save leaves it as it was, as on disk.
    bool add_record(TrashRecord record);
    bool drop_record(const QString &record_id);
    fsafe::Result write_manifest();
    int find(const QString &record_id) const;
    std::optional<TrashRecord> record_of(const QString &record_id) const;
    storefile::LocalStamp unique_stamp(const QString &base_name) const;
    // Id, "_" and the base name, its stem shortened (the extension kept) to fit the file system's longest name.
    QString trash_name(const QString &id, const QString &base_name) const;

    QString user_;
    QString folder_;
    storefile::StoreFile file_;
    qsizetype name_max_;
};
