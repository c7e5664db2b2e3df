#pragma once
// The booklet tool (and, with its second preset, the A3 dossier tool): how
// every scan is cut, ordered, turned and laid out, a scan with its cut drawn
// beside a page of the engine's real output, the full save and the hand-off
// to the page picker.

#include "pdf/booklet/booklet_pdf_engine.h"

#include <QDialog>
#include <QPointer>
#include <QString>

#include <memory>
#include <optional>

class QCheckBox;
class QLineEdit;
class QProgressDialog;
class QPushButton;
class BookletHeader;
class BookletOptionsPane;
class BookletPreviews;
class SplitWorker;
class WorkingFile;

class BookletPreviewDialog : public QDialog {
    Q_OBJECT
public:
    explicit BookletPreviewDialog(const QString &input_pdf_path, QWidget *parent = nullptr,
                                  bool default_keep_first = true, const QString &window_title = {});
    ~BookletPreviewDialog() override;

    // The engine's options for the current controls.
    booklet::ProcessingOptions build_processing_options() const;

    void update_previews();
    // "🚀 LƯU TOÀN BỘ" and "📋 LƯU CHỈ ĐỊNH".
    void execute_split();
    void execute_split_selected();

    void done(int result) override;

    const QString &input_path() const { return input_pdf_path; }
    bool keeps_first_intact() const;
    // Scans in the input; 0 until it was read.
    int scan_count() const;
    bool input_read() const { return pdf_info.has_value(); }

protected:
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    friend class BookletDialogProbe;   // tests

    QString input_pdf_path;
    QString default_output_path;
    std::optional<booklet::PdfInfo> pdf_info;
    QPointer<SplitWorker> worker;
    QPointer<QProgressDialog> progress_dialog;

    BookletOptionsPane *options_;
    BookletPreviews *previews_;
    BookletHeader *header_;
    QLineEdit *txt_output;
    QPushButton *btn_browse_output;
    QCheckBox *chk_overwrite;
    QPushButton *btn_execute;
    QPushButton *btn_execute_selected;
    QPushButton *btn_close;

    // Layout.
    void _build_ui(const QString &header_title, bool keep_first);
    QWidget *_build_bottom_bar();
    void _connect_controls();

    // Input and output places.
    void _load_input();
    void _refresh_file_info();
    void _choose_other_file();
    void _choose_output_place();
    void _on_overwrite_toggled(bool checked);

    // The full save.
    void _start_worker(const QString &build_path);
    void _on_worker_progress(int current, int total, const QString &message);
    void _on_worker_finished(bool success, const QString &result_msg);
    void _on_worker_cancel();
    void _on_worker_thread_ended();
    void _set_running(bool running);
    // The saves work when no run is going (idle) and the input was read.
    void _enable_saves(bool idle);
    void _report_failure(const QString &detail);

    // An overwrite run: the build file in the source's folder, and the source it replaces.
    std::unique_ptr<WorkingFile> overwrite_build_;
    QString overwrite_target_;
    // Why the input could not be read; empty once it was.
    QString load_error_;
    bool run_cancelled_ = false;
    bool guide_checked_ = false;
};
