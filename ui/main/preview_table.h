#pragma once
// The rename tab's preview table: its columns, one row per preview item, the
// selection kept across a refill, and the new-name corrections typed into it.

#include "engine/rename_records.h"

#include <QObject>
#include <QSet>
#include <QString>

#include <functional>
#include <vector>

class QTableWidget;
class QTableWidgetItem;

class PreviewTable : public QObject {
    Q_OBJECT
public:
    // Sets table up; row r shows items[r]. selection_restored runs after a
    // refill selected the same files again.
    PreviewTable(QTableWidget *table, std::vector<PreviewItem> &items, std::function<void()> selection_restored,
                 QObject *parent = nullptr);

    struct Counts {
        int total = 0;
        int matched = 0;   // ready or already named so
        int others = 0;
    };
    // Takes found as the items and fills the table with them.
    Counts refill(std::vector<PreviewItem> found);

private:
    void fill_row(int row, const PreviewItem &item);
    // The selected rows' files and the current cell, kept across a refill of the table.
    struct KeptSelection {
        QSet<QString> paths;
        QString current_path;
        int current_column = 0;
    };
    KeptSelection kept_selection() const;
    // Selects again the rows whose files were selected; the picture follows.
    void restore_selection(const KeptSelection &kept);
    void on_item_changed(QTableWidgetItem *cell);

    QTableWidget *table_;
    std::vector<PreviewItem> &items_;
    std::function<void()> selection_restored_;
};
