#pragma once
// The page picker: every page of the processed booklet as a card; the user
// selects cards (mouse, Ctrl, Shift, arrow keys), may number them from a chosen
// card, enlarges one, and saves the selection to a new PDF, facing halves
// joined again into spreads.

#include "mupdf/mupdf_core.h"
#include "pdf/booklet/booklet_pdf_engine.h"

#include <QDialog>
#include <QString>

class PageCardGrid;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

// What the picker processes: the booklet's input with the booklet dialog's
// options, and whether its first scan is the cover. No input: the processed
// file is shown as it is.
struct PickerInput {
    QString input_path;
    booklet::ProcessingOptions options;
    bool cover_first = true;
};

class PageSelectionDialog : public QDialog {
    Q_OBJECT
public:
    // Runs the engine into processed_pdf_path; when it refuses, a box on parent
    // says why and the picker does not open (exec() returns Rejected at once).
    PageSelectionDialog(const QString &processed_pdf_path, const QString &default_output_path, PickerInput input,
                        QWidget *parent = nullptr);
    ~PageSelectionDialog() override;

    int exec() override;
    void done(int result) override;

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    friend class PageSelectionProbe;   // tests

    booklet::OutputMode view() const;
    // Processes and shows the pages of the current view; a refusal is told in a box on teller.
    bool _reload_pages(QWidget *teller);
    void _load_pages();
    void _export_selected();
    void _zoom_page(int i);

    const QString processed_pdf_path;
    const QString default_output_path;
    const PickerInput input_;
    int total_pages = 0;
    bool opened_ = false;   // the pages were processed: the picker can open

    QLabel *lbl_header;
    QComboBox *cmb_view;
    QPushButton *btn_select_all;
    QPushButton *btn_select_none;
    QPushButton *btn_reset_numbering;
    QLabel *lbl_count;
    PageCardGrid *cards_;
    QLineEdit *txt_output;
    QPushButton *btn_browse_output;
    QPushButton *btn_export;
    QPushButton *btn_close;

    void _build_ui();
    QWidget *_build_toolbar();
    QWidget *_build_bottom_bar();
    void _choose_output_place();
    // The document closed and the keys given back.
    void _release();

    mu::Document document_;
};
