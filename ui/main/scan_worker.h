#pragma once
// The rename preview scan on its own thread.

#include "engine/renamer_logic.h"
#include "ui/services/run_worker.h"

#include <QMetaType>
#include <QStringList>

#include <vector>

using PreviewItemList = std::vector<PreviewItem>;
Q_DECLARE_METATYPE(PreviewItem)
Q_DECLARE_METATYPE(PreviewItemList)

class ScanWorker : public RunWorker {
    Q_OBJECT
public:
    // Scans with its own engine holding a copy of engine's rules, so later rule
    // edits never reach a running scan.
    ScanWorker(const RenamerEngine &engine, QString folder, QStringList extensions, bool always_suffix,
               bool recursive, QObject *parent = nullptr);

    const RenamerEngine engine;
    const QString folder;
    const QStringList extensions;
    const bool always_suffix;
    const bool recursive;

    // After the thread has ended: whether the scan ran to its end, and its
    // list, handed over without a copy (a list of many files is large).
    bool has_result() const { return has_result_; }
    PreviewItemList take_result() { return std::move(result_); }

signals:
    void finished_signal(const PreviewItemList &items);

protected:
    void run() override;

private:
    PreviewItemList result_;
    bool has_result_ = false;
};
