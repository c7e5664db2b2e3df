#include "ui/main/rename_worker.h"

#include "ui/services/exception_hook.h"

namespace {
constexpr int kPauseMs = 2;
}

RenameWorker::RenameWorker(RenamerEngine *renamer, std::vector<PreviewItem> items, QObject *parent)
    : ProgressWorker(kPauseMs, parent), engine(renamer), preview_items(std::move(items))
{
    qRegisterMetaType<RenameOutcome>("RenameOutcome");
}

void RenameWorker::run()
{
    run_guarded([this] {
        const RenameOutcome outcome = engine->execute_rename(
            preview_items, [this](int current, int total, const QString &message) { report(current, total, message); },
            [this] { return is_cancelled(); });
        emit finished_signal(outcome.success, outcome.errors, outcome.log);
    });
}
