// Rename batches: folder by folder, through swap names on collisions, under
// the crash journal.

#include "base/file_safety.h"
#include "base/native_names.h"
#include "engine/rename_journal.h"
#include "engine/rename_swap.h"
#include "engine/renamer_logic.h"

#include <QDir>
#include <QFileInfo>
#include <QSet>

#include <cerrno>

namespace {

// One ready item with its folder; item points into the list handed to execute_rename and is used
// only while that call runs.
struct Record {
    const PreviewItem *item;
    QString folder;
    QString target;   // the folder joined with new_name: never outside the folder
};

struct FolderBatch {
    QString folder;
    std::vector<Record> records;
};

// Groups the ready items by the absolute folder of their original path, keeping folders in the
// order of their first item and items in list order. E.g. items in A, B, A give two batches: A
// with the first and third, B with the second.
std::vector<FolderBatch> group_by_folder(const std::vector<const PreviewItem *> &ready)
{
    std::vector<FolderBatch> batches;
    QHash<QString, size_t> index;
    for (const PreviewItem *item : ready) {
        const QString folder = QFileInfo(item->original_path).absolutePath();
        auto it = index.find(folder);
        if (it == index.end()) {
            it = index.insert(folder, batches.size());
            batches.push_back({folder, {}});
        }
        batches[*it].records.push_back({item, folder, QDir(folder).filePath(item->new_name)});
    }
    return batches;
}

// True when a record's new path is the current path of another record in the batch, so a direct
// move could find its target held by a file that is about to move. E.g. a to b with b to c counts;
// a to a alone does not.
bool has_internal_conflict(const FolderBatch &batch)
{
    QSet<QString> olds;
    for (const Record &r : batch.records)
        olds.insert(r.item->original_path);
    for (const Record &r : batch.records)
        if (r.target != r.item->original_path && olds.contains(r.target))
            return true;
    return false;
}

QString swap_ext(const PreviewItem &it)
{
    // An empty preview ext falls back to the one split from the original file name.
    return it.ext.isEmpty() ? split_ext(QFileInfo(it.original_path).fileName()).second : it.ext;
}

// Runs the folder batches one after another, with one progress counter, one outcome and one
// history of (original path, new path) pairs shared by all of them.
class BatchRun {
public:
    BatchRun(int total, RenameJournal &journal, const RunControl &run) : total_(total), journal_(journal), run_(run) {}

    bool cancelled() const { return run_.cancelled(); }
    RenameOutcome &outcome() { return outcome_; }
    std::vector<std::pair<QString, QString>> &history() { return history_; }

    // Checks for a cancel before each record; stopped tells the caller to end the whole run. A
    // record whose target equals its own path passes the name check but counts as neither a
    // success nor an error.
    void direct(const FolderBatch &batch, bool &stopped)
    {
        for (const Record &r : batch.records) {
            if (cancelled()) {
                stopped = true;
                return;
            }
            report(batch, r);
            const PreviewItem &it = *r.item;
            if (!fsafe::entry_exists(it.original_path)) {
                error(it, QStringLiteral("LỖI: Không tìm thấy file gốc '%1' tại %2")
                              .arg(it.original_name, folder_name(batch)));
                continue;
            }
            if (refuse_bad_name(r) || it.original_path == r.target)
                continue;
            const fsafe::Result moved = fsafe::move_no_replace(it.original_path, r.target);
            if (moved)
                success(batch, r);
            else
                rename_error(r, moved.error);
        }
    }

    // Plans a swap move for each record that still exists, has a valid new name and a free swap
    // name, then hands the whole plan to move_through_swap_names. Neither step checks for a
    // cancel.
    void swap(const FolderBatch &batch)
    {
        std::vector<const Record *> planned;
        std::vector<SwapMove> moves;
        for (size_t i = 0; i < batch.records.size(); ++i) {
            const Record &r = batch.records[i];
            const PreviewItem &it = *r.item;
            if (!fsafe::entry_exists(it.original_path)) {
                error(it, QStringLiteral("LỖI: Không tìm thấy file gốc '%1'").arg(it.original_name));
                continue;
            }
            if (refuse_bad_name(r))
                continue;
            // The index is the record's position in the batch, not in the plan, so skipped records
            // leave gaps but no two records share an index.
            const QString temp = swap_path(r.folder, static_cast<int>(i), swap_ext(it));
            if (fsafe::entry_exists(temp)) {   // a leftover keeps its own journal entry
                swap_error(it, fsafe::error_text(EEXIST));
                continue;
            }
            planned.push_back(&r);
            moves.push_back({it.original_path, r.target, temp});
        }
        // planned and moves line up by index, so each event's index leads back to its record. Only
        // moving() advances the counter, so files that never reach their swap name add no progress
        // step.
        SwapEvents events(*this, batch, planned);
        move_through_swap_names(batch.folder, moves, journal_, events);
    }

private:
    // The swap way's events as the batch's lines, counts and progress.
    class SwapEvents : public SwapMoveEvents {
    public:
        SwapEvents(BatchRun &run, const FolderBatch &batch, const std::vector<const Record *> &records)
            : run_(run), batch_(batch), records_(records)
        {
        }
        void not_parked(size_t i, const QString &reason) override { run_.swap_error(*records_[i]->item, reason); }
        void moving(size_t i) override { run_.report(batch_, *records_[i]); }
        void moved(size_t i) override { run_.success(batch_, *records_[i]); }
        void not_moved(size_t i, const QString &reason) override
        {
            const PreviewItem &it = *records_[i]->item;
            run_.error(it, QStringLiteral("LỖI đổi tên chính thức '%1': %2").arg(it.new_name, reason));
        }

    private:
        BatchRun &run_;
        const FolderBatch &batch_;
        const std::vector<const Record *> &records_;
    };

    static QString folder_name(const FolderBatch &batch) { return native::shown(QFileInfo(batch.folder).fileName()); }

    // The counter runs across all folders and is shown against the total of ready items.
    void report(const FolderBatch &batch, const Record &r)
    {
        ++counter_;
        if (run_.reports_steps())
            run_.step(counter_, total_,
                      QStringLiteral("⏳ Đang đổi tên (%1/%2): [%3] %4")
                          .arg(counter_)
                          .arg(total_)
                          .arg(folder_name(batch), r.item->new_name));
    }
    void success(const FolderBatch &batch, const Record &r)
    {
        outcome_.log << QStringLiteral("THÀNH CÔNG: [%1] '%2' -> '%3'")
                            .arg(folder_name(batch), r.item->original_name, r.item->new_name);
        // The history also tells execute_rename, after a stop, which files already moved.
        history_.emplace_back(r.item->original_path, r.target);
        ++outcome_.success;
    }
    // A proposed name must stay a plain name inside its folder.
    bool refuse_bad_name(const Record &r)
    {
        if (is_safe_file_name(r.item->new_name))
            return false;
        rename_error(r, QStringLiteral("Tên file mới không hợp lệ"));
        return true;
    }
    void rename_error(const Record &r, const QString &reason)
    {
        error(*r.item, QStringLiteral("LỖI: Không thể đổi tên '%1' -> '%2': %3")
                           .arg(r.item->original_name, r.item->new_name, reason));
    }
    void swap_error(const PreviewItem &it, const QString &reason)
    {
        error(it, QStringLiteral("LỖI tên tạm nội bộ '%1': %2").arg(it.original_name, reason));
    }
    // Each failed file gets one log line, an entry in not_renamed under its original path, and one
    // error count.
    void error(const PreviewItem &it, const QString &line)
    {
        outcome_.log << line;
        outcome_.not_renamed.insert(it.original_path, line);
        ++outcome_.errors;
    }

    int total_;
    RenameJournal &journal_;
    int counter_ = 0;
    const RunControl &run_;
    RenameOutcome outcome_;
    std::vector<std::pair<QString, QString>> history_;
};

}  // namespace

// Renames only the READY items. The journal is started before any file moves, and it is finished
// and the history kept whether the run ends or stops.
RenameOutcome RenamerEngine::execute_rename(const std::vector<PreviewItem> &preview_items,
                                            const RunControl &run_control)
{
    std::vector<const PreviewItem *> ready;
    for (const PreviewItem &item : preview_items)
        if (item.status == PreviewStatus::READY)
            ready.push_back(&item);
    // Nothing to rename returns at once, before any journal is written.
    if (ready.empty())
        return RenameOutcome{0, 0, {QStringLiteral("Không có file nào cần đổi tên.")}, {}};

    const std::vector<FolderBatch> batches = group_by_folder(ready);
    QStringList folders;
    for (const FolderBatch &b : batches)
        folders << b.folder;
    const int total = static_cast<int>(ready.size());
    RenameJournal journal(total, folders);
    // If the journal cannot be started, no file is touched: every ready item is counted as an
    // error and listed with the same line.
    if (const fsafe::Result written = journal.start(); !written) {
        const QString line = QStringLiteral("LỖI: Không thể ghi nhật ký đổi tên '%1': %2. Chưa đổi tên file nào.")
                                 .arg(RenameJournal::path(), written.error);
        RenameOutcome none{0, total, {line}, {}};
        for (const PreviewItem *item : ready)
            none.not_renamed.insert(item->original_path, line);
        return none;
    }

    BatchRun run(total, journal, run_control);
    bool stopped = false;
    for (const FolderBatch &batch : batches) {
        if (run.cancelled()) {
            stopped = true;
            break;
        }
        if (has_internal_conflict(batch))
            run.swap(batch);
        else
            run.direct(batch, stopped);
        // Only direct() sets stopped, which ends the run before the next folder.
        if (stopped)
            break;
    }
    RenameOutcome &outcome = run.outcome();
    // On a stop, each ready item that neither moved nor failed gets the stop line, so every ready
    // item ends up in the history or in not_renamed.
    if (stopped) {
        const QString line = QStringLiteral("⚠️ Tiến trình đổi tên đã được yêu cầu dừng lại an toàn.");
        outcome.log << line;
        QSet<QString> moved;
        for (const auto &[from, to] : run.history())
            moved.insert(from);
        for (const PreviewItem *item : ready)
            if (!moved.contains(item->original_path) && !outcome.not_renamed.contains(item->original_path))
                outcome.not_renamed.insert(item->original_path, line);
    }

    journal.finish();
    // Replaces the history of the previous batch.
    last_history_ = std::move(run.history());
    return outcome;
}
