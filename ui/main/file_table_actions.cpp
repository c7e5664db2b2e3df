#include "ui/main/file_table_actions.h"

#include <QTableWidget>

#include <set>

FileTableActions::FileTableActions(QTableWidget *table, const std::vector<PreviewItem> &items, QObject *parent)
    : QObject(parent), table_(table), items_(items)
{
}

std::vector<int> FileTableActions::selected_rows() const
{
    std::set<int> rows;
    for (const QModelIndex &index : table_->selectionModel()->selectedIndexes())
        if (index.row() < static_cast<int>(items_.size()))
            rows.insert(index.row());
    return {rows.begin(), rows.end()};
}
