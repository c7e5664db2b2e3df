#include "support_gui/page_manager_fixture.h"

#include "support/pdf_builder.h"
#include "ui/booklet/smooth_drag_list_widget.h"

#include <QImage>
#include <QListWidgetItem>

#include <algorithm>

namespace guitest {

QString PageManagerTest::make_pdf(const QString &name, const std::vector<std::string> &labels, int rotate)
{
    const QString path = dir.filePath(name);
    testutil::write_file(path, make_text_pdf(labels, 200, 300, rotate));
    return path;
}

QString PageManagerTest::make_image(const QString &name, int w, int h, const QColor &colour)
{
    const QString path = dir.filePath(name);
    QImage image(w, h, QImage::Format_RGB32);
    image.fill(colour);
    EXPECT_TRUE(image.save(path)) << path.toStdString();
    return path;
}

std::unique_ptr<PdfPageManagerDialog> PageManagerTest::open(const QStringList &paths)
{
    auto dialog = std::make_unique<PdfPageManagerDialog>(paths);
    dialog->load_initial_files();
    return dialog;
}

QStringList PageManagerTest::items(const PdfPageManagerDialog &dialog)
{
    QStringList out;
    for (int i = 0; i < dialog.list_widget->count(); ++i) {
        const PageItemData r = record(dialog, i);
        out << (r.is_image ? r.source_name : QStringLiteral("%1:%2").arg(r.source_name).arg(r.page_index + 1));
    }
    return out;
}

QStringList PageManagerTest::labels(const PdfPageManagerDialog &dialog)
{
    QStringList out;
    for (int i = 0; i < dialog.list_widget->count(); ++i)
        out << dialog.list_widget->item(i)->text();
    return out;
}

std::vector<int> PageManagerTest::selected_rows(const PdfPageManagerDialog &dialog)
{
    std::vector<int> rows;
    for (QListWidgetItem *item : dialog.list_widget->selectedItems())
        rows.push_back(dialog.list_widget->row(item));
    std::sort(rows.begin(), rows.end());
    return rows;
}

void PageManagerTest::select_rows(PdfPageManagerDialog &dialog, const std::vector<int> &rows)
{
    dialog.list_widget->clearSelection();
    for (int row : rows)
        dialog.list_widget->item(row)->setSelected(true);
}

PageItemData PageManagerTest::record(const PdfPageManagerDialog &dialog, int row)
{
    return page_record(dialog.list_widget->item(row)).value_or(PageItemData{});
}

}  // namespace guitest
