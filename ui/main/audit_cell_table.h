#pragma once
// The audit centre's summary per cell: its members, the compliant, those that
// need work or a quick fix, its completion, and a button that lists its members.

#include "audit/member_audit.h"

#include <QObject>
#include <QString>
#include <QStringList>

#include <vector>

class ButtonSizes;
class QTableWidget;
class QWidget;
struct CellSummary;

class AuditCellTable : public QObject {
    Q_OBJECT
public:
    // The table is a child of parent.
    explicit AuditCellTable(QWidget *parent);

    QTableWidget *table() const { return table_; }
    // One row for each cell of results, without their buttons and heights
    // yet: a table on a tab not in view waits while the member table is filled.
    void show_cells(const std::vector<AuditResult> &results);
    // The buttons of the rows shown last, then their column and row sizes (once).
    void finish_rows();

signals:
    // The row's button: list that cell's members.
    void cell_chosen(const QString &cell);

private:
    void fill_row(int row, const CellSummary &cell);

    QTableWidget *table_;
    ButtonSizes *button_sizes_;
    QStringList cells_without_buttons_;   // the cells of the rows still to finish, in row order
};
