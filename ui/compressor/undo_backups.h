#pragma once
// The sources an in-place run replaced, with the backups that undo it, for as
// long as the size tool's window offers the undo.

#include "pdf/sizing/size_records.h"

#include <cstddef>
#include <functional>
#include <vector>

class UndoBackups {
public:
    void add(const UndoBackupItem &item) { items_.push_back(item); }
    bool empty() const { return items_.empty(); }
    std::size_t size() const { return items_.size(); }
    const std::vector<UndoBackupItem> &items() const { return items_; }

    // Puts every backup still there back over its source and forgets them all;
    // one that cannot be put back stays where it is, the only original. Calls
    // restored_row with each restored item's row; returns how many were.
    int restore_all(const std::function<void(int row)> &restored_row);
    // Forgets them; their files stay in the backup folder.
    void retire() { items_.clear(); }
    // Deletes their files and forgets them.
    void discard();

private:
    std::vector<UndoBackupItem> items_;
};
