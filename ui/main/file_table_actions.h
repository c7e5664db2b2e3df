#pragma once
// The actions on the files of the rename tab's preview table: turning PDFs,
// moving files to the trash, opening a file or its folder, the first-page
// picture, the context menu and arrow keys, and the selection queries that the
// tool launchers hand their dialogs. Row r of the table is item r of the tab's
// preview list.

#include "engine/renamer_logic.h"

#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>
#include <vector>

class QTableWidget;

class FileTableActions : public QObject {
    Q_OBJECT
public:
    // folder gives the folder field's text, where file dialogs start.
    FileTableActions(QTableWidget *table, const std::vector<PreviewItem> &items, std::function<QString()> folder,
                     QObject *parent = nullptr);

    // The distinct rows of all selected cells, ascending; rows beyond the list are skipped.
    std::vector<int> selected_rows() const;

    // The file of the first selected cell's row when it is an existing PDF, else "".
    QString get_selected_pdf_path() const;
    // The selected PDF; without one, a PDF chosen in a file dialog ("" when cancelled).
    QString get_selected_or_browse_pdf_path(const QString &dialog_title = QStringLiteral("Chọn file PDF"));

    // The selected rows' files the page manager takes (PDFs and pictures that
    // exist), in row order; without any, those chosen in a multi-file dialog.
    QStringList get_selected_or_browse_pdf_paths(const QString &dialog_title = QStringLiteral("Chọn (các) file PDF"));

private:
    // The folder field when it names a folder, else the home folder.
    QString dialog_start_folder() const;

    QTableWidget *table_;
    const std::vector<PreviewItem> &items_;
    std::function<QString()> folder_;
};
