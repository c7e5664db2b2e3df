#pragma once
// The two-way converter between images and PDF. The first tab turns a list of
// pictures (each turned and optionally cropped) into one new PDF, a picture a
// page; the second writes listed PDF pages as JPEG, PNG or WEBP files that
// never replace a file. Both tabs are a ConvertListTab; each run goes on a
// worker behind a progress dialog that cancels.

#include <QDialog>
#include <QPointer>
#include <QString>

#include <functional>

class ConvertListTab;
class ConvertWorker;
class QCheckBox;
class QComboBox;
class QTabWidget;
class QWidget;
class RunControl;
class UserActivityLogger;
class WorkerProgressDialog;

// The path the images tab writes for a name chosen in its save dialog.
QString pdf_save_path(const QString &chosen);

class ImageToPdfDialog : public QDialog {
    Q_OBJECT
public:
    explicit ImageToPdfDialog(UserActivityLogger *logger = nullptr, QWidget *parent = nullptr);
    ~ImageToPdfDialog() override;

    // Kept for the launcher; the dialog journals nothing.
    UserActivityLogger *logger() const { return logger_; }

    // Whether a run is under way.
    bool is_running() const;

    void reject() override;

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    // Images tab (image_to_pdf_images.cpp).
    ConvertListTab *build_images_tab();
    void add_images();
    void export_pdf();

    // Pages tab (image_to_pdf_pages.cpp).
    ConvertListTab *build_pages_tab();
    // Appends one entry per page of each PDF; an unreadable one costs only its own pages.
    void add_pdf_files(const QStringList &paths);
    void execute_pdf_to_images();

    // Runs job on the worker behind a progress dialog; done(ok, error, items done) follows on this thread.
    void run(const QString &title, int total, std::function<void(const RunControl &)> job,
             std::function<void(bool ok, const QString &error, int done)> done);
    void stop_run();
    // The toast after a successful run goes on the parent window, which outlives the dialog.
    QWidget *toast_host();

    UserActivityLogger *const logger_;
    QTabWidget *tabs_;
    ConvertListTab *images_ = nullptr;
    ConvertListTab *pages_ = nullptr;
    QComboBox *cmb_page_size_ = nullptr;
    QComboBox *cmb_quality_ = nullptr;
    QCheckBox *chk_open_pdf_ = nullptr;
    QComboBox *cmb_format_ = nullptr;
    QComboBox *cmb_dpi_ = nullptr;
    QCheckBox *chk_open_folder_ = nullptr;

    // The run in progress, if any, and its progress dialog.
    QPointer<ConvertWorker> worker_;
    QPointer<WorkerProgressDialog> progress_dialog_;
};
