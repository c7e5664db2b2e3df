/*
 * Lists the size tool's undo backups that find_stranded_backups reports in one folder, and lets
 * the user put selected ones back over their files or delete them. refresh reloads the backups
 * vector, rewrites the summary label, refills the table through fill_table and hides the whole
 * panel when there are none. Row i always shows backups[i], and the restore and delete actions
 * rely on that. Both actions go through confirmed_rows, which reads the selection and asks a
 * Yes/No question, and both end with refresh so the table matches the folder again.
 * fit_table_height sizes the table to at most four rows and runs again on show.
 */
#include "ui/services/stranded_backups_panel.h"

#include "base/native_names.h"
#include "engine/temp_name_detection.h"
#include "ui/services/prompts.h"
#include "widgets/table_setup.h"
#include "widgets/widget_style.h"

#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <set>

namespace {

// The order must match the header labels and widths given to make_table in the constructor.
enum Column { COL_STT, COL_FILE, COL_FOLDER, COL_SIZE, COLUMN_COUNT };

const QString kPanelQss = QStringLiteral(
    "QFrame#backups_panel { background-color: #FFFBEB; border: 1px solid #F59E0B; border-radius: 6px; }"
    " QFrame#backups_panel QLabel { border: none; background: transparent; }");

// A backup whose original path is empty gets a placeholder meaning "original file unknown" instead
// of a file name.
QString original_name(const StrandedBackup &b)
{
    return b.original.isEmpty() ? QStringLiteral("(không rõ file gốc)") : native::shown(QFileInfo(b.original).fileName());
}

QString original_folder(const StrandedBackup &b)
{
    // Without an original, the folder column shows the backup's own path instead.
    return b.original.isEmpty() ? native::shown(b.backup) : native::shown(QFileInfo(b.original).absolutePath());
}

}  // namespace

StrandedBackupsPanel::StrandedBackupsPanel(const QString &folder, QWidget *parent) : QFrame(parent), folder_(folder)
{
    setObjectName("backups_panel");
    setStyleSheet(kPanelQss);
    auto *box = new QVBoxLayout(this);
    box->setContentsMargins(10, 8, 10, 8);
    box->setSpacing(6);

    lbl_backups = new QLabel();
    lbl_backups->setObjectName("lbl_backups");
    lbl_backups->setWordWrap(true);
    lbl_backups->setStyleSheet(font_css(9, true) + QStringLiteral(" color: #92400E;"));
    auto *hint = new QLabel(QStringLiteral(
        "Công cụ Giảm dung lượng PDF đã bị dừng đột ngột khi đang nén lưu đè, nên các file gốc dưới đây chưa được "
        "hoàn tác. \"↩ Khôi Phục Về Chỗ Cũ\" đặt file gốc thay cho bản đã nén; \"🗑 Xóa Bản Lưu\" bỏ bản lưu khi không "
        "cần nữa."));
    hint->setWordWrap(true);
    hint->setStyleSheet(font_css(8.5, false) + QStringLiteral(" color: #78350F;"));
    box->addWidget(lbl_backups);
    box->addWidget(hint);

    // Four headers and four width rules, in Column order: fixed STT and file columns, a stretching
    // folder column, and a size column fitted to its contents.
    table_backups = make_table(QStringLiteral("table_backups"),
                               {QStringLiteral("STT"), QStringLiteral("File Gốc"), QStringLiteral("Thư Mục Của File"),
                                QStringLiteral("Dung Lượng · Lúc Lưu")},
                               {{ColumnWidth::Pixels, 45}, {ColumnWidth::Pixels, 300}, {ColumnWidth::Stretch},
                                {ColumnWidth::Fit}});
    table_backups->setAccessibleName(QStringLiteral("Bản gốc lưu trước khi nén, chưa được hoàn tác"));
    table_backups->setSelectionMode(QAbstractItemView::ExtendedSelection);
    table_backups->setAlternatingRowColors(true);
    table_backups->setWordWrap(false);
    table_backups->setTextElideMode(Qt::ElideLeft);   // a folder's own name is at its end
    box->addWidget(table_backups);

    auto *buttons = new QHBoxLayout();
    buttons->setSpacing(10);
    btn_restore_backup = make_named_button(QStringLiteral("btn_restore_backup"), QStringLiteral("↩ Khôi Phục Về Chỗ Cũ"),
                                           palette::EMERALD, 9, ButtonShape{6, 14, 5},
                                           QStringLiteral("Đặt file gốc của các dòng đã chọn về lại chỗ cũ"));
    btn_delete_backup = make_named_button(QStringLiteral("btn_delete_backup"), QStringLiteral("🗑 Xóa Bản Lưu"),
                                          palette::DEEP_RED, 9, ButtonShape{6, 14, 5},
                                          QStringLiteral("Xóa hẳn bản lưu file gốc của các dòng đã chọn"));
    buttons->addStretch();
    buttons->addWidget(btn_restore_backup);
    buttons->addWidget(btn_delete_backup);
    box->addLayout(buttons);

    connect(btn_restore_backup, &QPushButton::clicked, this, &StrandedBackupsPanel::restore_selected);
    connect(btn_delete_backup, &QPushButton::clicked, this, &StrandedBackupsPanel::delete_selected);
    // Restore and delete are enabled only while at least one valid row is selected.
    connect(table_backups, &QTableWidget::itemSelectionChanged, this, [this] {
        const bool any = !selected_rows().empty();
        btn_restore_backup->setEnabled(any);
        btn_delete_backup->setEnabled(any);
    });
    // Running refresh here means the panel starts hidden when the folder holds no stranded
    // backups.
    refresh();
}

void StrandedBackupsPanel::refresh()
{
    // This replaces the whole vector, so any earlier selection index may be stale until fill_table
    // resets the rows and the selection.
    backups = find_stranded_backups(folder_);
    // The total is kept in 64 bits so that many large files cannot overflow it.
    std::int64_t total = 0;
    for (const StrandedBackup &b : backups)
        total += b.size_bytes;
    lbl_backups->setText(QStringLiteral("💾 BẢN GỐC LƯU TRƯỚC KHI NÉN, CHƯA ĐƯỢC HOÀN TÁC: %1 file · %2")
                             .arg(backups.size())
                             .arg(format_bytes_human(total)));
    fill_table();
    // The panel is visible only while there is something to act on.
    setVisible(!backups.empty());
}

void StrandedBackupsPanel::fill_table()
{
    // Setting the row count trims or extends the table, and each remaining row's cells are then
    // replaced by setItem.
    table_backups->setRowCount(static_cast<int>(backups.size()));
    for (int row = 0; row < static_cast<int>(backups.size()); ++row) {
        const StrandedBackup &b = backups[static_cast<std::size_t>(row)];
        table_backups->setItem(row, COL_STT, text_item(QString::number(row + 1), true));
        QTableWidgetItem *file = text_item(original_name(b), false, native::shown(b.original));
        file->setForeground(QColor("#92400E"));
        file->setFont([] {
            QFont font = ui_font();
            font.setBold(true);
            return font;
        }());
        table_backups->setItem(row, COL_FILE, file);
        table_backups->setItem(row, COL_FOLDER, text_item(original_folder(b), false, original_folder(b)));
        table_backups->setItem(row, COL_SIZE,
                               text_item(format_bytes_human(b.size_bytes) + QStringLiteral(" · ") +
                                             format_mtime_12h(b.saved_at),
                                         true, native::shown(b.backup)));
    }
    // The height is fitted before a row is selected, using the fresh row contents.
    fit_table_height();
    if (!backups.empty())
        table_backups->selectRow(0);
    // When the table is empty, selecting row 0 is skipped and no selection signal fires, so the
    // buttons are set here directly.
    const bool any = !selected_rows().empty();
    btn_restore_backup->setEnabled(any);
    btn_delete_backup->setEnabled(any);
}

void StrandedBackupsPanel::fit_table_height()
{
    // As tall as its rows, up to four (more scroll), in the style of the window around it.
    table_backups->ensurePolished();
    table_backups->resizeRowsToContents();
    // For example, 7 backups count as 4 rows of height, and the other 3 are reached by scrolling.
    const int rows = std::min(table_backups->rowCount(), 4);
    int height = table_backups->horizontalHeader()->sizeHint().height() + 2 * table_backups->frameWidth();
    for (int row = 0; row < rows; ++row)
        height += table_backups->rowHeight(row);
    // With no rows, room for one default row is kept so the table does not shrink to its header
    // alone.
    if (rows == 0)
        height += table_backups->verticalHeader()->defaultSectionSize();
    table_backups->setFixedHeight(height);
}

void StrandedBackupsPanel::showEvent(QShowEvent *event)
{
    QFrame::showEvent(event);
    // Measurements taken before the first show can differ from those after polishing, so the
    // height is fitted again here.
    fit_table_height();
}

std::vector<int> StrandedBackupsPanel::selected_rows() const
{
    // The std::set sorts row numbers ascending and drops duplicates. The bound check skips any row
    // that no longer has an entry in backups.
    std::set<int> rows;
    for (const QModelIndex &index : table_backups->selectionModel()->selectedRows())
        if (index.row() < static_cast<int>(backups.size()))
            rows.insert(index.row());
    return {rows.begin(), rows.end()};
}

QString StrandedBackupsPanel::described(const StrandedBackup &b) const
{
    // When the original path is unknown, the backup's own path names the entry.
    return QStringLiteral("'%1' (%2, lưu lúc %3)")
        .arg(native::shown(b.original.isEmpty() ? b.backup : b.original), format_bytes_human(b.size_bytes),
             format_mtime_12h(b.saved_at));
}

std::vector<int> StrandedBackupsPanel::confirmed_rows(const QString &title, const QString &one, const QString &many,
                                                      QMessageBox::StandardButton default_button)
{
    const std::vector<int> rows = selected_rows();
    if (rows.empty())
        return {};
    // Only the one-row text gets a description. For example, three selected rows fill the many
    // text's %1 with 3.
    const QString question = rows.size() == 1 ? one.arg(described(backups[static_cast<std::size_t>(rows.front())]))
                                              : many.arg(rows.size());
    // Any answer other than Yes, including closing the box, yields no rows and the caller does
    // nothing.
    if (prompts::question(this, title, question, QMessageBox::Yes | QMessageBox::No, default_button) !=
        QMessageBox::Yes)
        return {};
    return rows;
}

void StrandedBackupsPanel::restore_selected()
{
    const std::vector<int> rows = confirmed_rows(
        QStringLiteral("Khôi phục bản gốc"),
        QStringLiteral("Đặt file gốc %1 về lại chỗ cũ?\nFile đang ở đó (bản đã nén) sẽ được thay bằng file gốc."),
        QStringLiteral("Đặt %1 file gốc về lại chỗ cũ?\nCác file đang ở đó (bản đã nén) sẽ được thay bằng file gốc."),
        QMessageBox::Yes);
    if (rows.empty())
        return;
    int restored = 0;
    QStringList failures;
    // Newest first: where one file has several backups, its oldest, its first original, is put back last.
    for (auto row = rows.rbegin(); row != rows.rend(); ++row) {
        const StrandedBackup &b = backups[static_cast<std::size_t>(*row)];
        // A failed restore leaves its backup in place and adds a bullet line with its description
        // and error. Successes are only counted.
        if (const fsafe::Result r = restore_stranded_backup(b); !r)
            failures << QStringLiteral("• %1: %2").arg(described(b), r.error);
        else
            ++restored;
    }
    prompts::Message done;
    // The summary uses the warning icon as soon as one restore failed, and the failure lines go
    // into the expandable detailed text.
    done.icon = failures.isEmpty() ? QMessageBox::Information : QMessageBox::Warning;
    done.title = QStringLiteral("Hoàn tất khôi phục bản gốc");
    done.text = QStringLiteral("↩ Đã khôi phục %1 file gốc về chỗ cũ.").arg(restored);
    if (!failures.isEmpty()) {
        done.text += QStringLiteral("\n❌ Không khôi phục được %1 file: bản lưu vẫn được giữ.").arg(failures.size());
        done.detailed_text = failures.join(QLatin1Char('\n'));
    }
    prompts::show(this, done);
    // refresh reloads the folder, so the table shows what is left after the restores.
    refresh();
}

void StrandedBackupsPanel::delete_selected()
{
    const std::vector<int> rows = confirmed_rows(
        QStringLiteral("Xóa bản lưu"),
        QStringLiteral("Xóa hẳn bản lưu file gốc %1?\nFile gốc trong bản lưu sẽ mất hẳn; file đang ở chỗ cũ (bản đã nén) "
                       "giữ nguyên."),
        QStringLiteral("Xóa hẳn %1 bản lưu file gốc?\nFile gốc trong các bản lưu sẽ mất hẳn; các file đang ở chỗ cũ (bản "
                       "đã nén) giữ nguyên."),
        QMessageBox::No);
    if (rows.empty())
        return;
    // Each backup is removed by its backup path, and refresh afterwards rereads the folder.
    for (int row : rows)
        remove_backup(backups[static_cast<std::size_t>(row)].backup);
    refresh();
}
