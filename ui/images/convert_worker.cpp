#include "ui/images/convert_worker.h"

#include <stdexcept>
#include <utility>

namespace {

// Raised from the progress report to end the job.
struct ConvertCancelled : std::runtime_error {
    ConvertCancelled() : std::runtime_error("cancelled") {}
};

}  // namespace

ConvertWorker::ConvertWorker(Job job, QObject *parent) : QThread(parent), job_(std::move(job)) {}

void ConvertWorker::run()
{
    const imgconv::Progress progress = [this](int done, int total) {
        done_ = done;
        if (is_cancelled() && done < total)   // past the last item, the run is as good as done
            throw ConvertCancelled();
        emit progress_signal(done, total);
    };
    try {
        job_(progress);
        emit finished_signal(true, {});
    } catch (const ConvertCancelled &) {
        emit finished_signal(false, {});
    } catch (const std::exception &e) {
        emit finished_signal(false, EngineError::text_of(e));
    } catch (...) {
        emit finished_signal(false, QStringLiteral("lỗi không xác định"));
    }
}
