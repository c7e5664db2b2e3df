// The page manager's window: layout, buttons, shortcuts and keys.

#include "ui/booklet/pdf_page_manager_dialog.h"

#include "ui/booklet/page_item_delegate.h"
#include "ui/booklet/page_list_editor.h"
#include "ui/booklet/page_manager_blank.h"
#include "ui/booklet/page_manager_export.h"
#include "ui/booklet/page_manager_transforms.h"
#include "ui/booklet/smooth_drag_list_widget.h"
#include "ui/services/prompts.h"
#include "widgets/flow_layout.h"
#include "widgets/screen_sizing.h"
#include "widgets/widget_style.h"

#include <QAbstractItemModel>
#include <QCheckBox>
#include <QFileInfo>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QShortcut>
#include <QTextEdit>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// Style for the page list: each item is a white tile with a dashed border; hover and selection
// recolour it, and selection also thickens the border.
const char *const LIST_QSS =
    "QListWidget { background-color: #F8FAFC; border: 1px solid #CBD5E1; border-radius: 8px; padding: 10px; }"
    " QListWidget::item { background-color: #FFFFFF; border: 2px dashed #94A3B8; border-radius: 8px;"
    " padding: 6px; color: #1E293B; }"
    " QListWidget::item:hover { background-color: #EFF6FF; border-color: #3B82F6; }"
    " QListWidget::item:selected { background-color: #DBEAFE; border: 3px solid #2563EB; color: #1E3A8A; }";

// One button of the window: text, tooltip, colours (normal, under the mouse, pressed).
struct ButtonSpec {
    const char *text;
    // A null pointer means the button gets no tool tip.
    const char *tooltip;
    ButtonColours colours;
};

// Shapes for the first tool row, the edit buttons, the arrange, rotate and flip buttons, and the
// export buttons.
constexpr ButtonShape TOOLBAR_1_SHAPE{6, 11, 5};
// The second row holds fourteen pieces: narrower sides keep it on one line of a 1366 px screen.
constexpr ButtonShape EDIT_SHAPE{6, 7, 5};
constexpr ButtonShape ARRANGE_SHAPE{6, 6, 5};
constexpr ButtonShape EXPORT_SHAPE{9, 18, 6};

// Builds a button from a spec; the text and tool tip are read as UTF-8.
QPushButton *tool_button(const ButtonSpec &spec, double point_size, const ButtonShape &shape)
{
    QPushButton *button = make_button(QString::fromUtf8(spec.text), spec.colours, point_size, shape);
    if (spec.tooltip)
        button->setToolTip(QString::fromUtf8(spec.tooltip));
    return button;
}

// Neither default nor auto-default: Return stays with the window's own export.
QPushButton *plain(QPushButton *button)
{
    // An auto-default button takes Return while it has the focus, and a default button takes it
    // from anywhere in the dialog; turning both off leaves Return to the window's own handling.
    button->setAutoDefault(false);
    button->setDefault(false);
    return button;
}

// keyPressEvent matches keys against the same sets that build_shortcuts binds.
bool is_return_key(int key) { return key == Qt::Key_Return || key == Qt::Key_Enter; }
bool is_zoom_key(int key) { return key == Qt::Key_Space || key == Qt::Key_Plus || key == Qt::Key_Equal; }

}  // namespace

// An empty path becomes an empty list, so nothing is loaded at first rather than a file with no
// name.
PdfPageManagerDialog::PdfPageManagerDialog(const QString &initial_pdf_path, QWidget *parent)
    : PdfPageManagerDialog(initial_pdf_path.isEmpty() ? QStringList() : QStringList{initial_pdf_path}, parent)
{
}

PdfPageManagerDialog::PdfPageManagerDialog(const QStringList &initial_pdf_path, QWidget *parent)
    : QDialog(parent), initial_pdf_path_(initial_pdf_path), pages_(new PageListEditor(this)),
      transforms_(std::make_unique<PageTransforms>(*pages_, this)),
      blank_(std::make_unique<BlankPageSweep>(*pages_, this))
{
    // Registers PageItemData with Qt's meta-type system before any list item or signal carries it.
    qRegisterMetaType<PageItemData>();
    setWindowTitle(QStringLiteral("📄 QUẢN LÝ & CHỈNH SỬA TRANG PDF — Thêm, Xóa, Sắp Xếp & Xoay Trang"));
    setFont(ui_font());
    size_to_primary_screen(this, 0.94, 0.92, QSize(1150, 660), QSize(1480, 920), QSize(1420, 860));
    // The minimum size is capped by the screen's available area: on a 1024×600 area it becomes
    // 1024×560.
    if (const QScreen *screen = QGuiApplication::primaryScreen()) {
        const QSize area = screen->availableGeometry().size();
        setMinimumSize(std::min(1080, area.width()), std::min(560, area.height()));
    } else {
        setMinimumSize(1080, 560);
    }
    // The interface and shortcuts are built before the connection below, because its handler uses
    // lbl_page_count_ and exports_, both created by build_ui.
    build_ui();
    build_shortcuts();
    connect(pages_, &PageListEditor::labels_updated, this, [this](int count) {
        lbl_page_count_->setText(QStringLiteral("Tổng cộng: %1 trang").arg(count));
        exports_->update_overwrite_tip();
    });
    // Sets the count label once for the still empty list.
    pages_->update_item_labels();
}

PdfPageManagerDialog::~PdfPageManagerDialog() = default;

void PdfPageManagerDialog::load_initial_files()
{
    // Runs only once; later calls do nothing.
    if (initial_loaded_)
        return;
    initial_loaded_ = true;
    QStringList existing;
    // Paths that no longer exist are dropped without a message before loading.
    for (const QString &path : initial_pdf_path_)
        if (QFileInfo::exists(path))
            existing << path;
    pages_->load_paths(existing, true);
}

// The public actions forward to the part that does the work: the list editor for loading, moving
// and deleting; the transforms for rotating, flipping, cropping, merging and zooming; and the
// exports and the blank-page sweep.
void PdfPageManagerDialog::load_image_file(const QString &path, bool append) { pages_->load_image_file(path, append); }
void PdfPageManagerDialog::load_pdf_file(const QString &path, bool append) { pages_->load_pdf_file(path, append); }
void PdfPageManagerDialog::move_selected_left() { pages_->move_selected_left(); }
void PdfPageManagerDialog::move_selected_right() { pages_->move_selected_right(); }
void PdfPageManagerDialog::move_selected_to_first() { pages_->move_selected_to_first(); }
void PdfPageManagerDialog::move_selected_to_last() { pages_->move_selected_to_last(); }
void PdfPageManagerDialog::delete_selected_pages() { pages_->delete_selected_pages(); }
void PdfPageManagerDialog::clear_all_pages() { pages_->clear_all_pages(); }
void PdfPageManagerDialog::undo_delete() { pages_->undo_delete(); }
void PdfPageManagerDialog::rotate_selected_pages(int angle_delta) { transforms_->rotate_selected_pages(angle_delta); }
void PdfPageManagerDialog::flip_selected_pages(bool horizontal, bool vertical)
{
    transforms_->flip_selected_pages(horizontal, vertical);
}
void PdfPageManagerDialog::crop_selected_page() { transforms_->crop_selected_page(); }
void PdfPageManagerDialog::merge_selected_pages() { transforms_->merge_selected_pages(); }
void PdfPageManagerDialog::zoom_selected() { transforms_->zoom_item(); }
// The three export actions differ only in the Kind they pass.
void PdfPageManagerDialog::export_pdf() { exports_->export_pages(PageExports::Kind::All); }
void PdfPageManagerDialog::export_selected_pages() { exports_->export_pages(PageExports::Kind::Selected); }
void PdfPageManagerDialog::export_and_delete_selected() { exports_->export_pages(PageExports::Kind::SelectedThenDelete); }
void PdfPageManagerDialog::delete_blank_pages() { blank_->delete_blank_pages(); }

void PdfPageManagerDialog::done(int result)
{
    // Tells the list editor the window is closed; showEvent reverses this when the window is shown
    // again.
    pages_->set_closed(true);
    QDialog::done(result);
}

void PdfPageManagerDialog::reject()
{
    // Only unsaved edits prompt. No is the default answer, and any answer but Yes keeps the window
    // open. Esc, through QDialog, and the Đóng button both come here.
    if (pages_->has_unsaved_edits() &&
        prompts::question(this, QStringLiteral("Xác nhận đóng"),
                          QStringLiteral("Danh sách trang có thay đổi chưa được lưu (gộp, xoay, lật, crop, xóa, sắp "
                                         "xếp trang...).\nĐóng cửa sổ sẽ bỏ toàn bộ các thay đổi này.\n\nBạn có chắc "
                                         "chắn muốn đóng mà không lưu không?"),
                          QMessageBox::Yes | QMessageBox::No, QMessageBox::No) != QMessageBox::Yes)
        return;
    QDialog::reject();
}

void PdfPageManagerDialog::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // The base handler runs first; the editor is then told the window is open again.
    pages_->set_closed(false);
    // The window draws first; the pages then come in while it stays drawn.
    if (!initial_loaded_)
        QTimer::singleShot(0, this, &PdfPageManagerDialog::load_initial_files);
}

void PdfPageManagerDialog::build_ui()
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(12, 12, 12, 12);
    layout->setSpacing(10);
    layout->addWidget(build_header());
    layout->addLayout(build_toolbar_1());
    layout->addLayout(build_toolbar_2());

    // The list widget belongs to the page editor; the window only styles it and places it.
    SmoothDragListWidget *list_widget = pages_->list();
    name_widget(list_widget, QStringLiteral("list_widget"));
    list_widget->setStyleSheet(QLatin1String(LIST_QSS));
    // The labels' font is the list's own, which their delegate measures them in.
    QFont label_font = ui_font();
    label_font.setPointSizeF(9);
    label_font.setBold(true);
    list_widget->setFont(label_font);
    // Labels wrap; a file name too long for its line is shortened in its middle.
    list_widget->setWordWrap(true);
    list_widget->setItemDelegate(new PageItemDelegate(list_widget));
    layout->addWidget(list_widget, 1);
    layout->addLayout(build_bottom_row());

    // After a model move, the labels are renumbered from the event loop 50 ms after the signal,
    // not inside it.
    connect(list_widget->model(), &QAbstractItemModel::rowsMoved, this,
            [this] { QTimer::singleShot(50, pages_, &PageListEditor::update_item_labels); });
    // A reorder finished by the list's own drag relabels at once.
    connect(list_widget, &SmoothDragListWidget::itemsReordered, pages_, &PageListEditor::update_item_labels);
    // A double click zooms that item, and the list's own zoom request zooms the row it names.
    connect(list_widget, &QListWidget::itemDoubleClicked, this,
            [this](QListWidgetItem *item) { transforms_->zoom_item(item); });
    connect(list_widget, &SmoothDragListWidget::zoomRequested, this, [this](int row) { transforms_->zoom_row(row); });
}

QWidget *PdfPageManagerDialog::build_header()
{
    auto *header = new QWidget;
    auto *box = new QVBoxLayout(header);
    box->setContentsMargins(0, 0, 0, 0);
    box->setSpacing(2);
    box->addWidget(styled_label(QStringLiteral("📄 QUẢN LÝ & CHỈNH SỬA TRANG PDF"),
                                font_css(13, true) + QStringLiteral(" color: #1E3A8A;")));
    box->addWidget(styled_label(
        QStringLiteral("Sử dụng nút bấm ⬅️ Sang Trái / ➡️ Sang Phải (hoặc kéo thả) để sắp xếp thứ tự • "
                       "Thêm/Chèn/Xóa trang (Ctrl+Z để Hoàn tác) • Xoay lật trang"),
        font_css(9.5, false) + QStringLiteral(" color: #475569;")));
    return header;
}

QLayout *PdfPageManagerDialog::build_toolbar_1()
{
    // Both tool rows wrap where the window is too narrow for their buttons.
    auto *row = new FlowLayout(nullptr, 6);
    // Each first-row button is made plain and connected to either a lambda or a member function of
    // the window; the button is returned so it can be styled further.
    const auto add = [&](const ButtonSpec &spec, auto slot) {
        QPushButton *button = plain(tool_button(spec, 9, TOOLBAR_1_SHAPE));
        connect(button, &QPushButton::clicked, this, slot);
        row->addWidget(button);
        return button;
    };
    add({"📂 Nạp File PDF", "Chọn một hoặc nhiều file PDF / tệp ảnh cùng lúc để quản lý",
         {"#2563EB", "#1D4ED8", "#1D4ED8"}},
        [this] { pages_->browse_and_load(); });
    add({"➕ Chèn PDF", "Chèn thêm một hoặc nhiều file PDF mới vào danh sách hiện tại", {"#059669", "#047857", "#047857"}},
        [this] { pages_->browse_and_insert_pdfs(); });
    add({"🖼️ Chèn Ảnh",
         "Chèn thêm một hoặc nhiều file hình ảnh (PNG, JPG, BMP, WEBP...) vào vị trí đang chọn",
         {"#7C3AED", "#6D28D9", "#5B21B6"}},
        [this] { pages_->browse_and_insert_images(); });
    add({"❌ Xóa Trang Chọn", "Xóa (các) trang đang chọn khỏi tài liệu PDF thành phẩm (Phím tắt: Delete)",
         {"#DC2626", "#B91C1C", "#B91C1C"}},
        &PdfPageManagerDialog::delete_selected_pages);
    add({"🗑️ Xóa Trang Trắng",
         "Tự động quét phát hiện trang trắng/trống, hiển thị hình thu nhỏ để xem lại trước khi xóa",
         {"#E11D48", "#BE123C", "#BE123C"}},
        &PdfPageManagerDialog::delete_blank_pages);
    add({"↩️ Hoàn Tác", "Khôi phục lại thao tác xóa trang gần nhất (Phím tắt: Ctrl + Z)",
         {"#D97706", "#B45309", "#B45309"}},
        &PdfPageManagerDialog::undo_delete);
    QPushButton *clear = add({"🧹 Xóa TẤT CẢ", nullptr, {"#6B7280", "#4B5563", "#4B5563"}},
                             &PdfPageManagerDialog::clear_all_pages);
    // Lightens the clear-all button: its style sheet's bold weight, if make_button wrote one,
    // becomes 600.
    clear->setStyleSheet(clear->styleSheet().replace(QStringLiteral("font-weight: bold"),
                                                     QStringLiteral("font-weight: 600")));
    // The stretch pushes the page count label to the row's right end.
    row->add_stretch();
    lbl_page_count_ = styled_label(QString(), font_css(10, true) + QStringLiteral(" color: #1E3A8A;"));
    name_widget(lbl_page_count_, QStringLiteral("lbl_page_count"));
    row->addWidget(lbl_page_count_);
    return row;
}

QLayout *PdfPageManagerDialog::build_toolbar_2()
{
    auto *row = new FlowLayout(nullptr, 4);
    // With auto_default false the button is made plain; with true it keeps make_button's own
    // default settings.
    const auto add = [&](const ButtonSpec &spec, const ButtonShape &shape, auto slot, bool auto_default) {
        QPushButton *button = tool_button(spec, 9, shape);
        if (!auto_default)
            plain(button);
        connect(button, &QPushButton::clicked, this, slot);
        row->addWidget(button);
    };
    // The zoom, crop and merge buttons are plain.
    add({"🔍 Phóng To",
         "Xem trước hình ảnh trang PDF bản đẹp kích thước lớn (Hoặc nhấp đúp chuột vào bất kỳ trang nào)",
         {"#0284C7", "#0369A1", "#0369A1"}},
        EDIT_SHAPE, &PdfPageManagerDialog::zoom_selected, false);
    add({"✂️ Crop Trang", "Cắt / Crop vùng chọn trực quan cho trang PDF đang chọn", {"#10B981", "#059669", "#059669"}},
        EDIT_SHAPE, &PdfPageManagerDialog::crop_selected_page, false);
    add({"📖 Gộp Trang Đôi",
         "Gộp 2 trang đơn thành 1 trang đôi (Trang trái + Trang phải theo đúng chiều hướng hiện tại)",
         {"#0D9488", "#0F766E", "#0F766E"}},
        EDIT_SHAPE, &PdfPageManagerDialog::merge_selected_pages, false);

    row->addWidget(styled_label(QStringLiteral(" ↔️ Sắp xếp:"), font_css(9, true) + QStringLiteral(" color: #0369A1;")));
    constexpr ButtonColours SKY{"#0284C7", "#0369A1", "#0369A1"};
    constexpr ButtonColours TEAL{"#0D9488", "#0F766E", "#0F766E"};
    constexpr ButtonColours PURPLE{"#7C3AED", "#6D28D9", "#6D28D9"};
    // The arrange, rotate and flip buttons keep make_button's default settings.
    add({"⬅️ Trái", "Di chuyển (các) trang đang chọn sang trái 1 vị trí (Phím tắt: Alt + Mũi tên Trái)", SKY},
        ARRANGE_SHAPE, &PdfPageManagerDialog::move_selected_left, true);
    add({"➡️ Phải", "Di chuyển (các) trang đang chọn sang phải 1 vị trí (Phím tắt: Alt + Mũi tên Phải)", SKY},
        ARRANGE_SHAPE, &PdfPageManagerDialog::move_selected_right, true);
    add({"⏮️ Đầu", "Chuyển (các) trang đang chọn lên vị trí đầu tiên", TEAL}, ARRANGE_SHAPE,
        &PdfPageManagerDialog::move_selected_to_first, true);
    add({"⏭️ Cuối", "Chuyển (các) trang đang chọn xuống vị trí cuối cùng", TEAL}, ARRANGE_SHAPE,
        &PdfPageManagerDialog::move_selected_to_last, true);

    row->addWidget(
        styled_label(QStringLiteral(" 🔄 Xoay & Lật:"), font_css(9, true) + QStringLiteral(" color: #6D28D9;")));
    // A left quarter turn is passed as 270, three right quarter turns, so the deltas given are
    // always 90, 180 or 270.
    add({"↶ Trái 90°", "Xoay trang sang trái 90 độ", PURPLE}, ARRANGE_SHAPE, [this] { rotate_selected_pages(270); },
        true);
    add({"🔄 180°", "Xoay ngược trang 180 độ", PURPLE}, ARRANGE_SHAPE, [this] { rotate_selected_pages(180); }, true);
    add({"↷ Phải 90°", "Xoay trang sang phải 90 độ", PURPLE}, ARRANGE_SHAPE, [this] { rotate_selected_pages(90); },
        true);
    // Each flip button sets one axis, although flip_selected_pages takes both flags.
    add({"↔️ Lật Ngang", "Lật đối xứng trang theo chiều ngang (Mirror Left-Right)", SKY}, ARRANGE_SHAPE,
        [this] { flip_selected_pages(true, false); }, true);
    add({"↕️ Lật Đứng", "Lật đối xứng trang theo chiều dọc (Mirror Top-Bottom)", SKY}, ARRANGE_SHAPE,
        [this] { flip_selected_pages(false, true); }, true);
    return row;
}

QLayout *PdfPageManagerDialog::build_bottom_row()
{
    // The options and the export buttons go onto a second line, at its right end,
    // where the window is too narrow.
    auto *row = new FlowLayout(nullptr, 6);
    constexpr ButtonColours SLATE_BUTTON{"#475569", "#334155", "#1E293B"};
    QPushButton *select_all = tool_button({"✅ Chọn tất cả", nullptr, SLATE_BUTTON}, 9, TOOLBAR_1_SHAPE);
    QPushButton *select_none = tool_button({"❌ Bỏ chọn", nullptr, SLATE_BUTTON}, 9, TOOLBAR_1_SHAPE);
    // These two buttons act on the list's selection directly, not through the page editor.
    connect(select_all, &QPushButton::clicked, this, [this] { pages_->list()->selectAll(); });
    connect(select_none, &QPushButton::clicked, this, [this] { pages_->list()->clearSelection(); });
    row->addWidget(select_all);
    row->addWidget(select_none);
    row->add_stretch();

    auto *chk_auto_open = new QCheckBox(QStringLiteral("📂 Tự động mở file khi xuất"));
    chk_auto_open->setStyleSheet(QStringLiteral("font-weight: bold; color: #1E293B;"));
    name_widget(chk_auto_open, QStringLiteral("chk_auto_open"));
    auto *chk_overwrite = new QCheckBox(QStringLiteral("💾 Lưu đè file gốc"));
    chk_overwrite->setStyleSheet(QStringLiteral("font-weight: bold; color: #DC2626;"));
    // Its tool tip follows the list (PageExports::update_overwrite_tip).
    name_widget(chk_overwrite, QStringLiteral("chk_overwrite"));
    // One above the other, so the export buttons keep their whole texts on a 1366 px screen.
    auto *boxes_host = new QWidget;
    auto *boxes = new QVBoxLayout(boxes_host);
    boxes->setContentsMargins(0, 0, 0, 0);
    boxes->setSpacing(2);
    boxes->addWidget(chk_auto_open);
    boxes->addWidget(chk_overwrite);
    row->addWidget(boxes_host);
    // PageExports is built here because it needs both check boxes. The constructor's
    // labels_updated handler calls its update_overwrite_tip, so that handler depends on build_ui
    // having run.
    exports_ = std::make_unique<PageExports>(*pages_, this, initial_pdf_path_, chk_auto_open, chk_overwrite);

    const auto export_button = [&](const ButtonSpec &spec) {
        QPushButton *button = tool_button(spec, 10.5, EXPORT_SHAPE);
        // Export buttons are larger (10.5 points) and show a pointing-hand cursor.
        button->setCursor(Qt::PointingHandCursor);
        row->addWidget(button);
        return button;
    };
    // Only the selected-pages export is the default button. Saving everything, and saving then
    // deleting, are plain, so neither takes Return as a default button.
    QPushButton *btn_export_all = plain(export_button({"🚀 LƯU TOÀN BỘ", "Xuất toàn bộ các trang đang quản lý thành 1 file PDF hoàn chỉnh",
                                          {"#059669", "#047857", "#047857"}}));
    QPushButton *btn_export_selected = export_button(
        {"📋 LƯU TRANG ĐÃ CHỌN",
         "Lưu các trang đang chọn thành file PDF mới và đánh dấu đã xuất mà không xóa khỏi danh sách",
         {"#2563EB", "#1D4ED8", "#1D4ED8"}});
    btn_export_selected->setDefault(true);
    QPushButton *btn_export_delete = plain(export_button(
        {"🗑️ LƯU && XÓA TRANG ĐÃ CHỌN",
         "Lưu các trang đang chọn thành file PDF mới và tự động xóa các trang đó khỏi danh sách",
         {"#D97706", "#B45309", "#B45309"}}));
    name_widget(btn_export_all, QStringLiteral("btn_export_all"));
    name_widget(btn_export_selected, QStringLiteral("btn_export_selected"));
    name_widget(btn_export_delete, QStringLiteral("btn_export_delete"));
    connect(btn_export_all, &QPushButton::clicked, this, &PdfPageManagerDialog::export_pdf);
    connect(btn_export_selected, &QPushButton::clicked, this, &PdfPageManagerDialog::export_selected_pages);
    connect(btn_export_delete, &QPushButton::clicked, this, &PdfPageManagerDialog::export_and_delete_selected);

    // The Đóng button calls reject, so unsaved edits still prompt.
    QPushButton *close = plain(new QPushButton(QStringLiteral("Đóng")));
    connect(close, &QPushButton::clicked, this, &QDialog::reject);
    row->addWidget(close);
    return row;
}

void PdfPageManagerDialog::build_shortcuts()
{
    // Each shortcut belongs to the window, uses the given context and is connected to a member
    // function or a lambda; the QShortcut is returned so a caller can adjust it.
    const auto shortcut = [this](const QKeySequence &keys, Qt::ShortcutContext context, auto slot) {
        auto *s = new QShortcut(keys, this);
        s->setContext(context);
        connect(s, &QShortcut::activated, this, slot);
        return s;
    };
    // Window shortcuts: an application shortcut also fires from one of the
    // manager's own modal dialogs while a popup is open there (a file name's
    // completion list), so Return in a file dialog would save pages.
    shortcut(QKeySequence(Qt::Key_Delete), Qt::WindowShortcut, &PdfPageManagerDialog::delete_selected_pages);
    shortcut(QKeySequence(Qt::CTRL | Qt::Key_Z), Qt::WindowShortcut, &PdfPageManagerDialog::undo_delete);
    shortcut(QKeySequence(Qt::ALT | Qt::Key_Left), Qt::WindowShortcut, &PdfPageManagerDialog::move_selected_left);
    shortcut(QKeySequence(Qt::ALT | Qt::Key_Right), Qt::WindowShortcut, &PdfPageManagerDialog::move_selected_right);
    // Return and Enter export the selection; auto-repeat is off, so a held key exports only once.
    for (int key : {Qt::Key_Return, Qt::Key_Enter})
        shortcut(QKeySequence(key), Qt::WindowShortcut, &PdfPageManagerDialog::export_selected_pages)
            ->setAutoRepeat(false);
    // Space, plus and equals zoom only while no text field has the focus.
    for (int key : {Qt::Key_Space, Qt::Key_Plus, Qt::Key_Equal})
        shortcut(QKeySequence(key), Qt::WindowShortcut, [this] {
            if (zoom_key_allowed())
                zoom_selected();
        });
}

bool PdfPageManagerDialog::zoom_key_allowed() const
{
    // With no focus widget every cast gives null, so zooming is allowed.
    const QWidget *focus = focusWidget();
    return !qobject_cast<const QLineEdit *>(focus) && !qobject_cast<const QTextEdit *>(focus) &&
           !qobject_cast<const QPlainTextEdit *>(focus);
}

void PdfPageManagerDialog::keyPressEvent(QKeyEvent *event)
{
    // A held Esc repeats on after the zoom it closed: only a press of its own closes the window.
    if (event->key() == Qt::Key_Escape && event->isAutoRepeat()) {
        event->accept();
        return;
    }
    // While a line edit, text edit or plain text edit has the focus, every key except a repeated
    // Esc gets the dialog's default handling.
    if (!zoom_key_allowed()) {
        QDialog::keyPressEvent(event);
        return;
    }
    // Return or Enter reaching this handler exports once per press; repeats are accepted here and
    // not passed on to QDialog.
    if (is_return_key(event->key())) {
        if (!event->isAutoRepeat())
            export_selected_pages();
        event->accept();
        return;
    }
    // A zoom key reaching this handler zooms the selection.
    if (is_zoom_key(event->key())) {
        zoom_selected();
        event->accept();
        return;
    }
    // Every other key, a first Esc press included, goes to QDialog, whose Esc handling calls
    // reject.
    QDialog::keyPressEvent(event);
}
