#pragma once
// The booklet dialog's full save on a worker thread: its progress window and
// cancel, and for a save over the source, the build file that then replaces it.

#include "pdf/booklet/booklet_pdf_engine.h"

#include <QObject>
#include <QPointer>
#include <QString>

#include <memory>

class QProgressDialog;
class QWidget;
class SplitWorker;
class WorkingFile;

class BookletSaveRun : public QObject {
    Q_OBJECT
public:
    // The progress window shows on window.
    explicit BookletSaveRun(QWidget *window);
    // The thread ends before the run goes; a cancelled engine stops at its next step.
    ~BookletSaveRun() override;

    // Its worker is not yet taken back.
    bool running() const { return !worker_.isNull(); }
    // Writes input's result to build_path; over_source (the build file beside
    // the source) replaces input once written.
    void start(const QString &input_path, const QString &build_path, const booklet::ProcessingOptions &options,
               std::unique_ptr<WorkingFile> over_source);

signals:
    void succeeded();
    // Not after a cancel, which has already given the dialog back.
    void failed(const QString &detail);
    void cancelled();
    // The worker's thread ended: a new run may start.
    void ended();

private:
    friend class BookletDialogProbe;   // tests

    void on_progress(int current, int total, const QString &message);
    void on_finished(bool success, const QString &detail);
    void on_cancel();
    void on_thread_ended();

    QWidget *window_;
    QPointer<SplitWorker> worker_;
    QPointer<QProgressDialog> progress_;
    std::unique_ptr<WorkingFile> over_source_;
    QString source_;
    bool cancelled_ = false;
};
