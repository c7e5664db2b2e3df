#pragma once
// One run of the converter (a PDF from pictures, or pages into image files) on
// a worker thread. The job reports a step after every item; a cancel is taken
// at the next step, until the last item is done.

#include "pdf/convert/image_pdf_convert.h"
#include "ui/services/run_worker.h"

#include <QString>

#include <atomic>
#include <functional>

class ConvertWorker : public RunWorker {
    Q_OBJECT
public:
    using Job = std::function<void(const RunControl &control)>;

    explicit ConvertWorker(Job job, QObject *parent = nullptr);

    // Items the job reported done (read after finished_signal).
    int done() const { return done_; }

signals:
    // progress_signal: done of total items, after each item.
    // ok, or the failure's text (empty after a cancel).
    void finished_signal(bool ok, const QString &error);

protected:
    void run() override;

private:
    const Job job_;
    std::atomic<int> done_{0};
};
