#pragma once
// The actions on the files of the rename tab's preview table: turning PDFs,
// moving files to the trash, opening a file or its folder, the first-page
// picture, the context menu and arrow keys, and the selection queries that the
// tool launchers hand their dialogs. Row r of the table is item r of the tab's
// preview list.

#include "engine/renamer_logic.h"

#include <QObject>

#include <vector>

class QTableWidget;

class FileTableActions : public QObject {
    Q_OBJECT
public:
    FileTableActions(QTableWidget *table, const std::vector<PreviewItem> &items, QObject *parent = nullptr);

    // The distinct rows of all selected cells, ascending; rows beyond the list are skipped.
    std::vector<int> selected_rows() const;

private:
    QTableWidget *table_;
    const std::vector<PreviewItem> &items_;
};
