/*
 * Helpers shared by the converter's lists: reading a table's selection, rebuilding a table without
 * per-row selection signals, option lists, the turn cell's text, turned pictures, the crop dialog,
 * and conversions between Qt pictures and OpenCV 8-bit three-channel mats.
 */
#include "ui/images/convert_lists.h"

#include "ui/booklet/page_pictures.h"
#include "widgets/image_crop_dialog.h"
#include "widgets/table_setup.h"
#include "widgets/widget_style.h"

#include <QComboBox>
#include <QImage>
#include <QItemSelectionModel>
#include <QTableWidget>
#include <QTransform>

#include <set>

namespace convert_lists {

std::vector<int> selected_rows(const QTableWidget *table)
{
    // selectedIndexes gives one index per selected cell, so the set folds a row's cells into one
    // entry and sorts the rows.
    std::set<int> rows;
    for (const QModelIndex &index : table->selectionModel()->selectedIndexes())
        rows.insert(index.row());
    return {rows.begin(), rows.end()};
}

int first_selected_row(const QTableWidget *table)
{
    const std::vector<int> rows = selected_rows(table);
    return rows.empty() ? -1 : rows.front();
}

void select_row(QTableWidget *table, int row)
{
    const QSignalBlocker quiet(table);   // the caller refreshes the preview once
    if (row >= 0 && row < table->rowCount())
        table->selectRow(row);
}

void fill_table(QTableWidget *table, const std::vector<QStringList> &rows, const std::vector<int> &centred)
{
    const QSignalBlocker quiet(table);   // one selection change after the rebuild, not one per row
    // The old selection is cleared before the row count changes, and every cell is then set anew.
    table->clearSelection();
    table->setRowCount(static_cast<int>(rows.size()));
    for (int r = 0; r < static_cast<int>(rows.size()); ++r)
        for (int c = 0; c < static_cast<int>(rows[static_cast<std::size_t>(r)].size()); ++c) {
            const bool centre = std::find(centred.begin(), centred.end(), c) != centred.end();
            const QString &text = rows[static_cast<std::size_t>(r)][c];
            table->setItem(r, c, text_item(text, centre, c == 1 ? text : QString()));
        }
    if (!rows.empty())
        table->selectRow(0);
}

QComboBox *option_list(const QString &name, const std::vector<std::pair<QString, QVariant>> &options)
{
    auto *combo = new QComboBox;
    name_widget(combo, name);
    combo->setFont(ui_font());
    for (const auto &[text, value] : options)
        combo->addItem(text, value);
    return combo;
}

QString turn_text(int angle, bool cropped)
{
    return QStringLiteral("%1°").arg(angle) + (cropped ? QStringLiteral(" [✂️Cropped]") : QString());
}

QPixmap turned(const QPixmap &picture, int angle)
{
    // A multiple of 360, including 0, or a null picture is returned as it is, without resampling;
    // at 90°, a 400x300 picture becomes 300x400.
    if (angle % 360 == 0 || picture.isNull())
        return picture;
    return picture.transformed(QTransform().rotate(angle), Qt::SmoothTransformation);
}

std::optional<QPixmap> crop_picture(QWidget *parent, const QPixmap &picture, const QString &title)
{
    ImageCropDialog dialog(picture, title, parent);
    // An accepted dialog with an empty crop counts as cancelled.
    if (dialog.exec() != QDialog::Accepted || dialog.cropped_pixmap().isNull())
        return std::nullopt;
    return dialog.cropped_pixmap();
}

QImage image_from_mat(const cv::Mat &picture, bool rgb)
{
    // Only 8-bit three-channel mats are converted; any other mat gives a null QImage.
    if (picture.empty() || picture.type() != CV_8UC3)
        return {};
    // The QImage borrows the mat's buffer with its row stride, so copy() gives it its own data
    // before the mat can go away.
    return QImage(picture.data, picture.cols, picture.rows, static_cast<qsizetype>(picture.step),
                  rgb ? QImage::Format_RGB888 : QImage::Format_BGR888)
        .copy();
}

cv::Mat mat_from_pixmap(const QPixmap &picture, bool rgb)
{
    const QImage opaque = opaque_rgb32(picture.toImage()).convertToFormat(rgb ? QImage::Format_RGB888
                                                                               : QImage::Format_BGR888);
    if (opaque.isNull())
        return {};
    // The mat borrows opaque's buffer, which ends with this function, so clone() gives it its own
    // data.
    return cv::Mat(opaque.height(), opaque.width(), CV_8UC3, const_cast<uchar *>(opaque.constBits()),
                   static_cast<std::size_t>(opaque.bytesPerLine()))
        .clone();
}

}  // namespace convert_lists
