#pragma once
// The rename journal (pending_rename_journal.json in ~/.velmoran_activity):
// written before a batch renames anything, rewritten with a folder's swap names
// before that folder's first pass and once more before its second, so files a
// crash leaves under swap names can be given back their old names, or their
// new ones once the folder's second pass has begun. An undo that goes through
// swap names writes it the same way before its first such folder.

#include "base/file_safety.h"

#include <QString>
#include <QStringList>

#include <vector>

// One file parked under a swap name.
struct SwapEntry {
    QString folder;     // full path
    QString swap;       // the swap name in that folder
    QString old_name;
    QString new_name;
    // Its file had reached the swap name and the folder's second pass had
    // begun: a swap entry of the folder whose file is gone was moved on.
    bool second_pass = false;
};

class RenameJournal {
public:
    static QString path();

    RenameJournal(int total_files, QStringList folders);

    // Writes the journal; entries of an earlier journal whose swap files are
    // still there are kept.
    fsafe::Result start();
    // Rewrites it with these entries added, and without the entries of earlier
    // folders whose files have left their swap names.
    fsafe::Result record_swaps(const std::vector<SwapEntry> &entries);
    // Rewrites it as the second pass of the folder last recorded begins: of
    // its entries, those whose files reached their swap names (parked) stay,
    // marked, the others go.
    fsafe::Result begin_second_pass(const QStringList &parked);
    // Deletes it, unless files still lie under recorded swap names: then it
    // keeps just their entries.
    void finish();

private:
    fsafe::Result write() const;
    void drop_moved_on();   // the entries whose files are no longer under their swap names

    int total_files_;
    QStringList folders_;
    QString time_;
    std::vector<SwapEntry> swaps_;
    std::size_t last_recorded_ = 0;   // where the entries of the last record_swaps begin
};

// The swap entries of the journal on disk; none when it is missing or unreadable.
std::vector<SwapEntry> read_journal_swaps();
