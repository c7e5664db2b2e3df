/*
 * Supports the page manager tests: writes source PDFs and pictures into the fixture's folder,
 * opens the dialog on them, and reads or sets its list through the child named list_widget. The
 * probe functions read the undo count and initial paths, and call the zoom action, on private
 * members of the dialog.
 */
#include "support_gui/page_manager_fixture.h"

#include "support/pdf_builder.h"
#include "ui/booklet/page_list_editor.h"
#include "ui/booklet/smooth_drag_list_widget.h"

#include <QImage>
#include <QListWidgetItem>

#include <algorithm>

std::size_t PageManagerProbe::undo_steps(const PdfPageManagerDialog &dialog) { return dialog.pages_->undo_steps(); }
void PageManagerProbe::zoom_selected(PdfPageManagerDialog &dialog) { dialog.zoom_selected(); }
QStringList PageManagerProbe::initial_paths(const PdfPageManagerDialog &dialog) { return dialog.initial_pdf_path_; }

namespace guitest {

QString PageManagerTest::make_pdf(const QString &name, const std::vector<std::string> &labels, int rotate)
{
    const QString path = dir.filePath(name);
    // Every page gets the same size, and rotate is passed on unchanged to the builder.
    testutil::write_file(path, make_text_pdf(labels, 200, 300, rotate));
    return path;
}

QString PageManagerTest::make_image(const QString &name, int w, int h, const QColor &colour)
{
    const QString path = dir.filePath(name);
    QImage image(w, h, QImage::Format_RGB32);
    image.fill(colour);
    // A failed save fails the test, but the path is still returned.
    EXPECT_TRUE(image.save(path)) << path.toStdString();
    return path;
}

std::unique_ptr<PdfPageManagerDialog> PageManagerTest::open(const QStringList &paths)
{
    // The dialog is returned after load_initial_files has run on it and without being shown.
    auto dialog = std::make_unique<PdfPageManagerDialog>(paths);
    dialog->load_initial_files();
    return dialog;
}

SmoothDragListWidget *PageManagerTest::list(const PdfPageManagerDialog &dialog)
{
    // child() fails the test and returns null when no such list exists.
    return child<SmoothDragListWidget>(dialog, "list_widget");
}

QStringList PageManagerTest::items(const PdfPageManagerDialog &dialog)
{
    QStringList out;
    for (int i = 0; i < list(dialog)->count(); ++i) {
        const PageItemData r = record(dialog, i);
        // Image items give only their source name; PDF items add page_index plus one, so
        // page_index 0 of a.pdf reads "a.pdf:1".
        out << (r.is_image ? r.source_name : QStringLiteral("%1:%2").arg(r.source_name).arg(r.page_index + 1));
    }
    return out;
}

QStringList PageManagerTest::labels(const PdfPageManagerDialog &dialog)
{
    QStringList out;
    for (int i = 0; i < list(dialog)->count(); ++i)
        out << list(dialog)->item(i)->text();
    return out;
}

std::vector<int> PageManagerTest::selected_rows(const PdfPageManagerDialog &dialog)
{
    std::vector<int> rows;
    for (QListWidgetItem *item : list(dialog)->selectedItems())
        rows.push_back(list(dialog)->row(item));
    // Sorted so that the result does not depend on the order selectedItems gives.
    std::sort(rows.begin(), rows.end());
    return rows;
}

void PageManagerTest::select_rows(PdfPageManagerDialog &dialog, const std::vector<int> &rows)
{
    // The old selection is cleared first, so rows becomes the whole new selection.
    list(dialog)->clearSelection();
    for (int row : rows)
        list(dialog)->item(row)->setSelected(true);
}

PageItemData PageManagerTest::record(const PdfPageManagerDialog &dialog, int row)
{
    // A row without a page record yields a default-constructed PageItemData.
    return page_record(list(dialog)->item(row)).value_or(PageItemData{});
}

}  // namespace guitest
