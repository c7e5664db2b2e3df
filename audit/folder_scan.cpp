/*
 * Holds one member folder's audit state. The constructor resolves the folder to a clean absolute
 * path, records its shown name and lists its files in natural order. The checks then read files
 * and options and write into res through key, item and missing. When the listing fails, the file
 * list stays empty and total_files is zero.
 */
#include "audit/folder_scan.h"

#include "audit/code_key.h"
#include "audit/folder_path.h"
#include "base/folder_listing.h"
#include "base/name_text.h"
#include "base/native_names.h"

#include <QDir>
#include <QFileInfo>

#include <algorithm>

using namespace nametext;

FolderScan::FolderScan(const RenamerEngine &renamer, const QString &folder_path, const AuditOptions &audit_options)
    : engine(renamer), options(audit_options), folder(QDir::cleanPath(QFileInfo(folder_path).absoluteFilePath()))
{
    res.folder_path = folder_path;
    res.folder_name = native::shown(QFileInfo(QDir::cleanPath(folder_path)).fileName());
    // A path with no last component, such as "/", keeps the path as given for its name.
    if (res.folder_name.isEmpty())
        res.folder_name = folder_path;
    const FolderListing listing = list_folder(folder);
    if (listing.ok)
        files = listing.files;
    std::sort(files.begin(), files.end(), natural_less);
    res.total_files = static_cast<int>(files.size());
}

QString FolderScan::key(const QString &raw_code) const { return code_key(*engine.rules(), raw_code); }

FixableItem FolderScan::item(FixableType type, const QString &name) const
{
    FixableItem it;
    it.folder_name = res.folder_name;
    it.folder_path = res.folder_path;
    it.type = type;
    it.file_name = native::shown(name);
    it.file_path = join_path(folder, name);
    return it;
}

void FolderScan::missing(const QString &code, const QString &message)
{
    res.missing_codes << code;
    res.missing_details << message;
}
