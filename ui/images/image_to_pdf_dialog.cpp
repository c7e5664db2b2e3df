// The converter's frame: its size, its two tabs and the runs on the worker.
// The tabs' own options and runs are in image_to_pdf_images.cpp and
// image_to_pdf_pages.cpp.

#include "ui/images/image_to_pdf_dialog.h"

#include "ui/images/convert_list_tab.h"
#include "ui/images/convert_worker.h"
#include "widgets/screen_sizing.h"
#include "widgets/widget_style.h"
#include "widgets/worker_progress_dialog.h"

#include <QCloseEvent>
#include <QTabWidget>
#include <QVBoxLayout>

ImageToPdfDialog::ImageToPdfDialog(UserActivityLogger *logger, QWidget *parent)
    : QDialog(parent), logger_(logger), tabs_(new QTabWidget)
{
    setWindowTitle(QStringLiteral("📷 CHUYỂN ĐỔI 2 CHIỀU PDF ↔ HÌNH ẢNH (300 DPI)"));
    setModal(true);
    size_to_primary_screen(this, 0.84, 0.86, QSize(1060, 620), QSize(1280, 820), QSize(1240, 720));
    set_minimum_within_screen(this, QSize(980, 540));

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(10, 10, 10, 10);
    layout->setSpacing(8);
    name_widget(tabs_, QStringLiteral("tabs"));
    images_ = build_images_tab();
    pages_ = build_pages_tab();
    tabs_->addTab(images_, QStringLiteral("🖼️ CHUYỂN ĐỔI ÁNH ➔ PDF"));
    tabs_->addTab(pages_, QStringLiteral("📑 TRÍCH XUẤT PDF ➔ ÁNH (300 DPI)"));
    layout->addWidget(tabs_);
}

// Destroying the dialog during a run cancels the worker and blocks until its thread ends.
ImageToPdfDialog::~ImageToPdfDialog() { stop_run(); }

// A run is under way from run() until its finished handler clears worker_.
bool ImageToPdfDialog::is_running() const { return !worker_.isNull(); }

// Runs one job at a time: the tabs stay disabled until done receives the result, the failure text
// and the count of items finished.
void ImageToPdfDialog::run(const QString &title, int total,
                           std::function<void(const RunControl &)> job,
                           std::function<void(bool ok, const QString &error, int done)> done)
{
    auto *w = new ConvertWorker(std::move(job), this);
    worker_ = w;
    auto *dialog = new WorkerProgressDialog(this, title, QStringLiteral("Đang chuẩn bị..."), total, 0);
    progress_dialog_ = dialog;
    tabs_->setEnabled(false);
    // Cancel on the progress dialog only asks the worker to stop; the job stops at its next step
    // and still ends through finished_signal.
    connect(dialog, &QProgressDialog::canceled, w, [w] { w->request_cancel(); });
    connect(w, &ConvertWorker::progress_signal, dialog, [dialog](int current, int all) {
        dialog->setValue(current);
        dialog->set_label(QStringLiteral("Đã xong %1 / %2").arg(current).arg(all));
    });
    connect(w, &ConvertWorker::finished_signal, this, [this, w, done = std::move(done)](bool ok, const QString &error) {
        w->wait();   // run() is past its last step
        // Read after wait(), once the worker thread can no longer update the count.
        const int items = w->done();
        w->deleteLater();
        worker_ = nullptr;
        if (progress_dialog_) {   // hidden, not closed: closing would cancel
            progress_dialog_->hide();
            progress_dialog_->deleteLater();
        }
        tabs_->setEnabled(true);
        done(ok, error, items);
    });
    w->start();
    dialog->show();
}

void ImageToPdfDialog::stop_run()
{
    if (!worker_)
        return;
    worker_->request_cancel();
    // Blocks until the job has stopped at a step or finished.
    worker_->wait();
}

void ImageToPdfDialog::reject()
{
    if (is_running()) {   // the run's own progress dialog is the way to stop it
        worker_->request_cancel();
        return;
    }
    QDialog::reject();
}

void ImageToPdfDialog::closeEvent(QCloseEvent *event)
{
    // Closing the window during a run is refused in the same way as reject: the run is asked to
    // stop and the window stays open.
    if (is_running()) {
        worker_->request_cancel();
        event->ignore();
        return;
    }
    QDialog::closeEvent(event);
}

// Toasts appear over the parent window when there is one, and over this dialog otherwise.
QWidget *ImageToPdfDialog::toast_host() { return parentWidget() ? parentWidget() : this; }
