#pragma once
// One booklet split on a worker thread: the engine writes the whole result,
// polling a cancel flag at each of its progress steps until it starts writing.

#include "pdf/booklet/booklet_pdf_engine.h"

#include <QString>
#include <QThread>

#include <atomic>

class SplitWorker : public QThread {
    Q_OBJECT
public:
    SplitWorker(QString input_path, QString output_path, booklet::ProcessingOptions options,
                QObject *parent = nullptr);

    void request_cancel() { _is_cancelled = true; }
    bool is_cancelled() const { return _is_cancelled; }

signals:
    // percent of 100 and the engine's step text.
    void progress_signal(int percent, int total, const QString &message);
    // The written path on success, the error text on failure.
    void finished_signal(bool ok, const QString &detail);

protected:
    void run() override;

private:
    const QString input_path_;
    const QString output_path_;
    const booklet::ProcessingOptions options_;
    std::atomic<bool> _is_cancelled{false};
    bool writing_ = false;   // the engine has reported "Writing output PDF" (worker thread only)
};

// The text a cancelled run reports.
inline const QString SPLIT_CANCELLED_TEXT = QStringLiteral("Cancelled by the user.");
