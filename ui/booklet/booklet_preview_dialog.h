#pragma once
// The booklet tool (and, with its second preset, the A3 dossier tool): how
// every scan is cut, ordered, turned and laid out, a scan with its cut drawn
// beside a page of the engine's real output, the full save and the hand-off
// to the page picker.

#include "pdf/booklet/booklet_pdf_engine.h"
#include "mupdf/mupdf_core.h"
#include "ui/booklet/booklet_choices.h"

#include <QDialog>
#include <QImage>
#include <QPointer>
#include <QString>

#include <memory>
#include <optional>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QProgressDialog;
class QPushButton;
class QSplitter;
class ElidedLabel;
class ScaledPreviewLabel;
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
    bool keeps_first_intact() const { return keep_first_intact; }
    // Scans in the input; 0 until it was read.
    int scan_count() const { return scan_pages_count; }
    bool input_read() const { return pdf_info.has_value(); }

protected:
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    friend class BookletDialogProbe;   // tests

    QString input_pdf_path;
    QString default_output_path;
    int scan_pages_count = 0;
    std::optional<booklet::PdfInfo> pdf_info;
    int curr_scanned_idx = 0;
    int curr_preview_page = 0;
    booklet::SplitMode split_mode = booklet::SplitMode::Auto;
    bool keep_first_intact = true;
    booklet::HalfOrder half_order = booklet::HalfOrder::LeftFirst;
    booklet::OutputMode output_mode = booklet::OutputMode::PairedSpreads;
    bool auto_rotate_back = true;
    int rotation_degree = 0;
    QPointer<SplitWorker> worker;
    QPointer<QProgressDialog> progress_dialog;

    QLabel *lbl_title;
    ElidedLabel *lbl_file_info;
    QPushButton *btn_choose_file;
    QPushButton *btn_guide;
    QCheckBox *chk_keep_first;
    QComboBox *cmb_split_mode;
    QComboBox *cmb_half_order;
    QComboBox *cmb_output_mode;
    QCheckBox *chk_auto_rotate;
    QPushButton *btn_rotate_right;
    QPushButton *btn_rotate_left;
    QPushButton *btn_rotate_180;
    QPushButton *btn_rotate_reset;
    QLabel *lbl_rotation;
    QCheckBox *chk_auto_open;
    QSplitter *splitter;
    ScaledPreviewLabel *lbl_scan_preview;
    QPushButton *btn_prev_scan;
    QLabel *lbl_scan_info;
    QPushButton *btn_next_scan;
    QLabel *lbl_scan_detail;
    ScaledPreviewLabel *lbl_result_preview;
    QPushButton *btn_prev_result;
    QLabel *lbl_result_info;
    QPushButton *btn_next_result;
    QLabel *lbl_result_detail;
    QLineEdit *txt_output;
    QPushButton *btn_browse_output;
    QCheckBox *chk_overwrite;
    QPushButton *btn_execute;
    QPushButton *btn_execute_selected;
    QPushButton *btn_close;

    // Layout.
    void _build_ui(const QString &header_title);
    QWidget *_build_header(const QString &header_title);
    QWidget *_build_options();
    QWidget *_build_turn_row();
    QWidget *_build_previews();
    QWidget *_build_bottom_bar();
    void _connect_controls();

    // Input and output places.
    void _load_input();
    void _release_preview_document();
    void _refresh_file_info();
    void _choose_other_file();
    void _choose_output_place();
    void _on_overwrite_toggled(bool checked);
    void _show_guide_once();
    void _show_guide();

    // Previews.
    BookletControls _controls() const;
    void _on_option_changed();
    void _add_turn(int delta);
    void _reset_turn();
    void _move_scan(int step);
    void _move_result(int step);
    QImage _render_scan(int k, double dpi) const;
    // The previews, their navigation and the saves while the input cannot be read.
    void _show_load_failure();
    void _update_scan_preview();
    void _update_result_preview();
    // Runs the engine into the working file and opens the result.
    mu::Document _run_result_engine();
    void _zoom_scan();
    void _zoom_result();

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

    mu::Document preview_document_;
    std::unique_ptr<WorkingFile> preview_file_;
    // An overwrite run: the build file in the source's folder, and the source it replaces.
    std::unique_ptr<WorkingFile> overwrite_build_;
    QString overwrite_target_;
    // Why the input could not be read; empty once it was.
    QString load_error_;
    bool run_cancelled_ = false;
    bool guide_checked_ = false;
};
