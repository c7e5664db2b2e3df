#pragma once
// The booklet tools on a temporary HOME and TEMP, with scripted prompts and a
// labelled scan booklet made in the test.

#include "pdf/booklet/booklet_options.h"
#include "support_gui/gui_helpers.h"
#include "ui/booklet/page_card_grid.h"
#include "ui/booklet/page_selection_dialog.h"

#include <QByteArray>
#include <QImage>
#include <QString>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

class BookletPreviewDialog;
class QProgressDialog;

// What the tests read of the booklet window beyond its widgets.
class BookletDialogProbe {
public:
    // A full save is running (its worker not yet taken back).
    static bool running(const BookletPreviewDialog &dialog);
    static QProgressDialog *progress(const BookletPreviewDialog &dialog);
    static int scan_index(const BookletPreviewDialog &dialog);
    static int result_page(const BookletPreviewDialog &dialog);
    static void set_result_page(BookletPreviewDialog &dialog, int page);
    static QString default_output(const BookletPreviewDialog &dialog);
};

// What the tests read of the page picker beyond its named widgets.
class PageSelectionProbe {
public:
    static const std::vector<PageCardGrid::PageCard> &page_widgets(const PageSelectionDialog &picker);
    static const CardSelection &selection(const PageSelectionDialog &picker);
    static CardNumbering &numbering(PageSelectionDialog &picker);
    static int total_pages(const PageSelectionDialog &picker);
    // What the booklet dialog gives its picker.
    static PickerInput picker_input(const BookletPreviewDialog &dialog);
    static QString processed_pdf_path(const PageSelectionDialog &picker);
    static void update_visuals(PageSelectionDialog &picker);
    static void zoom_page(PageSelectionDialog &picker, int card);
};

namespace guitest {

using Labels = std::vector<std::vector<int>>;

class BookletDialogTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // Writes `scans` booklet scans (portrait, cut top/bottom, or landscape) as the input.
    void make_input(int scans, bool top_bottom = true);
    // What the engine writes for the dialog's current options, page by page.
    Labels expected_labels(const BookletPreviewDialog &dlg, std::optional<booklet::OutputMode> output_mode = {});
    // Page p of that output rendered as the result preview renders it.
    QImage expected_result_picture(const BookletPreviewDialog &dlg, int p);
    // Files left in the working folder (TEMP).
    QStringList working_files() const { return testutil::list_dir(temp.path()); }
    // The text of the newest toast shown on window itself (not on a window inside it), "" when none.
    static QString toast_text(QWidget *window);

    TempHome home;
    ScriptedPrompts prompts;
    QTemporaryDir dir;
    QTemporaryDir temp;
    QString input;
    QByteArray input_bytes;

private:
    QByteArray old_temp_;
};

}  // namespace guitest
