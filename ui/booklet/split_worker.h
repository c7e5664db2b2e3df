#pragma once
// One booklet split on a worker thread: the engine writes the whole result,
// taking a cancel at each of its steps until it starts writing (its point of
// no return).

#include "pdf/booklet/booklet_pdf_engine.h"
#include "ui/services/run_worker.h"

#include <QString>

class SplitWorker : public RunWorker {
    Q_OBJECT
public:
    SplitWorker(QString input_path, QString output_path, booklet::ProcessingOptions options,
                QObject *parent = nullptr);

signals:
    // progress_signal: percent of 100 and the engine's step text.
    // The written path on success, the error text on failure.
    void finished_signal(bool ok, const QString &detail);

protected:
    void run() override;

private:
    const QString input_path_;
    const QString output_path_;
    const booklet::ProcessingOptions options_;
};

// The text a cancelled run reports.
inline const QString SPLIT_CANCELLED_TEXT = QStringLiteral("Cancelled by the user.");
