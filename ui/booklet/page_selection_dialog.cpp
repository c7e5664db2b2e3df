#include "ui/booklet/page_selection_dialog.h"

#include "pdf/booklet/booklet_pdf_engine.h"
#include "pdf/booklet/booklet_selection.h"
#include "pdf/output_paths.h"
#include "ui/booklet/booklet_choices.h"
#include "ui/booklet/booklet_preview_dialog.h"
#include "ui/booklet/dialog_parts.h"
#include "ui/booklet/guarded_slot.h"
#include "ui/services/prompts.h"
#include "widgets/flow_layout.h"
#include "widgets/image_zoom_dialog.h"
#include "widgets/page_picture.h"
#include "widgets/screen_sizing.h"
#include "widgets/smooth_scroll_area.h"
#include "widgets/toast_notification.h"
#include "widgets/widget_style.h"

#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QFile>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTextEdit>
#include <QVBoxLayout>

#include <stdexcept>

namespace {

bool is_text_field(const QWidget *w)
{
    return qobject_cast<const QLineEdit *>(w) || qobject_cast<const QTextEdit *>(w) ||
           qobject_cast<const QPlainTextEdit *>(w);
}

}  // namespace

PageSelectionDialog::PageSelectionDialog(const QString &processed_pdf_path, const QString &default_output_path,
                                         BookletPreviewDialog *preview_dialog, QWidget *parent)
    : QDialog(parent ? parent : preview_dialog),
      processed_pdf_path(processed_pdf_path),
      default_output_path(default_output_path),
      preview_dialog(preview_dialog)
{
    setWindowTitle(QStringLiteral("📋 Chọn Trang Chỉ Định để Xuất"));
    setFont(ui_font());
    size_to_primary_screen(this, 0.94, 0.92, QSize(1000, 580), QSize(1450, 880), QSize(1350, 800));
    set_minimum_within_screen(this, QSize(900, 520));
    setStyleSheet(QStringLiteral("PageSelectionDialog { background-color: #F1F5F9; }"));
    _build_ui();
    _reload_pages();
    qApp->installEventFilter(this);
    keys_taken_ = true;
}

PageSelectionDialog::~PageSelectionDialog() { _end_key_handling(); }

void PageSelectionDialog::_build_ui()
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(12, 12, 12, 12);
    layout->setSpacing(10);
    lbl_header = new QLabel(QStringLiteral("📋 CHỌN TRANG CHỈ ĐỊNH ĐỂ XUẤT FILE LẺ"));
    name_widget(lbl_header, QStringLiteral("lbl_header"), false);
    lbl_header->setTextFormat(Qt::PlainText);
    lbl_header->setStyleSheet(font_css(12, true) + QStringLiteral(" color: #1E3A8A;"));
    layout->addWidget(lbl_header);
    layout->addWidget(_build_toolbar());

    grid_host_ = new QWidget;
    grid_host_->setStyleSheet(QStringLiteral("background-color: #F8FAFC;"));
    grid_ = new QGridLayout(grid_host_);
    grid_->setSpacing(10);
    grid_->setContentsMargins(10, 10, 10, 10);
    grid_->setAlignment(Qt::AlignTop | Qt::AlignLeft);
    scroll_area = new SmoothScrollArea;
    name_widget(scroll_area, QStringLiteral("scroll_area"));
    scroll_area->setWidgetResizable(true);
    scroll_area->setWidget(grid_host_);
    scroll_area->setStyleSheet(QStringLiteral("QScrollArea { border: 1px solid #CBD5E1; background-color: #F8FAFC; }"));
    scroll_area->verticalScrollBar()->setSingleStep(35);
    layout->addWidget(scroll_area, 1);
    layout->addWidget(_build_bottom_bar());
    point_at_buttons(this);
}

QWidget *PageSelectionDialog::_build_toolbar()
{
    // Wraps onto a second line, the count at its right end, where the window is narrow.
    auto *bar = new QWidget;
    auto *row = new FlowLayout(bar, 8);
    QLabel *label = caption_label(QStringLiteral("Dạng hiển thị:"));
    cmb_view = new QComboBox;
    name_widget(cmb_view, QStringLiteral("cmb_view"));
    cmb_view->addItem(QStringLiteral("📄 Trang đơn riêng (Chỉ lấy 1 bên Trái/Phải)"),
                      booklet::option_text(PICK_SINGLE));
    cmb_view->addItem(QStringLiteral("📖 Trang đôi ghép (Dạng tờ đôi)"), booklet::option_text(PICK_SPREADS));
    widen_to_items(cmb_view);
    btn_select_all = make_named_button(QStringLiteral("btn_select_all"), QStringLiteral("✅ Chọn tất cả"),
                                       palette::GREEN, 9.5, kButtonShape);
    btn_select_none = make_named_button(QStringLiteral("btn_select_none"), QStringLiteral("❌ Bỏ chọn tất cả"),
                                        palette::RED, 9.5, kButtonShape);
    btn_reset_numbering = make_named_button(QStringLiteral("btn_reset_numbering"), QStringLiteral("🏷️ Reset đánh số trang"),
                                            palette::SLATE, 9.5, kButtonShape);
    btn_reset_numbering->setToolTip(QStringLiteral("Xóa đánh số trang tự động và quay về hiển thị tên trang gốc"));
    lbl_count = new QLabel;
    name_widget(lbl_count, QStringLiteral("lbl_count"), false);
    lbl_count->setStyleSheet(font_css(10, true) + QStringLiteral(" color: #4338CA;"));
    row->addWidget(label);
    row->addWidget(cmb_view);
    row->addWidget(new QLabel(QStringLiteral(" | ")));
    row->addWidget(btn_select_all);
    row->addWidget(btn_select_none);
    row->addWidget(btn_reset_numbering);
    row->add_stretch();
    row->addWidget(lbl_count);

    connect_guarded(cmb_view, &QComboBox::currentIndexChanged, this, "PageSelectionDialog::_reload_pages",
                    [this] { _reload_pages(); });
    connect_guarded(btn_select_all, &QPushButton::clicked, this, "PageSelectionDialog::_select_all",
                    [this] { _select_all(); });
    connect_guarded(btn_select_none, &QPushButton::clicked, this, "PageSelectionDialog::_select_none",
                    [this] { _select_none(); });
    connect_guarded(btn_reset_numbering, &QPushButton::clicked, this, "PageSelectionDialog::_reset_numbering",
                    [this] { _reset_numbering(); });
    return bar;
}

QWidget *PageSelectionDialog::_build_bottom_bar()
{
    QWidget *bar = nullptr;
    QHBoxLayout *row = flat_row(bar, 8);
    QLabel *label = caption_label(QStringLiteral("Lưu file chỉ định tại:"));
    txt_output = new QLineEdit(default_output_path);
    name_widget(txt_output, QStringLiteral("txt_output"));
    btn_browse_output = make_named_button(QStringLiteral("btn_browse_output"), QStringLiteral("Chọn Vị Trí..."),
                                          palette::SLATE, 9.5, kButtonShape);
    btn_export = make_named_button(QStringLiteral("btn_export"), QStringLiteral("📤 XUẤT TRANG ĐÃ CHỌN"),
                                   palette::BLUE, 9.5, kButtonShape);
    btn_export->setDefault(true);
    btn_close = make_named_button(QStringLiteral("btn_close"), QStringLiteral("Đóng"),
                                  palette::SLATE, 9.5, kButtonShape);
    row->addWidget(label);
    row->addWidget(txt_output, 1);
    row->addWidget(btn_browse_output);
    row->addWidget(btn_export);
    row->addWidget(btn_close);
    connect_guarded(btn_browse_output, &QPushButton::clicked, this, "PageSelectionDialog: output place",
                    [this] { _choose_output_place(); });
    connect_guarded(btn_export, &QPushButton::clicked, this, "PageSelectionDialog::_export_selected",
                    [this] { _export_selected(); });
    connect_guarded(btn_close, &QPushButton::clicked, this, "PageSelectionDialog: close", [this] { reject(); });
    return bar;
}

booklet::OutputMode PageSelectionDialog::view() const
{
    return booklet::parse_option<booklet::OutputMode>(cmb_view->currentData().toString());
}

void PageSelectionDialog::_reload_pages()
{
    document_ = mu::Document();
    total_pages = 0;
    if (preview_dialog) {
        booklet::ProcessingOptions options = preview_dialog->build_processing_options();
        options.output_mode = view();
        booklet::process_pdf(preview_dialog->input_path(), processed_pdf_path, options, true);
    }
    document_ = mu::Document::open(QFile::encodeName(processed_pdf_path).toStdString());
    total_pages = document_.page_count();
    selection.reset(total_pages);
    lbl_header->setText(picker_header_text(total_pages, view()));
    _clear_cards();
    for (int i = 0; i < total_pages; ++i) {
        page_widgets.push_back(_build_card(i));
        grid_->addWidget(page_widgets.back().frame, i / 5, i % 5);
    }
    _update_visuals();
}

void PageSelectionDialog::_choose_output_place()
{
    ask_save_path(this, QStringLiteral("Chọn vị trí lưu file PDF"), txt_output, default_output_path);
}

void PageSelectionDialog::_export_selected()
{
    if (selection.selected_pages.empty()) {
        prompts::warning(this, QStringLiteral("Thông báo"), QStringLiteral("Vui lòng chọn ít nhất 1 trang để xuất."));
        return;
    }
    const QString path =
        ask_save_path(this, QStringLiteral("Lưu file PDF trang chỉ định"), txt_output, default_output_path);
    if (path.isEmpty())
        return;

    const bool cover_first = preview_dialog ? preview_dialog->keeps_first_intact() : true;
    try {
        if (!document_.is_open())
            throw std::runtime_error("no processed booklet is open");
        booklet::write_page_selection(document_,
                                      export_plan(selection.selected_pages, total_pages, view(), cover_first), path);
    } catch (const std::exception &e) {
        prompts::critical(this, QStringLiteral("Lỗi xuất file"),
                          QStringLiteral("Không thể xuất file PDF:\n%1").arg(QString::fromUtf8(e.what())));
        return;
    }
    const int saved = static_cast<int>(selection.selected_pages.size());
    for (const int i : selection.selected_pages)
        ++exported_counts[i];
    selection.select_none();
    _update_visuals();
    show_toast(this, QStringLiteral("🎉 Đã xuất %1 trang chỉ định thành công!").arg(saved), path);
}

void PageSelectionDialog::_zoom_page(int i)
{
    if (!document_.is_open() || i < 0 || i >= total_pages)
        return;
    const QPixmap picture = QPixmap::fromImage(render_page_image(document_, i, 150));
    ImageZoomDialog zoom(picture, QStringLiteral("Xem Phóng To — %1 %2").arg(card_kind_word(view())).arg(i + 1), this);
    zoom.exec();
}

void PageSelectionDialog::_zoom_current()
{
    if (total_pages <= 0)
        return;
    int target = 0;
    if (selection.last_clicked_idx && *selection.last_clicked_idx < total_pages)
        target = *selection.last_clicked_idx;
    else if (!selection.selected_pages.empty())
        target = *selection.selected_pages.begin();
    _zoom_page(target);
}

void PageSelectionDialog::_move_current(int step, Qt::KeyboardModifiers modifiers)
{
    const std::optional<int> target = arrow_target(selection.last_clicked_idx, step, total_pages);
    if (!target)
        return;
    _handle_card_click(*target, modifiers);
    scroll_area->ensureWidgetVisible(page_widgets[static_cast<size_t>(*target)].frame, 20, 20);
}

bool PageSelectionDialog::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::KeyPress) {
        auto *widget = qobject_cast<QWidget *>(watched);
        // Only keys aimed at this window, not at a box or dialog it opened.
        if (widget && widget->window() == this) {
            bool handled = false;
            const bool typing = is_text_field(widget) || is_text_field(QApplication::focusWidget());
            run_guarded([&] { handled = _handle_key(static_cast<QKeyEvent *>(event), typing); });
            return handled;
        }
        return false;
    }
    if (event->type() == QEvent::MouseButtonPress) {
        const QVariant index = watched->property("card_index");
        if (index.isValid()) {
            // Any button selects; the right one then opens the numbering menu.
            const auto *mouse = static_cast<QMouseEvent *>(event);
            const int i = index.toInt();
            run_guarded([&] {
                _handle_card_click(i, mouse->modifiers());
                if (mouse->button() == Qt::RightButton)
                    _show_numbering_menu(i, mouse->globalPosition().toPoint());
            });
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

bool PageSelectionDialog::_handle_key(QKeyEvent *event, bool typing)
{
    const int key = event->key();
    if (key == Qt::Key_Return || key == Qt::Key_Enter) {
        _export_selected();
        return true;
    }
    if (typing)
        return false;
    switch (key) {
    case Qt::Key_Right: _move_current(1, event->modifiers()); return true;
    case Qt::Key_Left: _move_current(-1, event->modifiers()); return true;
    case Qt::Key_Down: _move_current(5, event->modifiers()); return true;
    case Qt::Key_Up: _move_current(-5, event->modifiers()); return true;
    case Qt::Key_Space:
    case Qt::Key_Plus:
    case Qt::Key_Equal: _zoom_current(); return true;
    default: return false;
    }
}

void PageSelectionDialog::_end_key_handling()
{
    if (keys_taken_) {
        qApp->removeEventFilter(this);
        keys_taken_ = false;
    }
}

void PageSelectionDialog::done(int result)
{
    _end_key_handling();
    document_ = mu::Document();
    QDialog::done(result);
}

void PageSelectionDialog::closeEvent(QCloseEvent *event)
{
    _end_key_handling();
    document_ = mu::Document();
    QDialog::closeEvent(event);
}
