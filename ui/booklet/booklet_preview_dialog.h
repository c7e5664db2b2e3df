#pragma once
// The booklet tool (and, with its second preset, the A3 dossier tool): how
// every scan is cut, ordered, turned and laid out, a scan with its cut drawn
// beside a page of the engine's real output, the full save and the hand-off
// to the page picker.

#include "pdf/booklet/booklet_pdf_engine.h"

#include <QDialog>
#include <QString>

#include <optional>

class QCheckBox;
class QLineEdit;
class QPushButton;
class BookletHeader;
class BookletOptionsPane;
class BookletPreviews;
class BookletSaveRun;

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
    BookletSaveRun *save_run_;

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
    void _on_saved();
    void _set_running(bool running);
    // The saves work when no run is going (idle) and the input was read.
    void _enable_saves(bool idle);
    void _report_failure(const QString &detail);

    // Why the input could not be read; empty once it was.
    QString load_error_;
    bool guide_checked_ = false;
};
