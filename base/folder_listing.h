#pragma once
// One pass over a folder: its plain files (links to files count) and its
// subfolders (links to folders are not followed).

#include <QString>
#include <QStringList>

struct FolderListing {
    bool ok = false;
    QStringList files;     // names
    QStringList folders;   // names
};

FolderListing list_folder(const QString &path);

// False for a listed name whose bytes are not valid UTF-8: its text stands in
// (U+FFFD) for bytes it cannot show, so it no longer names the file.
bool names_listed_file(const QString &path);
