#include "ui/booklet/split_worker.h"

#include <cmath>
#include <stdexcept>

namespace {

// Raised from the progress callback to end the engine's run.
struct SplitCancelled : std::runtime_error {
    SplitCancelled() : std::runtime_error(SPLIT_CANCELLED_TEXT.toStdString()) {}
};

}  // namespace

SplitWorker::SplitWorker(QString input_path, QString output_path, booklet::ProcessingOptions options, QObject *parent)
    : QThread(parent),
      input_path_(std::move(input_path)),
      output_path_(std::move(output_path)),
      options_(std::move(options))
{
}

void SplitWorker::run()
{
    const booklet::ProgressCallback progress = [this](const QString &message, double fraction) {
        if (is_cancelled() && !writing_)
            throw SplitCancelled();
        if (message == QLatin1String("Writing output PDF"))
            writing_ = true;
        emit progress_signal(static_cast<int>(std::floor(fraction * 100)), 100, message);
    };
    try {
        const booklet::ProcessingResult result = booklet::process_pdf(input_path_, output_path_, options_, true, progress);
        emit finished_signal(true, result.output_path);
    } catch (const std::exception &e) {
        emit finished_signal(false, is_cancelled() && !writing_ ? SPLIT_CANCELLED_TEXT : QString::fromUtf8(e.what()));
    } catch (...) {
        emit finished_signal(false, QStringLiteral("PDF processing failed: unknown error"));
    }
}
