// Rename batches (folder by folder, through swap names on collisions), the
// crash journal and the undo of the last batch.

#include "base/file_safety.h"
#include "base/native_names.h"
#include "engine/rename_journal.h"
#include "engine/renamer_logic.h"

#include <QDir>
#include <QFileInfo>
#include <QSet>

#include <cerrno>
#include <unistd.h>

namespace {

struct Record {
    const PreviewItem *item;
    QString folder;
    QString target;   // the folder joined with new_name: never outside the folder
};

struct FolderBatch {
    QString folder;
    std::vector<Record> records;
};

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

QString swap_path(const Record &r, int index)
{
    QString ext = r.item->ext;
    if (ext.isEmpty())
        ext = split_ext(QFileInfo(r.item->original_path).fileName()).second;
    return QDir(r.folder).filePath(QStringLiteral("__velmoran_swp_%1_%2%3").arg(index).arg(::getpid()).arg(ext));
}

class BatchRun {
public:
    BatchRun(int total, RenameJournal &journal, const RunControl &run) : total_(total), journal_(journal), run_(run) {}

    bool cancelled() const { return run_.cancelled(); }
    RenameOutcome &outcome() { return outcome_; }
    std::vector<std::pair<QString, QString>> &history() { return history_; }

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
                error(QStringLiteral("LỖI: Không tìm thấy file gốc '%1' tại %2")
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

    void swap(const FolderBatch &batch)
    {
        // The swap names are in the journal before the first file takes one.
        std::vector<std::pair<const Record *, QString>> planned;
        std::vector<SwapEntry> entries;
        for (size_t i = 0; i < batch.records.size(); ++i) {
            const Record &r = batch.records[i];
            const PreviewItem &it = *r.item;
            if (!fsafe::entry_exists(it.original_path)) {
                error(QStringLiteral("LỖI: Không tìm thấy file gốc '%1'").arg(it.original_name));
                continue;
            }
            if (refuse_bad_name(r))
                continue;
            const QString temp = swap_path(r, static_cast<int>(i));
            if (fsafe::entry_exists(temp)) {   // a leftover keeps its own journal entry
                swap_error(it, fsafe::error_text(EEXIST));
                continue;
            }
            planned.emplace_back(&r, temp);
            entries.push_back({batch.folder, QFileInfo(temp).fileName(), it.original_name, it.new_name});
        }
        if (planned.empty())
            return;
        if (const fsafe::Result recorded = journal_.record_swaps(entries); !recorded) {
            for (const auto &[r, temp] : planned)
                swap_error(*r->item, QStringLiteral("không ghi được nhật ký đổi tên (%1)").arg(recorded.error));
            return;
        }
        std::vector<std::pair<const Record *, QString>> parked;
        for (const auto &[r, temp] : planned) {
            const fsafe::Result moved = fsafe::move_no_replace(r->item->original_path, temp);
            if (moved)
                parked.emplace_back(r, temp);
            else
                swap_error(*r->item, moved.error);
        }
        if (parked.empty())
            return;
        QStringList parked_names;
        for (const auto &[r, temp] : parked)
            parked_names << QFileInfo(temp).fileName();
        // A failure is ignored: the recovery then judges by the names that are free.
        static_cast<void>(journal_.begin_second_pass(parked_names));
        for (const auto &[r, temp] : parked) {
            report(batch, *r);
            const PreviewItem &it = *r->item;
            const fsafe::Result moved = fsafe::move_no_replace(temp, r->target);
            if (moved) {
                success(batch, *r);
                continue;
            }
            error(QStringLiteral("LỖI đổi tên chính thức '%1': %2").arg(it.new_name, moved.error));
            // Stays under the swap name (kept in the journal) when the old name is taken.
            static_cast<void>(fsafe::move_no_replace(temp, it.original_path));
        }
    }

private:
    static QString folder_name(const FolderBatch &batch) { return native::shown(QFileInfo(batch.folder).fileName()); }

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
        error(QStringLiteral("LỖI: Không thể đổi tên '%1' -> '%2': %3")
                  .arg(r.item->original_name, r.item->new_name, reason));
    }
    void swap_error(const PreviewItem &it, const QString &reason)
    {
        error(QStringLiteral("LỖI tên tạm nội bộ '%1': %2").arg(it.original_name, reason));
    }
    void error(const QString &line)
    {
        outcome_.log << line;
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

RenameOutcome RenamerEngine::execute_rename(const std::vector<PreviewItem> &preview_items,
                                            const RunControl &run_control)
{
    std::vector<const PreviewItem *> ready;
    for (const PreviewItem &item : preview_items)
        if (item.status == PreviewStatus::READY)
            ready.push_back(&item);
    if (ready.empty())
        return RenameOutcome{0, 0, {QStringLiteral("Không có file nào cần đổi tên.")}};

    const std::vector<FolderBatch> batches = group_by_folder(ready);
    QStringList folders;
    for (const FolderBatch &b : batches)
        folders << b.folder;
    const int total = static_cast<int>(ready.size());
    RenameJournal journal(total, folders);
    if (const fsafe::Result written = journal.start(); !written)
        return RenameOutcome{0, total,
                             {QStringLiteral("LỖI: Không thể ghi nhật ký đổi tên '%1': %2. Chưa đổi tên file nào.")
                                  .arg(RenameJournal::path(), written.error)}};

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
        if (stopped)
            break;
    }
    if (stopped)
        run.outcome().log << QStringLiteral("⚠️ Tiến trình đổi tên đã được yêu cầu dừng lại an toàn.");

    journal.finish();
    last_history_ = std::move(run.history());
    return run.outcome();
}

RenameOutcome RenamerEngine::undo_last_rename()
{
    if (last_history_.empty())
        return RenameOutcome{0, 0, {QStringLiteral("Không có lịch sử để hoàn tác.")}};
    RenameOutcome outcome;
    for (auto it = last_history_.rbegin(); it != last_history_.rend(); ++it) {
        const QString old_name = QFileInfo(it->first).fileName();
        const QString new_name = QFileInfo(it->second).fileName();
        if (!fsafe::entry_exists(it->second)) {
            outcome.log << QStringLiteral("LỖI HOÀN TÁC: File '%1' không tồn tại.").arg(new_name);
            ++outcome.errors;
            continue;
        }
        const fsafe::Result moved = fsafe::move_no_replace(it->second, it->first);
        if (moved) {
            outcome.log << QStringLiteral("HOÀN TÁC THÀNH CÔNG: '%1' -> '%2'").arg(new_name, old_name);
            ++outcome.success;
        } else {
            outcome.log << QStringLiteral("LỖI HOÀN TÁC '%1': %2").arg(new_name, moved.error);
            ++outcome.errors;
        }
    }
    last_history_.clear();
    return outcome;
}
