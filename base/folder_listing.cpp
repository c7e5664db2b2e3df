/*
 * Reads a folder with opendir and readdir and sorts each entry into files or folders. It skips "."
 * and "..", entries of any other kind, and this program's temporaries when Hidden is asked for. An
 * entry's kind comes from d_type where that is definite; links and unknown types are resolved with
 * stat.
 */
#include "base/folder_listing.h"

#include "base/file_safety.h"
#include "base/native_names.h"
#include "base/temp_names.h"

#include <cerrno>
#include <dirent.h>
#include <iterator>
#include <vector>
#include <sys/stat.h>

namespace {

enum class Kind { File, Folder, Other };

Kind kind_of(const QByteArray &folder, const struct dirent *entry)
{
    // Only links and unknown types need a stat; any other definite type, such as a socket or
    // device, is Other.
    switch (entry->d_type) {
    case DT_REG: return Kind::File;
    case DT_DIR: return Kind::Folder;
    case DT_LNK:
    case DT_UNKNOWN: break;
    default: return Kind::Other;
    }
    const QByteArray full = folder + '/' + entry->d_name;
    struct stat st;
    // stat follows a link, so a dangling or unreadable entry is Other.
    if (::stat(full.constData(), &st) != 0)
        return Kind::Other;
    if (S_ISREG(st.st_mode))
        return Kind::File;
    // A link to a folder is Other, since only DT_UNKNOWN may become Folder; a link to a regular
    // file counts as File.
    if (entry->d_type == DT_UNKNOWN && S_ISDIR(st.st_mode))
        return Kind::Folder;
    return Kind::Other;
}

}  // namespace

FolderListing list_folder(const QString &path, OurTemporaries temporaries)
{
    const QByteArray folder = native::encode(path);
    DIR *dir = ::opendir(folder.constData());
    if (!dir) {
        const int err = errno;
        // ENOTDIR, a path that is not a folder, is reported as NotAFile, and every other failure
        // as FileSystem.
        return Outcome::failure<FolderListing>(err == ENOTDIR ? ErrorCode::NotAFile : ErrorCode::FileSystem,
                                               fsafe::error_text(err));
    }
    FolderListing listing;
    // Names gather in lists kept by the thread, then go out at their exact size.
    thread_local std::vector<QString> files, folders;
    // The thread's reused vectors still hold the moved-from names of the previous call, so they
    // are emptied first.
    files.clear();
    folders.clear();
    while (const struct dirent *entry = ::readdir(dir)) {
        const char *name = entry->d_name;
        // Only "." and ".." are skipped; other dot names such as ".config" are kept.
        if (name[0] == '.' && (name[1] == '\0' || (name[1] == '.' && name[2] == '\0')))
            continue;
        if (temporaries == OurTemporaries::Hidden && tempnames::is_ours(name))
            continue;
        switch (kind_of(folder, entry)) {
        case Kind::File: files.push_back(native::decode(name)); break;
        case Kind::Folder: folders.push_back(native::decode(name)); break;
        case Kind::Other: break;
        }
    }
    ::closedir(dir);
    listing.files = QStringList(std::make_move_iterator(files.begin()), std::make_move_iterator(files.end()));
    listing.folders = QStringList(std::make_move_iterator(folders.begin()), std::make_move_iterator(folders.end()));
    return listing;
}
