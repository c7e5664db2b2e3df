#pragma once
// One pass over a folder: its plain files (links to files count) and its
// subfolders (links to folders are not followed). Temporaries of this program
// (base/temp_names.h) are left out unless asked for.

#include <QString>
#include <QStringList>

struct FolderListing {
    bool ok = false;
    QStringList files;     // names
    QStringList folders;   // names
};

enum class OurTemporaries { Hidden, Listed };
FolderListing list_folder(const QString &path, OurTemporaries temporaries = OurTemporaries::Hidden);

// False for a listed name whose bytes are not valid UTF-8: its text stands in
// (U+FFFD) for bytes it cannot show, so it no longer names the file.
bool names_listed_file(const QString &path);
