#pragma once
// One run of the converter (a PDF from pictures, or pages into image files) on
// a worker thread. The job reports after every item; a cancel is taken at the
// next report, which ends the job by raising.

#include "pdf/convert/image_pdf_convert.h"

#include <QString>
#include <QThread>

#include <atomic>
#include <functional>

class ConvertWorker : public QThread {
    Q_OBJECT
public:
    using Job = std::function<void(const imgconv::Progress &progress)>;

    explicit ConvertWorker(Job job, QObject *parent = nullptr);

    void request_cancel() { _is_cancelled = true; }
    bool is_cancelled() const { return _is_cancelled; }
    // Items the job reported done (read after finished_signal).
    int done() const { return done_; }

signals:
    // done of total items, after each item.
    void progress_signal(int done, int total);
    // ok, or the failure's text (empty after a cancel).
    void finished_signal(bool ok, const QString &error);

protected:
    void run() override;

private:
    const Job job_;
    std::atomic<bool> _is_cancelled{false};
    std::atomic<int> done_{0};
};
