/*
 * Gives the booklet GUI tests reach into the preview dialog and page picker through probe
 * functions that read members of the dialog's save run, previews and card grid, and supplies the
 * fixture's setup. SetUp points TEMP at a per-test folder before writing a four-scan input into a
 * separate folder, and TearDown restores or unsets TEMP. The expected_* helpers run the booklet
 * engine on the dialog's own current options into that TEMP folder and delete the output
 * afterwards. Tests therefore compare the dialog against what the engine writes, not against fixed
 * data.
 */
#include "support_gui/booklet_dialog_fixture.h"

#include "pdf/booklet/booklet_pdf_engine.h"
#include "support/booklet_fixtures.h"
#include "ui/booklet/booklet_preview_dialog.h"
#include "ui/booklet/booklet_previews.h"
#include "ui/booklet/booklet_save_run.h"
#include "ui/booklet/scanner_setup_guide_dialog.h"
#include "widgets/page_picture.h"
#include "widgets/toast_notification.h"

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QProgressDialog>

// Each probe reads or writes one member of the dialog, or of a part it holds, at the moment of the
// call.
bool BookletDialogProbe::running(const BookletPreviewDialog &dialog) { return dialog.save_run_->running(); }
QProgressDialog *BookletDialogProbe::progress(const BookletPreviewDialog &dialog) { return dialog.save_run_->progress_; }
int BookletDialogProbe::scan_index(const BookletPreviewDialog &dialog) { return dialog.previews_->scan_index_; }
int BookletDialogProbe::result_page(const BookletPreviewDialog &dialog) { return dialog.previews_->result_page_; }
void BookletDialogProbe::set_result_page(BookletPreviewDialog &dialog, int page) { dialog.previews_->result_page_ = page; }
QString BookletDialogProbe::default_output(const BookletPreviewDialog &dialog) { return dialog.default_output_path; }

const std::vector<PageCardGrid::PageCard> &PageSelectionProbe::page_widgets(const PageSelectionDialog &picker)
{
    return picker.cards_->cards_;
}
const CardSelection &PageSelectionProbe::selection(const PageSelectionDialog &picker) { return picker.cards_->selection_; }
CardNumbering &PageSelectionProbe::numbering(PageSelectionDialog &picker) { return picker.cards_->numbering_; }
PickerInput PageSelectionProbe::picker_input(const BookletPreviewDialog &dialog)
{
    return {dialog.input_path(), dialog.build_processing_options(), dialog.keeps_first_intact()};
}
int PageSelectionProbe::total_pages(const PageSelectionDialog &picker) { return picker.total_pages; }
QString PageSelectionProbe::processed_pdf_path(const PageSelectionDialog &picker) { return picker.processed_pdf_path; }
void PageSelectionProbe::update_visuals(PageSelectionDialog &picker) { picker.cards_->update_visuals(); }
void PageSelectionProbe::zoom_page(PageSelectionDialog &picker, int card) { picker._zoom_page(card); }

namespace guitest {

void BookletDialogTest::SetUp()
{
    // The old value is saved before TEMP is replaced so that TearDown can put it back.
    old_temp_ = qgetenv("TEMP");
    qputenv("TEMP", temp.path().toUtf8());
    // The guide is marked as shown before any dialog is created in the test.
    mark_scanner_guide_shown();
    make_input(4);
}

void BookletDialogTest::TearDown()
{
    // An empty saved value cannot be told apart from an unset one, so both cases end with TEMP
    // unset.
    if (old_temp_.isEmpty())
        qunsetenv("TEMP");
    else
        qputenv("TEMP", old_temp_);
}

void BookletDialogTest::make_input(int scans, bool top_bottom)
{
    input = dir.filePath("scan.pdf");
    testutil::write_file(input, testutil::make_scans_pdf(testutil::booklet_scans(scans, top_bottom)));
    input_bytes = testutil::read_file(input);
}

Labels BookletDialogTest::expected_labels(const BookletPreviewDialog &dlg,
                                         std::optional<booklet::OutputMode> output_mode)
{
    // Options are rebuilt from the dialog on each call, so the labels follow whatever the test has
    // changed; output_mode, when given, overrides only that one field.
    booklet::ProcessingOptions options = dlg.build_processing_options();
    if (output_mode)
        options.output_mode = *output_mode;
    const QString out = QDir(temp.path()).filePath("expected.pdf");
    // The engine writes to a fixed name inside TEMP, and the file is removed after reading, so it
    // does not show up in working_files().
    booklet::process_pdf(dlg.input_path(), out, options, true);
    const Labels labels = testutil::pdf_labels(out.toStdString());
    QFile::remove(out);
    return labels;
}

QImage BookletDialogTest::expected_result_picture(const BookletPreviewDialog &dlg, int p)
{
    const QString out = QDir(temp.path()).filePath("expected.pdf");
    booklet::process_pdf(dlg.input_path(), out, dlg.build_processing_options(), true);
    QImage picture;
    {
        // The document is opened in its own scope so that it is closed before the file is removed
        // below.
        const mu::Document doc = mu::Document::open(out.toStdString());
        picture = render_page_image(doc, p, 130);
    }
    QFile::remove(out);
    return picture;
}

QString BookletDialogTest::toast_text(QWidget *window)
{
    const QList<ToastNotification *> toasts =
        window->findChildren<ToastNotification *>(QString(), Qt::FindDirectChildrenOnly);
    if (toasts.isEmpty())
        return {};
    QStringList texts;
    // Every QLabel inside the toast is joined with newlines, not only one message label; the
    // newest toast is the last one in Qt's list of children.
    for (const QLabel *label : toasts.back()->findChildren<QLabel *>())
        texts << label->text();
    return texts.join('\n');
}

}  // namespace guitest
