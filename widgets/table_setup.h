#pragma once
// Read-only tables of whole rows: columns with their width rules, and their cells.

#include <QString>
#include <QStringList>

#include <vector>

class QFont;
class QHeaderView;
class QTableWidget;
class QTableWidgetItem;

// How a column takes its width: fitted to its content, the remaining width, or a
// user-resizable start width in pixels.
struct ColumnWidth {
    enum Mode { Fit, Stretch, Pixels } mode;
    int pixels = 0;
};

// A table without row header, selecting whole rows, not editable; named `name`.
QTableWidget *make_table(const QString &name, const QStringList &headers, const std::vector<ColumnWidth> &widths);

// Widens each user-resizable column to its header's text, once the table has its
// final font and style sheet (call it after the table is in its window).
void widen_to_headers(QTableWidget *table);

// Gives the table a header whose labels end in "…" where their column is too
// narrow, each whole in its tool tip; label_font and horizontal_padding are what
// the style sheet draws them with. Columns keep their width rules.
void elide_header_labels(QTableWidget *table, const QFont &label_font, int horizontal_padding);

// A tool tip that shows text as written: one that would pass for markup (a file
// named "<b>x") is escaped into rich text.
QString literal_tool_tip(const QString &text);

// Columns sized to their contents measure rows on every cell change; while one
// of these lives they keep their width, and they fit again, once, at its end.
class ContentSizingPaused {
public:
    explicit ContentSizingPaused(QHeaderView *header);
    ~ContentSizingPaused();
    ContentSizingPaused(const ContentSizingPaused &) = delete;
    ContentSizingPaused &operator=(const ContentSizingPaused &) = delete;

private:
    QHeaderView *header_;
    std::vector<int> paused_;
};

// A read-only cell; its tool tip shows as written.
QTableWidgetItem *text_item(const QString &text, bool centred = false, const QString &tool_tip = {});
// Sets a cell's text bold and, when colour is given, its text colour; returns the cell.
QTableWidgetItem *emphasise(QTableWidgetItem *item, bool bold, const QString &colour = {});
