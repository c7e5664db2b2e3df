#pragma once
// What the converter's two lists share: the selected rows of their tables, the
// moves, turns and removals of their entries, the table rebuild, the turned
// pictures and the crop.

#include <QPixmap>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <algorithm>
#include <optional>
#include <utility>
#include <vector>

#include <opencv2/core.hpp>

class QComboBox;
class QImage;
class QTableWidget;
class QWidget;

namespace convert_lists {

// The distinct selected rows of table, ascending.
std::vector<int> selected_rows(const QTableWidget *table);
// The lowest selected row, or -1.
int first_selected_row(const QTableWidget *table);
// Selects row alone, without the table's selection signal.
void select_row(QTableWidget *table, int row);

// One row of cells a line; the cells of centred columns are centred. The first
// row is selected afterwards when there is one (without the selection signal).
void fill_table(QTableWidget *table, const std::vector<QStringList> &rows, const std::vector<int> &centred);
// An option list of (text, value) items, named for tests and screen readers.
QComboBox *option_list(const QString &name, const std::vector<std::pair<QString, QVariant>> &options);

// "{angle}°", then " [✂️Cropped]" for a cropped entry.
QString turn_text(int angle, bool cropped);

// Swaps the entry at row with its neighbour row + step; the new row, or -1 when it cannot move.
template <class T>
int move_entry(std::vector<T> &items, int row, int step)
{
    const int to = row + step;
    if (row < 0 || to < 0 || to >= static_cast<int>(items.size()))
        return -1;
    std::swap(items[static_cast<std::size_t>(row)], items[static_cast<std::size_t>(to)]);
    return to;
}

// Adds angle (mod 360) to the entries at rows.
template <class T>
void turn_entries(std::vector<T> &items, const std::vector<int> &rows, int angle)
{
    for (const int row : rows)
        if (row >= 0 && row < static_cast<int>(items.size()))
            items[static_cast<std::size_t>(row)].angle = (items[static_cast<std::size_t>(row)].angle + angle) % 360;
}

// Removes the entries at rows (ascending), highest first.
template <class T>
void remove_entries(std::vector<T> &items, const std::vector<int> &rows)
{
    for (auto it = rows.rbegin(); it != rows.rend(); ++it)
        if (*it >= 0 && *it < static_cast<int>(items.size()))
            items.erase(items.begin() + *it);
}

// The edits both lists offer on their selection. Each ends with show(row): the
// list shown again with row selected (-1: the table's own first-row selection).
template <class T, class Show>
void move_selected(std::vector<T> &items, const QTableWidget *table, int step, Show show)
{
    const int to = move_entry(items, first_selected_row(table), step);
    if (to >= 0)
        show(to);
}

template <class T, class Show>
void turn_selected(std::vector<T> &items, const QTableWidget *table, int angle, Show show)
{
    const std::vector<int> rows = selected_rows(table);
    if (rows.empty())
        return;
    turn_entries(items, rows, angle);
    show(rows.front());
}

template <class T, class Show>
void remove_selected(std::vector<T> &items, const QTableWidget *table, Show show)
{
    remove_entries(items, selected_rows(table));
    show(-1);
}

// The picture turned clockwise by angle, smoothly.
QPixmap turned(const QPixmap &picture, int angle);

// The crop dialog on picture; the confirmed crop, or nothing when cancelled.
std::optional<QPixmap> crop_picture(QWidget *parent, const QPixmap &picture, const QString &title);

// An 8-bit engine picture (BGR, or RGB when rgb) shown as a Qt picture.
QImage image_from_mat(const cv::Mat &picture, bool rgb);
// A Qt picture as the engine takes it: 8-bit BGR (or RGB when rgb), transparent parts laid over white.
cv::Mat mat_from_pixmap(const QPixmap &picture, bool rgb);

}  // namespace convert_lists
