#pragma once
// The actions on the files of the rename tab's preview table: turning PDFs,
// moving files to the trash, opening a file or its folder, the first-page
// picture, the context menu and arrow keys, and the selection queries that the
// tool launchers hand their dialogs. Row r of the table is item r of the tab's
// preview list.

#include "engine/renamer_logic.h"
#include "ui/main/tools.h"

#include <QObject>
#include <QPixmap>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <vector>

class AppTrashManager;
class QKeyEvent;
class QLabel;
class QMenu;
class QTableWidget;
class WidthFitImageLabel;

// Clockwise turns of the rotate actions, in degrees.
inline constexpr int kTurnRight = 90;
inline constexpr int kTurnOver = 180;
inline constexpr int kTurnLeft = 270;

// The rename tab's widgets that the actions read and drive.
struct FileTablePane {
    QTableWidget *table = nullptr;
    WidthFitImageLabel *picture = nullptr;
    QLabel *caption = nullptr;
};

// What the actions need of the tab around them.
struct FileTableHooks {
    // The tab's rescan of its folder.
    std::function<void()> rescan;
    // The folder field's text without surrounding blanks.
    std::function<QString()> folder;
};

// Starts a tool (the window's ToolLaunchers::run).
using ToolRunner = std::function<void(Tool tool)>;

// True when the widget with the keyboard focus is a one-line text field, or
// (multi_line) any text field.
bool text_field_has_focus(bool multi_line);

// Page 1 of the PDF at pdf_path at 150 dpi (bounded in size), or a null picture
// with one diagnostic line when it cannot be drawn; null without a line for a
// document without pages.
QPixmap render_pdf_page1_pixmap(const QString &pdf_path);

class FileTableActions : public QObject {
    Q_OBJECT
public:
    FileTableActions(const FileTablePane &pane, const std::vector<PreviewItem> &items,
                     AppTrashManager &trash_manager, FileTableHooks hooks, QObject *parent = nullptr);
    ~FileTableActions() override;

    void set_tool_runner(ToolRunner runner) { run_tool_ = std::move(runner); }
    // While a batch renames its files, nothing here changes a file or starts a tool.
    void set_files_locked(bool locked);
    bool files_locked() const { return files_locked_; }

    // The distinct rows of all selected cells, ascending; rows beyond the list are skipped.
    std::vector<int> selected_rows() const;

    // The context menu for the current selection, built anew each time.
    std::unique_ptr<QMenu> build_table_context_menu();
    void show_table_context_menu(const QPoint &pos);

    void apply_manual_rotation(const std::vector<int> &rows, int angle);
    void quick_rotate_selected(int angle);
    void delete_selected_files_to_recycle_bin(const std::vector<int> &rows);
    void open_selected_folder(const std::vector<int> &rows);
    void open_current_selected_pdf();
    void update_pdf_preview_thumbnail();

    // Right turns the selected PDFs right, Left turns them left; the repeats of
    // a held key do nothing. True when the key was one of the two (consumed).
    bool rotate_by_arrow_key(const QKeyEvent &event);

    // The selected PDF (the row of the first selected cell), or an empty text.
    QString get_selected_pdf_path() const;
    // The selected PDF, else one chosen in a file dialog; empty when none.
    QString get_selected_or_browse_pdf_path(const QString &dialog_title = QStringLiteral("Chọn file PDF"));
    // The selected PDFs and pictures, else those chosen in a file dialog.
    QStringList get_selected_or_browse_pdf_paths(const QString &dialog_title = QStringLiteral("Chọn (các) file PDF"));

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    const PreviewItem *item_at(int row) const;
    QString browse_start_folder() const;
    void run_tool(Tool tool);

    FileTablePane pane_;
    const std::vector<PreviewItem> &items_;
    AppTrashManager &trash_manager_;
    FileTableHooks hooks_;
    ToolRunner run_tool_;
    bool files_locked_ = false;
};
