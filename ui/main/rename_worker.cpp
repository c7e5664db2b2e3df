/*
 * Runs the engine's execute_rename over its own copy of the preview items on a worker thread, then
 * reports the success and error counts and the log lines through finished_signal.
 */
#include "ui/main/rename_worker.h"

#include "ui/services/exception_hook.h"

namespace {
constexpr std::chrono::milliseconds kPause(2);
}

RenameWorker::RenameWorker(RenamerEngine *renamer, std::vector<PreviewItem> items, QObject *parent)
    : RunWorker(parent, kPause), engine(renamer), preview_items(std::move(items))
{
    // Registers RenameOutcome by name so it can travel through queued signal connections.
    qRegisterMetaType<RenameOutcome>("RenameOutcome");
}

void RenameWorker::run()
{
    run_guarded([this] {
        const RenameOutcome outcome = engine->execute_rename(preview_items, control());
        emit finished_signal(outcome.success, outcome.errors, outcome.log);
    });
}
