#pragma once
// A folder's moves in two passes through swap names
// "__velmoran_swp_<index>_<pid><ext>": every file leaves its name before any
// takes its new one, so chains (a to b, b to c) and cycles (a to b, b to a)
// within the folder come out right. The swap names are in the rename journal
// before the first file takes one. Used by the batch and by its undo.

#include "engine/rename_journal.h"

#include <QString>

#include <cstddef>
#include <vector>

struct SwapMove {
    QString from;   // full path of the file
    QString to;     // its new full path, in the same folder
    QString swap;   // full path of its swap name, free when planned
};

// What became of each move, by its index in the list.
class SwapMoveEvents {
public:
    virtual ~SwapMoveEvents() = default;
    // The file stays under its name.
    virtual void not_parked(std::size_t index, const QString &reason) = 0;
    // The second pass takes it up.
    virtual void moving(std::size_t) {}
    virtual void moved(std::size_t index) = 0;
    // Back under its name, or under its swap name (kept in the journal) when
    // that name is taken by then.
    virtual void not_moved(std::size_t index, const QString &reason) = 0;
};

// The swap name of a folder's index-th move for a file of extension ext.
QString swap_path(const QString &folder, int index, const QString &ext);

void move_through_swap_names(const QString &folder, const std::vector<SwapMove> &moves, RenameJournal &journal,
                             SwapMoveEvents &events);
