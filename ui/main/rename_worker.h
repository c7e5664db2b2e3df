#pragma once
// The batch rename on its own thread, through the window's engine (whose undo
// history it fills).

#include "engine/renamer_logic.h"
#include "ui/services/run_worker.h"

#include <QMetaType>
#include <QStringList>

#include <vector>

Q_DECLARE_METATYPE(RenameOutcome)

class RenameWorker : public RunWorker {
    Q_OBJECT
public:
    RenameWorker(RenamerEngine *engine, std::vector<PreviewItem> preview_items, QObject *parent = nullptr);

    RenamerEngine *const engine;
    const std::vector<PreviewItem> preview_items;

signals:
    void finished_signal(int success, int error, const QStringList &logs);

protected:
    void run() override;
};
