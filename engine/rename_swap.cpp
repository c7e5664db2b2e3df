/*
 * Moves a folder's files to new names in two passes: the swap names are first written to the
 * rename journal, then each file goes to its swap name, and each file that got there goes on to
 * its target. Each failure is reported to the events object by the move's index in the list, so
 * the caller can map it back to its own record.
 */
#include "engine/rename_swap.h"

#include "base/file_safety.h"

#include <QDir>
#include <QFileInfo>
#include <QStringList>

#include <unistd.h>

QString swap_path(const QString &folder, int index, const QString &ext)
{
    // E.g. index 3, process id 812 and ".txt" give a name ending in "_3_812.txt".
    return QDir(folder).filePath(QStringLiteral("__velmoran_swp_%1_%2%3").arg(index).arg(::getpid()).arg(ext));
}

void move_through_swap_names(const QString &folder, const std::vector<SwapMove> &moves, RenameJournal &journal,
                             SwapMoveEvents &events)
{
    if (moves.empty())
        return;
    std::vector<SwapEntry> entries;
    for (const SwapMove &m : moves)
        entries.push_back(
            {folder, QFileInfo(m.swap).fileName(), QFileInfo(m.from).fileName(), QFileInfo(m.to).fileName()});
    // Without the journal entries no file is touched, and every move is reported as not parked.
    if (const fsafe::Result recorded = journal.record_swaps(entries); !recorded) {
        for (std::size_t i = 0; i < moves.size(); ++i)
            events.not_parked(i, QStringLiteral("không ghi được nhật ký đổi tên (%1)").arg(recorded.error));
        return;
    }
    std::vector<std::size_t> parked;
    QStringList parked_names;
    for (std::size_t i = 0; i < moves.size(); ++i) {
        if (const fsafe::Result moved = fsafe::move_no_replace(moves[i].from, moves[i].swap); !moved) {
            events.not_parked(i, moved.error);
            continue;
        }
        parked.push_back(i);
        parked_names << entries[i].swap;
    }
    if (parked.empty())
        return;
    // A failure is ignored: the recovery then judges by the names that are free.
    static_cast<void>(journal.begin_second_pass(parked_names));
    for (const std::size_t i : parked) {
        events.moving(i);
        const fsafe::Result moved = fsafe::move_no_replace(moves[i].swap, moves[i].to);
        if (moved) {
            events.moved(i);
            continue;
        }
        // Stays under the swap name (kept in the journal) when its own name is taken.
        static_cast<void>(fsafe::move_no_replace(moves[i].swap, moves[i].from));
        events.not_moved(i, moved.error);
    }
}
