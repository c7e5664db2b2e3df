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
