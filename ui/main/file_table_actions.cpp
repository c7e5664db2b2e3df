#include "ui/main/file_table_actions.h"

#include "ui/services/prompts.h"

#include <QDir>
#include <QFileInfo>
#include <QTableWidget>

#include <set>

namespace {

// The files the page manager takes: PDFs and pictures.
bool page_manager_takes(const QString &path)
{
    static const QStringList endings = {".pdf", ".png", ".jpg", ".jpeg", ".bmp", ".webp", ".tiff", ".tif"};
    for (const QString &ending : endings)
        if (path.endsWith(ending, Qt::CaseInsensitive))
            return true;
    return false;
}

}  // namespace

FileTableActions::FileTableActions(QTableWidget *table, const std::vector<PreviewItem> &items,
                                   std::function<QString()> folder, QObject *parent)
    : QObject(parent), table_(table), items_(items), folder_(std::move(folder))
{
}

QString FileTableActions::dialog_start_folder() const
{
    const QString folder = folder_ ? folder_() : QString();
    return !folder.isEmpty() && QFileInfo(folder).isDir() ? folder : QDir::homePath();
}

QString FileTableActions::get_selected_pdf_path() const
{
    const QModelIndexList cells = table_->selectionModel()->selectedIndexes();
    if (cells.isEmpty())
        return {};
    const int row = cells.first().row();
    if (row < 0 || row >= static_cast<int>(items_.size()))
        return {};
    const QString &path = items_[static_cast<std::size_t>(row)].original_path;
    return QFileInfo(path).isFile() && path.endsWith(QStringLiteral(".pdf"), Qt::CaseInsensitive) ? path : QString();
}

QString FileTableActions::get_selected_or_browse_pdf_path(const QString &dialog_title)
{
    const QString selected = get_selected_pdf_path();
    if (!selected.isEmpty())
        return selected;
    const QString chosen = prompts::open_file(table_->window(), dialog_title, dialog_start_folder(),
                                              QStringLiteral("File PDF (*.pdf)"));
    return !chosen.isEmpty() && QFileInfo(chosen).isFile() ? chosen : QString();
}

QStringList FileTableActions::get_selected_or_browse_pdf_paths(const QString &dialog_title)
{
    QStringList paths;
    for (int row : selected_rows()) {
        const QString &path = items_[static_cast<std::size_t>(row)].original_path;
        if (QFileInfo(path).isFile() && page_manager_takes(path))
            paths << path;
    }
    if (!paths.isEmpty())
        return paths;
    const QStringList chosen = prompts::open_files(
        table_->window(), dialog_title, dialog_start_folder(),
        QStringLiteral("Tất cả tệp hỗ trợ (*.pdf *.png *.jpg *.jpeg *.bmp *.webp *.tiff *.tif);;File PDF (*.pdf);;"
                       "Hình ảnh (*.png *.jpg *.jpeg *.bmp *.webp *.tiff *.tif);;Tất cả tệp (*.*)"));
    for (const QString &path : chosen)
        if (QFileInfo(path).isFile())
            paths << path;
    return paths;
}

std::vector<int> FileTableActions::selected_rows() const
{
    std::set<int> rows;
    for (const QModelIndex &index : table_->selectionModel()->selectedIndexes())
        if (index.row() < static_cast<int>(items_.size()))
            rows.insert(index.row());
    return {rows.begin(), rows.end()};
}
