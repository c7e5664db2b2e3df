/*
 * Runs one booklet split and turns how it ends into a single finished_signal. The signal carries
 * the written path on success, SPLIT_CANCELLED_TEXT on a RunCancelled, and the exception's text or
 * a fixed message on any other failure.
 */
#include "ui/booklet/split_worker.h"

SplitWorker::SplitWorker(QString input_path, QString output_path, booklet::ProcessingOptions options, QObject *parent)
    : RunWorker(parent),
      input_path_(std::move(input_path)),
      output_path_(std::move(output_path)),
      options_(std::move(options))
{
}

void SplitWorker::run()
{
    // Each way out of the try emits finished_signal exactly once, so a listener gets one report
    // per run.
    try {
        const booklet::ProcessingResult result =
            booklet::process_pdf(input_path_, output_path_, options_, true, control());
        emit finished_signal(true, result.output_path);
    } catch (const RunCancelled &) {
        emit finished_signal(false, SPLIT_CANCELLED_TEXT);
    } catch (const std::exception &e) {
        emit finished_signal(false, QString::fromUtf8(e.what()));
    } catch (...) {
        emit finished_signal(false, QStringLiteral("PDF processing failed: unknown error"));
    }
}
