/*
 * Runs the preview scan on a worker thread. The scan uses an engine built from a copy of the
 * caller's rules, and it keeps the resulting list for take_result only when the scan ends without
 * being cancelled.
 */
#include "ui/main/scan_worker.h"

#include "ui/services/exception_hook.h"

namespace {

constexpr std::chrono::milliseconds kPause(3);

// A null rule pointer becomes an empty map, so both branches give the worker's engine a map of its
// own.
RuleMapPtr copy_rules(const RenamerEngine &engine)
{
    return engine.rules() ? std::make_shared<RuleMap>(*engine.rules()) : std::make_shared<RuleMap>();
}

}  // namespace

ScanWorker::ScanWorker(const RenamerEngine &source, QString folder_path, QStringList exts, bool suffix, bool deep,
                       QObject *parent)
    : RunWorker(parent, kPause),
      engine(copy_rules(source)),
      folder(std::move(folder_path)),
      extensions(std::move(exts)),
      always_suffix(suffix),
      recursive(deep)
{
    qRegisterMetaType<PreviewItem>("PreviewItem");
    qRegisterMetaType<PreviewItemList>("PreviewItemList");
}

void ScanWorker::run()
{
    run_guarded([this] {
        try {
            result_ = engine.scan_directory(folder, extensions, always_suffix, recursive, control());
            // A cancelled scan, whether it returns normally or throws RunCancelled, leaves
            // has_result false and emits nothing.
            if (!is_cancelled()) {
                has_result_ = true;
                emit finished_signal(result_);
            }
        } catch (const RunCancelled &) {
        }
    });
}
