#pragma once
// One pass over a folder: its plain files (links to files count) and its
// subfolders (links to folders are not followed). Names keep their bytes
// (base/native_names.h). Temporaries of this program (base/temp_names.h) are
// left out unless asked for.

#include <QString>
#include <QStringList>

struct FolderListing {
    bool ok = false;
    QStringList files;     // names
    QStringList folders;   // names
};

enum class OurTemporaries { Hidden, Listed };
FolderListing list_folder(const QString &path, OurTemporaries temporaries = OurTemporaries::Hidden);

