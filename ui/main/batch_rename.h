#pragma once
// The rename tab's batch: the ready files through the confirmation dialog to the
// rename worker, its progress and cancel, the result and its journal record; and
// the undo of the last batch.

#include "engine/renamer_logic.h"
#include "ui/main/shell_stores.h"

#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>
#include <vector>

class RenameWorker;
class WorkProgress;
class QWidget;

class BatchRename : public QObject {
    Q_OBJECT
public:
    // folder gives the folder field's text at the moment a batch ends.
    BatchRename(const ShellStores &stores, WorkProgress &progress, QWidget *dialog_parent,
                std::function<QString()> folder);

    // Renames the READY items of preview_items (in table order) after the confirmation dialog.
    void execute_rename(const std::vector<PreviewItem> &preview_items);
    // Asks, then reverses the engine's last batch.
    void undo_rename();
    bool is_running() const { return rename_worker != nullptr; }

signals:
    void running_changed(bool running);
    // A batch ended or an undo ran: the folder is to be scanned again.
    void files_changed();

private:
    void start_rename_worker(const std::vector<PreviewItem> &items);
    void on_rename_progress(int current, int total, const QString &message);
    void on_rename_finished(int success, int error, const QStringList &logs);
    void on_rename_thread_ended(RenameWorker *worker);
    void _cancel_rename_worker();

    ShellStores stores_;
    WorkProgress &progress_;
    QWidget *dialog_parent_;
    std::function<QString()> folder_;
    RenameWorker *rename_worker = nullptr;
};
