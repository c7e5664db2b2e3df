#pragma once
// One pass over a folder: its plain files (links to files count) and its
// subfolders (links to folders are not followed). Names keep their bytes
// (base/native_names.h). Temporaries of this program (base/temp_names.h) are
// left out unless asked for.

#include "base/outcome.h"

#include <QString>
#include <QStringList>

// The names, or why the folder cannot be listed (the platform's reason).
struct [[nodiscard]] FolderListing : Outcome {
    QStringList files;     // names
    QStringList folders;   // names
};

enum class OurTemporaries { Hidden, Listed };
FolderListing list_folder(const QString &path, OurTemporaries temporaries = OurTemporaries::Hidden);

