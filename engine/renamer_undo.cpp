// The undo of the last batch: every file back under its old name, folder by
// folder, through swap names where old names are held by files of the batch
// itself, never over a file outside it.

#include "base/file_safety.h"
#include "base/name_text.h"
#include "engine/rename_journal.h"
#include "engine/rename_swap.h"
#include "engine/renamer_logic.h"

#include <QFileInfo>
#include <QHash>
#include <QSet>

#include <cerrno>
#include <optional>

namespace {

using History = std::vector<std::pair<QString, QString>>;

// One file to move back: from the name the batch gave it to the one it had.
struct Restore {
    QString from;
    QString to;
};

struct UndoFolder {
    QString folder;
    std::vector<Restore> restores;   // the batch's last move first
};

std::vector<UndoFolder> group_last_first(const History &history)
{
    std::vector<UndoFolder> folders;
    QHash<QString, size_t> index;
    for (auto it = history.rbegin(); it != history.rend(); ++it) {
        const QString folder = QFileInfo(it->second).absolutePath();
        auto found = index.find(folder);
        if (found == index.end()) {
            found = index.insert(folder, folders.size());
            folders.push_back({folder, {}});
        }
        folders[*found].restores.push_back({it->second, it->first});
    }
    return folders;
}

QString name_of(const QString &path) { return QFileInfo(path).fileName(); }

// A change of letter case only is left to the move, which knows its own file.
bool case_only(const Restore &r) { return r.from.compare(r.to, Qt::CaseInsensitive) == 0; }

// Some old name is the present name of another file of the folder's batch.
bool has_internal_conflict(const std::vector<const Restore *> &restores)
{
    QSet<QString> present;
    for (const Restore *r : restores)
        present.insert(r->from);
    for (const Restore *r : restores)
        if (!case_only(*r) && present.contains(r->to))
            return true;
    return false;
}

class UndoRun {
public:
    UndoRun(int total, QStringList folders) : total_(total), folders_(std::move(folders)) {}

    RenameOutcome &outcome() { return outcome_; }

    void undo(const UndoFolder &folder)
    {
        const std::vector<const Restore *> restores = restorable(folder);
        if (has_internal_conflict(restores))
            swap(folder, restores);
        else
            direct(restores);
    }

    void finish()
    {
        if (journal_)
            journal_->finish();
    }

private:
    // The folder's files that can go back: each old name free, or held by a file
    // that goes back too. A file whose old name stays held keeps its new name,
    // and with it a file whose old name that is.
    std::vector<const Restore *> restorable(const UndoFolder &folder)
    {
        std::vector<const Restore *> kept;
        for (const Restore &r : folder.restores) {
            if (fsafe::entry_exists(r.from))
                kept.push_back(&r);
            else
                error(QStringLiteral("LỖI HOÀN TÁC: File '%1' không tồn tại.").arg(name_of(r.from)));
        }
        for (bool changed = true; changed;) {
            changed = false;
            QSet<QString> leaving;
            for (const Restore *r : kept)
                leaving.insert(r->from);
            std::erase_if(kept, [&](const Restore *r) {
                if (case_only(*r) || leaving.contains(r->to) || !fsafe::entry_exists(r->to))
                    return false;
                failed(*r, fsafe::error_text(EEXIST));
                changed = true;
                return true;
            });
        }
        return kept;
    }

    void direct(const std::vector<const Restore *> &restores)
    {
        for (const Restore *r : restores) {
            const fsafe::Result moved = fsafe::move_no_replace(r->from, r->to);
            if (moved)
                restored(*r);
            else
                failed(*r, moved.error);
        }
    }

    void swap(const UndoFolder &folder, const std::vector<const Restore *> &restores)
    {
        if (const fsafe::Result started = journal(); !started) {
            for (const Restore *r : restores)
                failed(*r, QStringLiteral("không ghi được nhật ký đổi tên (%1)").arg(started.error));
            return;
        }
        std::vector<SwapMove> moves;
        int next = 0;
        for (const Restore *r : restores) {
            // A leftover under a swap name is passed over, never taken.
            const QString ext = split_ext(name_of(r->from)).second;
            QString temp;
            do
                temp = swap_path(folder.folder, next++, ext);
            while (fsafe::entry_exists(temp));
            moves.push_back({r->from, r->to, temp});
        }
        Events events(*this, restores);
        move_through_swap_names(folder.folder, moves, *journal_, events);
    }

    // The journal, written when the first folder needs swap names.
    fsafe::Result journal()
    {
        if (!journal_) {
            journal_.emplace(total_, folders_);
            started_ = journal_->start();
        }
        return started_;
    }

    class Events : public SwapMoveEvents {
    public:
        Events(UndoRun &run, const std::vector<const Restore *> &restores) : run_(run), restores_(restores) {}
        void not_parked(size_t i, const QString &reason) override { run_.failed(*restores_[i], reason); }
        void moved(size_t i) override { run_.restored(*restores_[i]); }
        void not_moved(size_t i, const QString &reason) override { run_.failed(*restores_[i], reason); }

    private:
        UndoRun &run_;
        const std::vector<const Restore *> &restores_;
    };

    void restored(const Restore &r)
    {
        outcome_.log << QStringLiteral("HOÀN TÁC THÀNH CÔNG: '%1' -> '%2'").arg(name_of(r.from), name_of(r.to));
        ++outcome_.success;
    }
    void failed(const Restore &r, const QString &reason)
    {
        error(QStringLiteral("LỖI HOÀN TÁC '%1': %2").arg(name_of(r.from), reason));
    }
    void error(const QString &line)
    {
        outcome_.log << line;
        ++outcome_.errors;
    }

    int total_;
    QStringList folders_;
    std::optional<RenameJournal> journal_;
    fsafe::Result started_;
    RenameOutcome outcome_;
};

}  // namespace

RenameOutcome RenamerEngine::undo_last_rename()
{
    if (last_history_.empty())
        return RenameOutcome{0, 0, {QStringLiteral("Không có lịch sử để hoàn tác.")}, {}};
    const std::vector<UndoFolder> folders = group_last_first(last_history_);
    QStringList paths;
    for (const UndoFolder &f : folders)
        paths << f.folder;
    UndoRun run(static_cast<int>(last_history_.size()), paths);
    for (const UndoFolder &f : folders)
        run.undo(f);
    run.finish();
    last_history_.clear();
    return run.outcome();
}
