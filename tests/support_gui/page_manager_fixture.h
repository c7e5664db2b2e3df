#pragma once
// Page manager tests: source files made in the test, the dialog loaded with
// them, and short readings of its list, toasts and modal dialogs.

#include "support_gui/gui_helpers.h"
#include "ui/booklet/page_item_data.h"
#include "ui/booklet/pdf_page_manager_dialog.h"

#include <QColor>
#include <QStringList>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

class QListWidgetItem;
class SmoothDragListWidget;

// What the tests read of the window beyond its widgets.
class PageManagerProbe {
public:
    // Deletions waiting for an undo.
    static std::size_t undo_steps(const PdfPageManagerDialog &dialog);
    // The enlarged view of the first selected page, as the zoom button opens it.
    static void zoom_selected(PdfPageManagerDialog &dialog);
    // The paths the window was opened on.
    static QStringList initial_paths(const PdfPageManagerDialog &dialog);
};

namespace guitest {

class PageManagerTest : public ::testing::Test {
protected:
    // A PDF with one page per label (the label drawn as text).
    QString make_pdf(const QString &name, const std::vector<std::string> &labels, int rotate = 0);
    // A w x h picture file (format from the name) filled with colour.
    QString make_image(const QString &name, int w, int h, const QColor &colour = Qt::darkCyan);
    // The dialog with these paths loaded as at opening.
    std::unique_ptr<PdfPageManagerDialog> open(const QStringList &paths);

    static SmoothDragListWidget *list(const PdfPageManagerDialog &dialog);
    // "name:page" of each item, page 1-based ("name" alone for image items).
    static QStringList items(const PdfPageManagerDialog &dialog);
    static QStringList labels(const PdfPageManagerDialog &dialog);
    static std::vector<int> selected_rows(const PdfPageManagerDialog &dialog);
    static void select_rows(PdfPageManagerDialog &dialog, const std::vector<int> &rows);
    static PageItemData record(const PdfPageManagerDialog &dialog, int row);

    TempHome home;
    ScriptedPrompts prompts;
    QTemporaryDir dir;
};

}  // namespace guitest
