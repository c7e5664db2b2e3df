/*
 * Carries out the preview table's file actions on a read-only reference to the tab's item list,
 * where table row r is items_[r]. The constructor hooks the table's key presses, context-menu
 * requests and selection changes. Each handler reads the selection through selected_rows, looks
 * items up with the bounds-checked item_at, and acts on the file at original_path. Rotation,
 * deletion and tool starts first check files_locked_. Rotation and deletion end with
 * hooks_.rescan, and the first-page picture and caption follow the first selected row.
 */
#include "ui/main/file_table_actions.h"

#include "base/diagnostics.h"
#include "base/file_safety.h"
#include "engine/page_rotation.h"
#include "pdf/pages/first_page_picture.h"
#include "services/app_trash_manager.h"
#include "ui/services/prompts.h"
#include "ui/services/trash_dialogs.h"
#include "widgets/width_fit_image_label.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QTableWidget>
#include <QTextEdit>

#include <set>

namespace {

// Caption shown under an empty picture when no row is selected.
const QString kNoFileChosen = QStringLiteral("Chưa chọn file");
const QString kPdfFilter = QStringLiteral("File PDF (*.pdf)");
// Qt file-dialog filter syntax: entries are separated by ";;", and each is a label followed by its
// patterns in parentheses.
const QString kPagesFilter = QStringLiteral(
    "Tất cả tệp hỗ trợ (*.pdf *.png *.jpg *.jpeg *.bmp *.webp *.tiff *.tif);;File PDF (*.pdf);;"
    "Hình ảnh (*.png *.jpg *.jpeg *.bmp *.webp *.tiff *.tif);;Tất cả tệp (*.*)");

// Only the name is tested, case-insensitively, so "SCAN.PDF" counts and the file's content is
// never looked at.
bool is_pdf_name(const QString &path) { return path.endsWith(QLatin1String(".pdf"), Qt::CaseInsensitive); }

// The kinds the page manager takes: PDFs and pictures.
bool is_page_source_name(const QString &path)
{
    // Each entry is a separate suffix test, so both ".jpg" and ".jpeg" are needed: "x.jpeg" does
    // not end with ".jpg".
    static const char *const endings[] = {".pdf", ".png", ".jpg", ".jpeg", ".bmp", ".webp", ".tiff", ".tif"};
    for (const char *ending : endings)
        if (path.endsWith(QLatin1String(ending), Qt::CaseInsensitive))
            return true;
    return false;
}

// False for folders and for paths that no longer exist; a symbolic link counts by what it points
// to.
bool is_file(const QString &path) { return QFileInfo(path).isFile(); }

QPixmap pixmap_of(mu::Bgrx &&picture)
{
    // The buffer leaves picture.bytes and passes to the QImage, whose cleanup function frees it
    // with delete[] once the last image sharing it is gone. The row length passed is stride(), not
    // width times four.
    unsigned char *bytes = picture.bytes.release();
    const QImage image(
        bytes, picture.width, picture.height, picture.stride(), QImage::Format_RGB32,
        [](void *data) { delete[] static_cast<unsigned char *>(data); }, bytes);
    return QPixmap::fromImage(image);
}

}  // namespace

// The table's key filter passes false, so only a one-line field blocks the arrow-key turns there.
bool text_field_has_focus(bool multi_line)
{
    QWidget *focus = QApplication::focusWidget();
    if (qobject_cast<QLineEdit *>(focus))
        return true;
    // qobject_cast of a null focus widget yields null, so with no focus this returns false.
    return multi_line && (qobject_cast<QTextEdit *>(focus) || qobject_cast<QPlainTextEdit *>(focus));
}

QPixmap render_pdf_page1_pixmap(const QString &pdf_path)
{
    try {
        mu::Bgrx picture = pages::render_first_page(pdf_path);
        // A non-positive width is how a document without pages comes back: a null picture and no
        // diagnostic.
        if (picture.width <= 0)
            return {};
        return pixmap_of(std::move(picture));
    } catch (const std::exception &e) {
        print_diagnostic(EngineError::text_of(e));
        return {};
    }
}

FileTableActions::FileTableActions(const FileTablePane &pane, const std::vector<PreviewItem> &items,
                                   AppTrashManager &trash_manager, FileTableHooks hooks, QObject *parent)
    : QObject(parent), pane_(pane), items_(items), trash_manager_(trash_manager), hooks_(std::move(hooks))
{
    // The filter sits on the table itself, so only key events delivered to the table reach
    // eventFilter.
    pane_.table->installEventFilter(this);
    // Qt emits this signal only while the table's context-menu policy is Qt::CustomContextMenu.
    connect(pane_.table, &QWidget::customContextMenuRequested, this, &FileTableActions::show_table_context_menu);
    // Every selection change redraws the first-page picture and caption.
    connect(pane_.table->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            &FileTableActions::update_pdf_preview_thumbnail);
}

FileTableActions::~FileTableActions() = default;

void FileTableActions::set_files_locked(bool locked) { files_locked_ = locked; }

const PreviewItem *FileTableActions::item_at(int row) const
{
    if (row < 0 || row >= static_cast<int>(items_.size()))
        return nullptr;
    return &items_[static_cast<size_t>(row)];
}

// Several selected cells can share a row. The set removes duplicates and sorts: cells in rows 2, 2
// and 0 give {0, 2}.
std::vector<int> FileTableActions::selected_rows() const
{
    std::set<int> rows;
    for (const QModelIndex &index : pane_.table->selectionModel()->selectedIndexes())
        if (index.row() < static_cast<int>(items_.size()))
            rows.insert(index.row());
    return {rows.begin(), rows.end()};
}

// ---- context menu ----

std::unique_ptr<QMenu> FileTableActions::build_table_context_menu()
{
    // Parented to the table, yet owned by the unique_ptr, which deletes it when the caller lets
    // go.
    auto menu = std::make_unique<QMenu>(pane_.table);
    const std::vector<int> rows = selected_rows();
    // Passing this as the connection context stops an action from running once this object is
    // gone. The callback captures rows, so it uses the selection as it was when the menu was
    // built.
    const auto add = [&](const QString &text, bool enabled, std::function<void()> act) {
        QAction *action = menu->addAction(text);
        action->setEnabled(enabled);
        connect(action, &QAction::triggered, this, std::move(act));
    };
    const auto add_tool = [&](const QString &text, Tool tool) {
        // The entry is disabled with no runner or while locked; run_tool checks both again when it
        // fires.
        add(text, run_tool_ && !files_locked_, [this, tool] { run_tool(tool); });
        // Tagging the action with its Tool lets a caller of build_table_context_menu find a tool
        // entry without matching its text.
        menu->actions().last()->setData(QVariant::fromValue(tool));
    };

    // File entries appear only with a selection; the recovery tool at the end is always offered.
    if (!rows.empty()) {
        const struct {
            QString text;
            int angle;
        } turns[] = {
            {QStringLiteral("🔄 Xoay sang phải 90° (Clockwise 90°)"), kTurnRight},
            {QStringLiteral("🔄 Xoay sang trái 90° (Counter-Clockwise 90°)"), kTurnLeft},
            {QStringLiteral("🔄 Xoay lật ngược 180° (Flip 180°)"), kTurnOver},
        };
        for (const auto &turn : turns)
            add(turn.text, !files_locked_, [this, rows, angle = turn.angle] { apply_manual_rotation(rows, angle); });
        menu->addSeparator();
        add_tool(QStringLiteral("📰 Ghép Hồ Sơ A3 Cho File Này..."), Tool::a3_merge);
        // In an action text "&&" shows one ampersand; a single "&" would mark a shortcut letter
        // instead.
        add_tool(QStringLiteral("📖 Cắt && Ghép Sổ Lý Lịch Cho File Này..."), Tool::booklet);
        // Left enabled while locked, because opening a folder changes no file.
        add(QStringLiteral("📁 Mở thư mục chứa file"), true, [this, rows] { open_selected_folder(rows); });
        menu->addSeparator();
        add(QStringLiteral("🗑️ Xóa file vào Thùng Rác"), !files_locked_,
            [this, rows] { delete_selected_files_to_recycle_bin(rows); });
        menu->addSeparator();
    }
    add_tool(QStringLiteral("🚑 Cứu Hộ / Khôi Phục File Tên Tạm (__temp_rename...)"), Tool::temp_recovery);
    return menu;
}

void FileTableActions::show_table_context_menu(const QPoint &pos)
{
    const std::unique_ptr<QMenu> menu = build_table_context_menu();
    // exec blocks until the menu closes, and the menu is freed on return. The position arrives in
    // viewport coordinates, hence the viewport's mapToGlobal.
    menu->exec(pane_.table->viewport()->mapToGlobal(pos));
}

void FileTableActions::run_tool(Tool tool)
{
    if (!files_locked_ && run_tool_)
        run_tool_(tool);
}

// ---- rotation and keys ----

void FileTableActions::apply_manual_rotation(const std::vector<int> &rows, int angle)
{
    // Non-PDF rows and vanished rows are skipped. Links are tested before is_file, which follows a
    // link and would otherwise let its target be turned.
    if (files_locked_)
        return;
    QStringList links;
    for (const int row : rows) {
        const PreviewItem *item = item_at(row);
        if (!item || !is_pdf_name(item->original_path))
            continue;
        if (QFileInfo(item->original_path).isSymLink())
            links << item->original_path;
        else if (is_file(item->original_path))
            rotate_pdf_upright(item->original_path, angle);   // a failure leaves the file and says so itself
    }
    // One rescan after all turns, then a fresh picture, because the selected file's pages may have
    // changed. The link warning comes last, naming every skipped link at once.
    hooks_.rescan();
    update_pdf_preview_thumbnail();
    if (!links.isEmpty())
        prompts::name_files(pane_.table->window(), QStringLiteral("Không xoay liên kết"),
                            QStringLiteral("⚠️ %1 file là liên kết tượng trưng (link), không được xoay; hãy xoay "
                                           "chính tệp mà liên kết trỏ tới:")
                                .arg(links.size()),
                            links);
}

void FileTableActions::quick_rotate_selected(int angle)
{
    const std::vector<int> rows = selected_rows();
    if (!rows.empty())
        apply_manual_rotation(rows, angle);
}

bool FileTableActions::rotate_by_arrow_key(const QKeyEvent &event)
{
    if (event.key() != Qt::Key_Right && event.key() != Qt::Key_Left)
        return false;
    // A held key repeats: only the real press turns, or every repeat would rewrite the files again.
    if (!event.isAutoRepeat())
        quick_rotate_selected(event.key() == Qt::Key_Right ? kTurnRight : kTurnLeft);
    // True even for a repeat, so the table never also handles Left or Right as cell navigation.
    return true;
}

bool FileTableActions::eventFilter(QObject *watched, QEvent *event)
{
    // Left and Right are not taken as turns while a one-line text field has the focus, so they can
    // move its caret.
    if (watched == pane_.table && event->type() == QEvent::KeyPress && !text_field_has_focus(false))
        return rotate_by_arrow_key(*static_cast<QKeyEvent *>(event));
    return QObject::eventFilter(watched, event);
}

// ---- trash and opening ----

void FileTableActions::delete_selected_files_to_recycle_bin(const std::vector<int> &rows)
{
    if (files_locked_)
        return;
    QStringList paths;
    for (const int row : rows)
        if (const PreviewItem *item = item_at(row); item && fsafe::entry_exists(item->original_path))
            paths << item->original_path;
    if (paths.isEmpty())
        return;
    // Any answer but Yes, including closing the box, leaves every file in place.
    if (prompts::question(pane_.table->window(), QStringLiteral("Xóa file"),
                          QStringLiteral("Chuyển %1 file vào Thùng Rác?").arg(paths.size())) != QMessageBox::Yes)
        return;
    move_files_to_trash(pane_.table->window(), trash_manager_, paths, QStringLiteral("Xóa từ bảng xem trước"));
    hooks_.rescan();
}

void FileTableActions::open_selected_folder(const std::vector<int> &rows)
{
    if (rows.empty())
        return;
    // Only the first selected row's folder is opened, even with several rows selected.
    if (const PreviewItem *item = item_at(rows.front())) {
        const QString folder = QFileInfo(item->original_path).absolutePath();
        if (QFileInfo(folder).isDir())
            prompts::open_path(folder);
    }
}

void FileTableActions::open_current_selected_pdf()
{
    const std::vector<int> rows = selected_rows();
    if (rows.empty())
        return;
    if (const PreviewItem *item = item_at(rows.front()); item && QFileInfo::exists(item->original_path))
        prompts::open_path(item->original_path);
}

// ---- first-page picture ----

void FileTableActions::update_pdf_preview_thumbnail()
{
    const std::vector<int> rows = selected_rows();
    if (rows.empty()) {
        pane_.picture->set_preview_pixmap();
        pane_.caption->setText(kNoFileChosen);
        return;
    }
    // Safe to dereference: rows from selected_rows are all inside items_.
    const PreviewItem &item = *item_at(rows.front());
    const QPixmap picture =
        is_pdf_name(item.original_path) && is_file(item.original_path) ? render_pdf_page1_pixmap(item.original_path)
                                                                       : QPixmap();
    pane_.picture->set_preview_pixmap(picture);
    // The page icon is added only when a picture was drawn, so a failed render shows the plain
    // name.
    pane_.caption->setText(picture.isNull() ? item.original_name : QStringLiteral("📄 ") + item.original_name);
}

// ---- selection queries ----

QString FileTableActions::get_selected_pdf_path() const
{
    // Uses the first cell as the selection model lists it, which need not be the lowest selected
    // row.
    const QModelIndexList cells = pane_.table->selectionModel()->selectedIndexes();
    if (cells.isEmpty())
        return {};
    const PreviewItem *item = item_at(cells.first().row());
    if (!item || !is_pdf_name(item->original_path) || !is_file(item->original_path))
        return {};
    return item->original_path;
}

QString FileTableActions::browse_start_folder() const
{
    const QString folder = hooks_.folder();
    // An empty folder field or a path that is no longer a folder falls back to the home folder.
    return !folder.isEmpty() && QFileInfo(folder).isDir() ? folder : QDir::homePath();
}

QString FileTableActions::get_selected_or_browse_pdf_path(const QString &dialog_title)
{
    if (QString selected = get_selected_pdf_path(); !selected.isEmpty())
        return selected;
    const QString chosen = prompts::open_file(pane_.table->window(), dialog_title, browse_start_folder(), kPdfFilter);
    // A cancelled dialog gives an empty text; a chosen path that is not a file gives empty too.
    return !chosen.isEmpty() && is_file(chosen) ? chosen : QString();
}

QStringList FileTableActions::get_selected_or_browse_pdf_paths(const QString &dialog_title)
{
    QStringList paths;
    for (const int row : selected_rows())
        if (const QString &path = item_at(row)->original_path; is_page_source_name(path) && is_file(path))
            paths << path;
    // The dialog opens only when no selected row passes. A selection of only unsupported files,
    // for example .docx, therefore falls through to it.
    if (!paths.isEmpty())
        return paths;
    for (const QString &chosen :
         prompts::open_files(pane_.table->window(), dialog_title, browse_start_folder(), kPagesFilter))
        if (is_file(chosen))
            paths << chosen;
    // Empty when the dialog is cancelled or every chosen path has vanished.
    return paths;
}
