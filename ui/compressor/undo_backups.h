#pragma once
// The sources the in-place runs of one size-tool window replaced, with the
// backups that undo them, for as long as the window is open: every run adds
// to them, undo puts them all back, closing deletes them.

#include "pdf/sizing/size_records.h"

#include <QString>

#include <cstddef>
#include <functional>
#include <vector>

class UndoBackups {
public:
    // A source replaced again keeps its first backup, the one that holds its
    // original; the later one is deleted.
    void add(const UndoBackupItem &item);
    bool empty() const { return items_.empty(); }
    // How many sources are replaced.
    std::size_t size() const { return items_.size(); }
    const std::vector<UndoBackupItem> &items() const { return items_; }

    // Puts every backup still there back over its source and forgets them all;
    // one that cannot be put back stays where it is, the only original, to be
    // offered as stranded. Calls restored with each restored source's path.
    struct Undone {
        int restored = 0;
        int kept = 0;   // could not be put back
    };
    Undone restore_all(const std::function<void(const QString &original)> &restored);
    // Deletes their files and forgets them.
    void discard();

private:
    std::vector<UndoBackupItem> items_;
};
