#pragma once
// The audit centre's results: the member table with its filters and the
// per-cell summary, over the results it holds.

#include "audit/member_audit.h"
#include "ui/main/audit_views.h"

#include <QFontMetrics>
#include <QHash>
#include <QList>
#include <QPointer>
#include <QTabWidget>

#include <deque>
#include <optional>
#include <utility>
#include <vector>

class AuditCellTable;
class BreakableTextDelegate;
class ButtonSizes;
class QComboBox;
class QLineEdit;
class QTimer;
class QPushButton;
class QTableWidget;

class AuditResultsPane : public QTabWidget {
    Q_OBJECT
public:
    explicit AuditResultsPane(QWidget *parent = nullptr);

    // Rules for the sheet of the window around the pane: the buttons in the tables' rows.
    static QString style_rules();

    const std::vector<AuditResult> &results() const { return results_; }
    // The result of a member folder, to be fixed in place (then redraw()); null when gone.
    AuditResult *result_for(const QString &folder_path);
    // New results of an audit: the cell list too is made again.
    void show_audit(std::vector<AuditResult> results);
    // Results of a fix, for the same folders.
    void show_fixed(std::vector<AuditResult> results);
    // Both tables drawn again from the results held.
    void redraw();
    // The row buttons fix folders: not while a worker holds the results.
    void set_rows_enabled(bool enabled);
    // The member table's header and first rows: the height of the rows, and
    // what the pane holds around the table's rows.
    int rows_height(int rows) const;
    int table_viewport_height() const;
    void show_expanded(bool expanded);
    // The member rows are filled and fitted to the present column widths, and no pass waits.
    bool rows_settled() const;
    // Once in its window, with the window's font.
    void fit_columns_to_headers();
    // Results for about rows members are on their way: their rows' button
    // cells are made now and then, ahead, while the window has time.
    void prepare_rows(int rows);

signals:
    void rendered();
    // The member rows have their heights again (after new rows or column widths).
    void rows_fitted();
    void quick_fix_requested(const QString &folder_path);
    void expand_requested();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QWidget *build_member_tab();
    // The cell, name and badge columns keep their widths while the findings
    // keep theirs; short of room the badges give way first, each down to its label.
    void balance_columns();
    // The column widths balanced where the table's width or a fitted column changed, then the rows fitted.
    void relayout();
    void populate_cell_list();
    // The cell table's rows get their buttons and heights once its tab is in view.
    void finish_cells_in_view();
    void render_results_table();
    // What fitting a row needs, measured once for all rows.
    struct RowFit {
        QFontMetrics plain;
        int margins;
        // The lines of the findings texts tried, which repeat from row to row.
        mutable QHash<std::pair<int, QString>, int> lines;
        int repeated_lines(int column, int width, const QString &text) const;
    };
    RowFit row_fit() const;
    QList<int> column_widths() const;
    // Row heights again after the columns changed: a slice of rows now, the rest on relayout_.
    void fit_member_rows();
    void fit_member_row(int row, const RowFit &fit);
    void fill_member_row(int row, const AuditResult &result);
    QWidget *member_actions(const AuditResult &result);
    // A row's button cell: its open and fix buttons, before they serve a member.
    QWidget *new_action_cell(QWidget *parent = nullptr) const;
    void make_spare_cells();
    void filter_by_cell(const QString &cell);

    std::vector<AuditResult> results_;
    std::vector<const AuditResult *> shown_rows_;   // the result of each row
    QList<int> fitted_widths_;   // the column widths the rows were last fitted to
    bool rendering_ = false;
    bool balance_pending_ = true;
    bool balancing_ = false;
    QTimer *relayout_ = nullptr;
    bool render_again_ = false;
    std::optional<bool> rows_enabled_later_;   // asked for while rows were being filled
    int next_fit_row_ = 0;   // the first row not yet fitted to fitted_widths_
    bool fit_ending_ = false;   // all rows are fitted: the table shows them on the next turn
    QLineEdit *txt_search_ = nullptr;
    QComboBox *cmb_chibo_ = nullptr;
    QComboBox *cmb_status_ = nullptr;
    QPushButton *btn_expand_ = nullptr;
    QTableWidget *table_results_ = nullptr;
    BreakableTextDelegate *cell_delegate_ = nullptr;
    ButtonSizes *button_sizes_ = nullptr;
    AuditCellTable *cells_ = nullptr;
    std::deque<QPointer<QWidget>> spare_cells_;   // made ahead, hidden in the table
    int spare_cells_wanted_ = 0;
    QTimer *spare_maker_ = nullptr;
};
