/*
 * Implements the page picker dialog. On construction it runs the booklet engine into the processed
 * file, opens that file and hands its pages to a PageCardGrid; when that first load fails, the
 * dialog refuses to show itself. Each change of the view combo box processes and reloads again.
 * The grid's signals update the count label, ask for zooms and trigger exports. An export turns
 * the grid's selection into export_plan's page list for booklet::write_page_selection. Loading,
 * zooming and exporting share the open document, and _release drops it when the dialog finishes or
 * closes.
 */
#include "ui/booklet/page_selection_dialog.h"

#include "pdf/booklet/booklet_pdf_engine.h"
#include "pdf/booklet/booklet_selection.h"
#include "pdf/output_paths.h"
#include "ui/booklet/booklet_choices.h"
#include "ui/booklet/dialog_parts.h"
#include "ui/booklet/guarded_slot.h"
#include "ui/booklet/page_card_grid.h"
#include "ui/services/prompts.h"
#include "widgets/flow_layout.h"
#include "widgets/image_zoom_dialog.h"
#include "widgets/page_picture.h"
#include "widgets/screen_sizing.h"
#include "widgets/toast_notification.h"
#include "widgets/widget_style.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QFile>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include <stdexcept>

PageSelectionDialog::PageSelectionDialog(const QString &processed_pdf_path, const QString &default_output_path,
                                         PickerInput input, QWidget *parent)
    : QDialog(parent),
      processed_pdf_path(processed_pdf_path),
      default_output_path(default_output_path),
      input_(std::move(input))
{
    setWindowTitle(QStringLiteral("📋 Chọn Trang Chỉ Định để Xuất"));
    setFont(ui_font());
    size_to_primary_screen(this, 0.94, 0.92, QSize(1000, 580), QSize(1450, 880), QSize(1350, 800));
    set_minimum_within_screen(this, QSize(900, 520));
    setStyleSheet(QStringLiteral("PageSelectionDialog { background-color: #F1F5F9; }"));
    _build_ui();
    // The dialog is not shown yet, so a failure is reported on the parent when there is one.
    // opened_ records the result for exec().
    opened_ = _reload_pages(parent ? parent : this);
    // The grid takes the keys only for a picker that will open.
    if (opened_)
        cards_->take_keys();
}

// After a failed first load, exec() returns Rejected without showing the window.
int PageSelectionDialog::exec() { return opened_ ? QDialog::exec() : QDialog::Rejected; }

PageSelectionDialog::~PageSelectionDialog() = default;

void PageSelectionDialog::_build_ui()
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(12, 12, 12, 12);
    layout->setSpacing(10);
    lbl_header = new QLabel(QStringLiteral("📋 CHỌN TRANG CHỈ ĐỊNH ĐỂ XUẤT FILE LẺ"));
    name_widget(lbl_header, QStringLiteral("lbl_header"));
    lbl_header->setTextFormat(Qt::PlainText);
    lbl_header->setStyleSheet(font_css(12, true) + QStringLiteral(" color: #1E3A8A;"));
    layout->addWidget(lbl_header);
    layout->addWidget(_build_toolbar());

    cards_ = new PageCardGrid;
    // The grid reports the selected and total counts, and the label is rewritten from them.
    connect(cards_, &PageCardGrid::selection_changed, this,
            [this](int selected, int total) { lbl_count->setText(selection_count_text(selected, total)); });
    connect(cards_, &PageCardGrid::export_asked, this, [this] { _export_selected(); });
    connect_guarded(cards_, &PageCardGrid::zoom_asked, this, "PageSelectionDialog::_zoom_page",
                    [this](int i) { _zoom_page(i); });
    layout->addWidget(cards_, 1);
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
    // Each item's data is the option text of its mode, which view() parses back.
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
    name_widget(lbl_count, QStringLiteral("lbl_count"));
    lbl_count->setStyleSheet(font_css(10, true) + QStringLiteral(" color: #4338CA;"));
    row->addWidget(label);
    row->addWidget(cmb_view);
    row->addWidget(new QLabel(QStringLiteral(" | ")));
    row->addWidget(btn_select_all);
    row->addWidget(btn_select_none);
    row->addWidget(btn_reset_numbering);
    row->add_stretch();
    row->addWidget(lbl_count);

    // A view change processes and reloads again; failures are reported on the dialog itself.
    connect_guarded(cmb_view, &QComboBox::currentIndexChanged, this, "PageSelectionDialog::_reload_pages",
                    [this] { _reload_pages(this); });
    connect_guarded(btn_select_all, &QPushButton::clicked, this, "PageSelectionDialog::_select_all",
                    [this] { cards_->select_all(); });
    connect_guarded(btn_select_none, &QPushButton::clicked, this, "PageSelectionDialog::_select_none",
                    [this] { cards_->select_none(); });
    connect_guarded(btn_reset_numbering, &QPushButton::clicked, this, "PageSelectionDialog::_reset_numbering",
                    [this] { cards_->reset_numbering(); });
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
    // Export is the default button, so Return exports.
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

bool PageSelectionDialog::_reload_pages(QWidget *teller)
{
    // Any std::exception from processing or opening becomes a warning and a false result; the
    // cards stay as _load_pages left them.
    try {
        _load_pages();
        return true;
    } catch (const std::exception &e) {
        prompts::warning(teller, QStringLiteral("Lỗi"),
                         QStringLiteral("Không thể xử lý file:\n%1").arg(QString::fromUtf8(e.what())));
        return false;
    }
}

void PageSelectionDialog::_load_pages()
{
    // The old document, page count and cards are dropped before processing. A failure part way
    // through therefore leaves an empty picker with no document open, which export and zoom both
    // check for.
    document_ = mu::Document();
    total_pages = 0;
    cards_->forget_pages();
    // With no input path, the processed file is used as it already is.
    if (!input_.input_path.isEmpty()) {
        // A copy of the stored options, with only the output mode changed to the current view.
        booklet::ProcessingOptions options = input_.options;
        options.output_mode = view();
        booklet::process_pdf(input_.input_path, processed_pdf_path, options, true);
    }
    // QFile::encodeName gives the path in the local file system's byte encoding for the engine.
    document_ = mu::Document::open(QFile::encodeName(processed_pdf_path).toStdString());
    total_pages = document_.page_count();
    lbl_header->setText(picker_header_text(total_pages, view()));
    // Without a booklet to process, both views show the file's own pages.
    const booklet::OutputMode pages_view = input_.input_path.isEmpty() ? PICK_SINGLE : view();
    // Cards are labelled by view(), while their page lists follow pages_view.
    cards_->load(document_, view(), card_pages(total_pages, pages_view, input_.cover_first));
}

void PageSelectionDialog::_choose_output_place()
{
    ask_save_path(this, QStringLiteral("Chọn vị trí lưu file PDF"), txt_output, default_output_path);
}

void PageSelectionDialog::_export_selected()
{
    // An empty selection is refused before any save dialog appears.
    if (cards_->selected().empty()) {
        prompts::warning(this, QStringLiteral("Thông báo"), QStringLiteral("Vui lòng chọn ít nhất 1 trang để xuất."));
        return;
    }
    const QString path =
        ask_save_path(this, QStringLiteral("Lưu file PDF trang chỉ định"), txt_output, default_output_path);
    // An empty path means no place was chosen, so nothing is written.
    if (path.isEmpty())
        return;

    try {
        if (!document_.is_open())
            throw std::runtime_error("no processed booklet is open");
        // export_plan gets total_pages as its card count, so it names only pages of the open
        // document.
        booklet::write_page_selection(document_,
                                      export_plan(cards_->selected(), total_pages, view(), input_.cover_first), path);
    } catch (const std::exception &e) {
        prompts::critical(this, QStringLiteral("Lỗi xuất file"),
                          QStringLiteral("Không thể xuất file PDF:\n%1").arg(QString::fromUtf8(e.what())));
        return;
    }
    // The toast counts selected cards, not written pages. In the single-page view with the cover,
    // cards 3 and 4 give one spread, yet the toast says 2.
    const int saved = static_cast<int>(cards_->selected().size());
    // Cards are marked saved only after the write succeeded; a failure returns earlier.
    cards_->mark_saved();
    show_toast(this, QStringLiteral("🎉 Đã xuất %1 trang chỉ định thành công!").arg(saved), path);
}

void PageSelectionDialog::_zoom_page(int i)
{
    // Requests with no open document, or with an index outside 0..total_pages-1, are ignored.
    if (!document_.is_open() || i < 0 || i >= total_pages)
        return;
    // The zoom shows the page rendered at 150 dpi.
    const QPixmap picture = QPixmap::fromImage(render_page_image(document_, i, 150));
    ImageZoomDialog zoom(picture, QStringLiteral("Xem Phóng To — %1 %2").arg(card_kind_word(view())).arg(i + 1), this);
    zoom.exec();
}

void PageSelectionDialog::_release()
{
    // The grid stops handling keys before the document is closed.
    cards_->end_key_handling();
    document_ = mu::Document();
}

void PageSelectionDialog::done(int result)
{
    // done and closeEvent both release, so the document is closed and the keys are given back on
    // either way out.
    _release();
    QDialog::done(result);
}

void PageSelectionDialog::closeEvent(QCloseEvent *event)
{
    _release();
    QDialog::closeEvent(event);
}
