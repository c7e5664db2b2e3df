/*
 * Supplies Vietnamese for Qt's built-in strings and localises the file dialog's columns. A
 * constant table of context, source and text entries becomes a hash once, keyed by context and
 * source joined with a separator byte. The translator looks each Qt request up in that hash.
 * install runs once per application: it sets the Vietnamese default locale, then installs the
 * translator and an application-wide event filter. When a file dialog shows, that filter swaps in
 * a proxy that rewrites the size, type and date columns, and widens the headers to their text.
 */
#include "widgets/qt_texts_vi.h"

#include <QApplication>
#include <QEvent>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QHash>
#include <QHeaderView>
#include <QIdentityProxyModel>
#include <QLocale>
#include <QTreeView>

namespace {

// All three fields point at string literals with static lifetime; text holds UTF-8 bytes.
struct Entry {
    const char *context;
    const char *source;
    const char *text;
};

// Keyed by Qt's translation context and source text, as Qt 6 passes them.
constexpr Entry kTable[] = {
    // Standard buttons of message boxes, button boxes and dialogs.
    {"QPlatformTheme", "OK", "Đồng ý"},
    {"QPlatformTheme", "Save", "Lưu"},
    {"QPlatformTheme", "Save All", "Lưu tất cả"},
    {"QPlatformTheme", "Open", "Mở"},
    {"QPlatformTheme", "&Yes", "&Có"},
    {"QPlatformTheme", "Yes to &All", "Có với &tất cả"},
    {"QPlatformTheme", "&No", "&Không"},
    {"QPlatformTheme", "N&o to All", "Khô&ng với tất cả"},
    {"QPlatformTheme", "Abort", "Hủy bỏ"},
    {"QPlatformTheme", "Retry", "Thử lại"},
    {"QPlatformTheme", "Ignore", "Bỏ qua"},
    {"QPlatformTheme", "Close", "Đóng"},
    {"QPlatformTheme", "Cancel", "Hủy"},
    {"QPlatformTheme", "Discard", "Không lưu"},
    {"QPlatformTheme", "Help", "Trợ giúp"},
    {"QPlatformTheme", "Apply", "Áp dụng"},
    {"QPlatformTheme", "Reset", "Đặt lại"},
    {"QPlatformTheme", "Restore Defaults", "Khôi phục mặc định"},
    {"QMessageBox", "Show Details...", "Xem chi tiết..."},
    {"QMessageBox", "Hide Details...", "Ẩn chi tiết..."},
    {"QProgressDialog", "Cancel", "Hủy"},

    // The widget file dialog: labels, buttons, tool tips, menus and messages.
    {"QFileDialog", "Look in:", "Tìm trong:"},
    {"QFileDialog", "File &name:", "Tên &tệp:"},
    {"QFileDialog", "Files of type:", "Loại tệp:"},
    {"QFileDialog", "Directory:", "Thư mục:"},
    {"QFileDialog", "Back", "Lùi lại"},
    {"QFileDialog", "Go back", "Quay lại thư mục trước"},
    {"QFileDialog", "Forward", "Tiến tới"},
    {"QFileDialog", "Go forward", "Đi tới thư mục sau"},
    {"QFileDialog", "Parent Directory", "Thư mục cha"},
    {"QFileDialog", "Go to the parent directory", "Lên thư mục cha"},
    {"QFileDialog", "Create New Folder", "Tạo thư mục mới"},
    {"QFileDialog", "Create a New Folder", "Tạo một thư mục mới"},
    {"QFileDialog", "List View", "Dạng danh sách"},
    {"QFileDialog", "Change to list view mode", "Xem dạng danh sách"},
    {"QFileDialog", "Detail View", "Dạng chi tiết"},
    {"QFileDialog", "Change to detail view mode", "Xem dạng chi tiết"},
    {"QFileDialog", "Sidebar", "Thanh bên"},
    {"QFileDialog", "List of places and bookmarks", "Danh sách vị trí và dấu trang"},
    {"QFileDialog", "Files", "Các tệp"},
    {"QFileDialog", "Open", "Mở"},
    {"QFileDialog", "Save As", "Lưu thành"},
    {"QFileDialog", "Find Directory", "Chọn thư mục"},
    {"QFileDialog", "&Open", "&Mở"},
    {"QFileDialog", "&Save", "&Lưu"},
    {"QFileDialog", "&Choose", "&Chọn"},
    {"QFileDialog", "Show ", "Hiện cột "},
    {"QFileDialog", "&Rename", "Đổi &tên"},
    {"QFileDialog", "&Delete", "&Xóa"},
    {"QFileDialog", "Show &hidden files", "Hiện tệp &ẩn"},
    {"QFileDialog", "&New Folder", "Thư mục &mới"},
    {"QFileDialog", "New Folder", "Thư mục mới"},
    {"QFileDialog", "Recent Places", "Vị trí gần đây"},
    {"QFileDialog", "Remove", "Gỡ khỏi danh sách"},
    {"QFileDialog", "Directories", "Thư mục"},
    {"QFileDialog", "All files (*)", "Tất cả tệp (*)"},
    {"QFileDialog", "Delete", "Xóa"},
    // Qt's questions are one source text each, their lines joined by "\n".
    {"QFileDialog", "Are you sure you want to delete '%1'?", "Bạn có chắc muốn xóa '%1' không?"},
    {"QFileDialog", "'%1' is write protected.\nDo you want to delete it anyway?",
     "'%1' đang được bảo vệ chống ghi.\nBạn vẫn muốn xóa chứ?"},
    {"QFileDialog", "Could not delete directory.", "Không xóa được thư mục."},
    {"QFileDialog", "%1 already exists.\nDo you want to replace it?", "%1 đã tồn tại.\nBạn có muốn thay thế không?"},
    {"QFileDialog", "%1\nFile not found.\nPlease verify the correct file name was given.",
     "%1\nKhông tìm thấy tệp.\nHãy kiểm tra lại tên tệp đã nhập."},
    {"QFileDialog", "%1\nDirectory not found.\nPlease verify the correct directory name was given.",
     "%1\nKhông tìm thấy thư mục.\nHãy kiểm tra lại tên thư mục đã nhập."},
    {"QFileSystemModel", "Name", "Tên"},
    {"QFileSystemModel", "Size", "Kích thước"},
    {"QFileSystemModel", "Type", "Loại"},
    {"QFileSystemModel", "Kind", "Loại"},
    {"QFileSystemModel", "Date Modified", "Ngày sửa đổi"},
    {"QFileSystemModel", "Computer", "Máy tính"},
    {"QFileSystemModel", "My Computer", "Máy tính"},
    {"QFileSystemModel", "Invalid filename", "Tên tệp không hợp lệ"},
    {"QAbstractFileIconProvider", "Drive", "Ổ đĩa"},
    {"QAbstractFileIconProvider", "Folder", "Thư mục"},
    {"QAbstractFileIconProvider", "File", "Tệp"},
    {"QAbstractFileIconProvider", "Unknown", "Không rõ"},

    // Context menus of text fields, spin boxes and scroll bars.
    {"QLineEdit", "&Undo", "&Hoàn tác"},
    {"QLineEdit", "&Redo", "&Làm lại"},
    {"QLineEdit", "Cu&t", "&Cắt"},
    {"QLineEdit", "&Copy", "Sao &chép"},
    {"QLineEdit", "&Paste", "&Dán"},
    {"QLineEdit", "Delete", "Xóa"},
    {"QLineEdit", "Select All", "Chọn tất cả"},
    {"QWidgetTextControl", "&Undo", "&Hoàn tác"},
    {"QWidgetTextControl", "&Redo", "&Làm lại"},
    {"QWidgetTextControl", "Cu&t", "&Cắt"},
    {"QWidgetTextControl", "&Copy", "Sao &chép"},
    {"QWidgetTextControl", "Copy &Link Location", "Sao chép địa chỉ &liên kết"},
    {"QWidgetTextControl", "&Paste", "&Dán"},
    {"QWidgetTextControl", "Delete", "Xóa"},
    {"QWidgetTextControl", "Select All", "Chọn tất cả"},
    {"QAbstractSpinBox", "&Select All", "&Chọn tất cả"},
    {"QAbstractSpinBox", "&Step up", "&Tăng"},
    {"QAbstractSpinBox", "Step &down", "&Giảm"},
    {"QScrollBar", "Scroll here", "Cuộn đến đây"},
    {"QScrollBar", "Left edge", "Sát trái"},
    {"QScrollBar", "Top", "Lên đầu"},
    {"QScrollBar", "Right edge", "Sát phải"},
    {"QScrollBar", "Bottom", "Xuống cuối"},
    {"QScrollBar", "Page left", "Sang trái một trang"},
    {"QScrollBar", "Page up", "Lên một trang"},
    {"QScrollBar", "Page right", "Sang phải một trang"},
    {"QScrollBar", "Page down", "Xuống một trang"},
    {"QScrollBar", "Scroll left", "Cuộn sang trái"},
    {"QScrollBar", "Scroll up", "Cuộn lên"},
    {"QScrollBar", "Scroll right", "Cuộn sang phải"},
    {"QScrollBar", "Scroll down", "Cuộn xuống"},
    {"QTabBar", "Scroll Left", "Cuộn sang trái"},
    {"QTabBar", "Scroll Right", "Cuộn sang phải"},
};

// The 0x1f byte appears in none of the table's contexts or sources. Because of it, "A"+"BC" and
// "AB"+"C" give different keys.
QByteArray key_of(const char *context, const char *source)
{
    return QByteArray(context) + '\x1f' + QByteArray(source);
}

const QHash<QByteArray, QString> &table()
{
    // The hash is built once, on the first call, as a function-local static. Any later duplicate
    // key would replace the earlier entry.
    static const QHash<QByteArray, QString> words = [] {
        QHash<QByteArray, QString> h;
        for (const Entry &e : kTable)
            h.insert(key_of(e.context, e.source), QString::fromUtf8(e.text));
        return h;
    }();
    return words;
}

// Qt's file model writes sizes and dates by the system's locale, not the
// program's, and names a file's type in English ("JSON document"): the dialog's
// views read these columns through this model instead.
class FileColumnsVi : public QIdentityProxyModel {
public:
    // The dialog is passed as parent and owns the proxy.
    explicit FileColumnsVi(QObject *parent) : QIdentityProxyModel(parent) {}

    QVariant data(const QModelIndex &index, int role) const override
    {
        // Only display text of the size, type and date columns is rewritten. The name column,
        // other roles and any non-file source model pass through unchanged.
        const auto *files = qobject_cast<const QFileSystemModel *>(sourceModel());
        if (!files || role != Qt::DisplayRole || index.column() == 0)
            return QIdentityProxyModel::data(index, role);
        // The file model's isDir, size and lastModified calls take indices of the source model,
        // not of this proxy.
        const QModelIndex source = mapToSource(index);
        const bool folder = files->isDir(source);
        switch (index.column()) {
        // Folders show no size. A file's size is formatted by the default locale, which install
        // sets to Vietnamese.
        case 1: return folder ? QString() : QLocale().formattedDataSize(files->size(source));
        // Folders keep the source model's type text. A file's type is built from the name in
        // column 0 of the same row, so "a.json" shows as "Tệp JSON".
        case 2: return folder ? QIdentityProxyModel::data(index, role) : file_type_text(files->fileName(source.siblingAtColumn(0)));
        // The date uses the default locale's short format instead of the system's.
        case 3: return QLocale().toString(files->lastModified(source), QLocale::ShortFormat);
        default: return QIdentityProxyModel::data(index, role);
        }
    }
};

// Every file dialog, as it shows: its columns in the program's words, each as wide as its header.
class FileDialogVi : public QObject {
public:
    explicit FileDialogVi(QObject *parent) : QObject(parent) {}

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // Installed on the application, this filter sees Show events of every object. It returns
        // false so each event still reaches its target.
        if (event->type() == QEvent::Show)
            if (auto *dialog = qobject_cast<QFileDialog *>(watched)) {
                // After the first show proxyModel() is non-null, so the proxy is set only once per
                // dialog. A dialog with its own proxy is left alone. A dialog without a tree view
                // child is skipped.
                if (!dialog->proxyModel() && dialog->findChild<QTreeView *>())
                    dialog->setProxyModel(new FileColumnsVi(dialog));
                // This runs on every show, after the proxy is in place, so the headers measure the
                // rewritten columns.
                fit_file_dialog_headers(*dialog);
            }
        return false;
    }
};

}  // namespace

QString file_type_text(const QString &file_name)
{
    // dot > 0 treats a leading dot as no extension. So ".bashrc" and "name." both give "Tệp", and
    // "a.tar.gz" gives "Tệp GZ".
    const qsizetype dot = file_name.lastIndexOf(u'.');
    const QString ext = dot > 0 ? file_name.mid(dot + 1).toUpper() : QString();
    return ext.isEmpty() ? QStringLiteral("Tệp") : QStringLiteral("Tệp ") + ext;
}

// Disambiguation and plural count are ignored, so the key is only context and source.
QString QtTextsVi::translate(const char *context, const char *source_text, const char *, int) const
{
    // An empty result tells Qt to keep its own text.
    if (!context || !source_text)
        return {};
    // value() returns an empty QString on a miss.
    return table().value(key_of(context, source_text));
}

void QtTextsVi::install(QApplication &app)
{
    // The translator is parented to the application, so a direct child of this type means install
    // already ran. A second call then adds no second translator or filter.
    if (app.findChild<QtTextsVi *>(QString(), Qt::FindDirectChildrenOnly))
        return;
    // Numbers, sizes and dates that Qt writes by the default locale follow the program's words.
    QLocale::setDefault(QLocale(QLocale::Vietnamese, QLocale::Vietnam));
    // The application owns the translator and deletes it with itself.
    QApplication::installTranslator(new QtTextsVi(&app));
    // An event filter on the application receives every object's events, so each file dialog is
    // caught without being registered.
    app.installEventFilter(new FileDialogVi(&app));
}

void fit_file_dialog_headers(QFileDialog &dialog)
{
    // This covers every tree view in the dialog, which is where the detail view's header lives.
    for (QTreeView *view : dialog.findChildren<QTreeView *>()) {
        QHeaderView *header = view->header();
        for (int i = 0; i < header->count(); ++i) {
            // The hint counts the header's font, padding and sort arrow; the last
            // section stretches to the rest of the view.
            const int needed = header->sectionSizeHint(i);
            // Columns are only ever widened, so a column the user made wider keeps its width.
            if (header->sectionSize(i) < needed)
                header->resizeSection(i, needed);
        }
    }
}
