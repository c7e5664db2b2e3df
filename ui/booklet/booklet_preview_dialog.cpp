#include "ui/booklet/booklet_preview_dialog.h"

#include "pdf/output_paths.h"
#include "ui/booklet/dialog_parts.h"
#include "ui/booklet/guarded_slot.h"
#include "ui/booklet/scaled_preview_label.h"
#include "ui/booklet/scanner_setup_guide_dialog.h"
#include "ui/booklet/split_worker.h"
#include "ui/booklet/working_file.h"
#include "ui/services/prompts.h"
#include "widgets/elided_group_box.h"
#include "widgets/elided_label.h"
#include "widgets/flow_layout.h"
#include "widgets/mark_badge_button.h"
#include "widgets/screen_sizing.h"
#include "widgets/widget_style.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QFrame>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSplitter>
#include <QTimer>
#include <QVBoxLayout>

namespace bk = booklet;

namespace {

const QString kDefaultTitle = QStringLiteral("📖 Cắt & Ghép Chỉ Định");
// Room for a whole path of an ordinary depth.
constexpr int kOutputFieldWidth = 320;

// Each item holds its option's word.
template <typename E>
QComboBox *value_combo(const QString &name, const std::vector<std::pair<QString, E>> &items)
{
    auto *combo = new QComboBox;
    name_widget(combo, name);
    for (const auto &[text, value] : items)
        combo->addItem(text, bk::option_text(value));
    return combo;
}

QFrame *separator()
{
    auto *line = new QFrame;
    line->setFrameShape(QFrame::VLine);
    line->setStyleSheet(QStringLiteral("color: #CBD5E1;"));
    return line;
}

}  // namespace

BookletPreviewDialog::BookletPreviewDialog(const QString &input_pdf_path, QWidget *parent, bool default_keep_first,
                                           const QString &window_title)
    : QDialog(parent),
      input_pdf_path(input_pdf_path),
      default_output_path(generate_default_output_path(input_pdf_path)),
      keep_first_intact(default_keep_first)
{
    setWindowTitle(window_title.isEmpty() ? kDefaultTitle : window_title);
    setFont(ui_font());
    size_to_primary_screen(this, 0.94, 0.92, QSize(1080, 600), QSize(1480, 900), QSize(1380, 820));
    set_minimum_within_screen(this, QSize(980, 540));
    setStyleSheet(QStringLiteral("BookletPreviewDialog { background-color: #F1F5F9; }"));

    _build_ui(window_title.isEmpty() ? QStringLiteral("📖 CẮT & GHÉP CHỈ ĐỊNH") : window_title.toUpper());
    keep_return_in_fields(this);
    _load_input();
    update_previews();
}

BookletPreviewDialog::~BookletPreviewDialog()
{
    // The thread must end before its object goes; a cancelled engine stops at its next step.
    if (worker) {
        worker->request_cancel();
        worker->wait();
    }
}

// ---- layout ----

void BookletPreviewDialog::_build_ui(const QString &header_title)
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(14, 14, 14, 14);
    layout->setSpacing(10);
    layout->addWidget(_build_header(header_title));
    layout->addWidget(_build_options());
    layout->addWidget(_build_turn_row());
    layout->addWidget(_build_previews(), 1);
    layout->addWidget(_build_bottom_bar());
    point_at_buttons(this);
    _connect_controls();
}

QWidget *BookletPreviewDialog::_build_header(const QString &header_title)
{
    auto *header = new QFrame;
    header->setObjectName(QStringLiteral("BookletHeader"));
    header->setStyleSheet(QStringLiteral("#BookletHeader { background-color: #FFFFFF; border: 1px solid #E2E8F0;"
                                         " border-radius: 8px; }"));
    auto *row = new QHBoxLayout(header);
    row->setContentsMargins(14, 10, 14, 10);
    auto *texts = new QVBoxLayout;
    lbl_title = styled_label(header_title, font_css(13, true) + QStringLiteral(" color: #1E3A8A;"));
    name_widget(lbl_title, QStringLiteral("lbl_title"), false);
    // A long file name is cut in the middle rather than push the buttons out.
    lbl_file_info = new ElidedLabel;
    lbl_file_info->setFont(ui_font());
    lbl_file_info->setStyleSheet(font_css(9.5, false) + QStringLiteral(" color: #334155;"));
    name_widget(lbl_file_info, QStringLiteral("lbl_file_info"), false);
    texts->addWidget(lbl_title);
    texts->addWidget(lbl_file_info);
    row->addLayout(texts, 1);
    _refresh_file_info();

    btn_choose_file = make_named_button(QStringLiteral("btn_choose_file"), QStringLiteral("📂 Chọn File PDF Khác..."),
                                        palette::BLUE, 9.5, kButtonShape,
                                        QStringLiteral("Chọn một tệp PDF scan Sổ Lý Lịch khác ở ngoài máy tính"));
    // The red mark on the red button stands on a white badge.
    btn_guide = dress_button(new MarkBadgeButton(QStringLiteral("❓ Hướng dẫn máy scan")), palette::RED, 9.5, kButtonShape);
    btn_guide->setObjectName(QStringLiteral("btn_guide"));
    btn_guide->setToolTip(QStringLiteral("Xem lại hướng dẫn cấu hình thông số máy scan & cách đặt sổ"));
    row->addWidget(btn_choose_file);
    row->addWidget(btn_guide);
    return header;
}

QWidget *BookletPreviewDialog::_build_options()
{
    // Wraps onto a second line where the dialog is too narrow for every option.
    auto *box = new QWidget;
    auto *row = new FlowLayout(box, 6);
    row->setContentsMargins(0, 0, 0, 0);

    chk_keep_first = new QCheckBox(QStringLiteral("📌 Giữ nguyên tờ đầu tiên (Bìa Sổ)"));
    name_widget(chk_keep_first, QStringLiteral("chk_keep_first"));
    chk_keep_first->setChecked(keep_first_intact);
    cmb_split_mode = value_combo<bk::SplitMode>(
        QStringLiteral("cmb_split_mode"),
        {{QStringLiteral("⚡ Tự động Dọc/Ngang (auto)"), bk::SplitMode::Auto},
         {QStringLiteral("✂ Cắt Trái/Phải (left_right)"), bk::SplitMode::LeftRight},
         {QStringLiteral("✂ Cắt Trên/Dưới (top_bottom)"), bk::SplitMode::TopBottom}});
    cmb_half_order = value_combo<bk::HalfOrder>(
        QStringLiteral("cmb_half_order"),
        {{QStringLiteral("🟢 Trái/Trên ➔ Phải/Dưới (left_first)"), bk::HalfOrder::LeftFirst},
         {QStringLiteral("🔄 Phải/Dưới ➔ Trái/Trên (right_first)"), bk::HalfOrder::RightFirst}});
    cmb_output_mode = value_combo<bk::OutputMode>(
        QStringLiteral("cmb_output_mode"),
        {{QStringLiteral("📖 Trang đôi ghép (paired_spreads)"), bk::OutputMode::PairedSpreads},
         {QStringLiteral("📄 Trang đơn riêng (single_pages)"), bk::OutputMode::SinglePages}});
    for (QComboBox *combo : {cmb_split_mode, cmb_half_order, cmb_output_mode})
        widen_to_items(combo);
    chk_auto_rotate = new QCheckBox(QStringLiteral("🔄 Xoay 180° mặt sau ADF"));
    name_widget(chk_auto_rotate, QStringLiteral("chk_auto_rotate"));
    chk_auto_rotate->setChecked(auto_rotate_back);

    // A caption keeps to its list when the row wraps.
    const auto captioned = [](const QString &caption, QWidget *field) {
        QWidget *pair = nullptr;
        QHBoxLayout *pair_row = flat_row(pair, 6);
        pair_row->addWidget(caption_label(caption));
        pair_row->addWidget(field);
        return pair;
    };
    row->addWidget(chk_keep_first);
    row->addWidget(captioned(QStringLiteral(" | Kiểu cắt:"), cmb_split_mode));
    row->addWidget(captioned(QStringLiteral(" | Thứ tự nửa trang:"), cmb_half_order));
    row->addWidget(captioned(QStringLiteral(" | Xuất ra:"), cmb_output_mode));
    row->addWidget(chk_auto_rotate);
    return box;
}

QWidget *BookletPreviewDialog::_build_turn_row()
{
    QWidget *box = nullptr;
    QHBoxLayout *row = flat_row(box, 6);
    row->addWidget(caption_label(QStringLiteral("🔧 Hướng xoay ảnh:")));
    btn_rotate_right = make_named_button(QStringLiteral("btn_rotate_right"), QStringLiteral("🔃 Xoay phải 90°"),
                                         palette::INDIGO, 9, kButtonShape);
    btn_rotate_left = make_named_button(QStringLiteral("btn_rotate_left"), QStringLiteral("🔄 Xoay trái 90°"),
                                        palette::INDIGO, 9, kButtonShape);
    btn_rotate_180 = make_named_button(QStringLiteral("btn_rotate_180"), QStringLiteral("🔁 Xoay 180°"),
                                       palette::INDIGO, 9, kButtonShape);
    btn_rotate_reset = make_named_button(QStringLiteral("btn_rotate_reset"), QStringLiteral("⟲ Đặt lại"),
                                         palette::SLATE, 9, kButtonShape);
    lbl_rotation = styled_label(QStringLiteral("Xoay: 0°"), font_css(9.5, true) + QStringLiteral(" color: #4338CA;"));
    name_widget(lbl_rotation, QStringLiteral("lbl_rotation"), false);
    chk_auto_open = new QCheckBox(QStringLiteral("📂 Tự động mở file khi xuất"));
    name_widget(chk_auto_open, QStringLiteral("chk_auto_open"));
    for (QWidget *w : std::initializer_list<QWidget *>{btn_rotate_right, btn_rotate_left, btn_rotate_180, separator(),
                                                       btn_rotate_reset, lbl_rotation, separator(), chk_auto_open})
        row->addWidget(w);
    row->addStretch();
    return box;
}

QWidget *BookletPreviewDialog::_build_previews()
{
    splitter = new QSplitter(Qt::Horizontal);
    name_widget(splitter, QStringLiteral("splitter"), false);
    splitter->setChildrenCollapsible(false);
    const QString group_css =
        QStringLiteral("QGroupBox { background-color: #FFFFFF; border: 1px solid #CBD5E1; border-radius: 8px;"
                       " margin-top: 14px; %1 color: #0F172A; }"
                       " QGroupBox::title { subcontrol-origin: margin; left: 10px; padding: 0 4px; }")
            .arg(font_css(10, true));
    const QString picture_css = QStringLiteral("background-color: #F8FAFC; border: 1px dashed #CBD5E1; color: #64748B;");

    // One side: title, picture, navigation row, detail line.
    const auto side = [&](const QString &title, ScaledPreviewLabel *&picture, const QString &placeholder,
                          QPushButton *&prev, const QString &prev_text, QLabel *&info, const QString &info_text,
                          QPushButton *&next, const QString &next_text, QLabel *&detail, const QString &detail_colour,
                          const QString &prefix) {
        auto *group = new ElidedGroupBox(title);
        group->setStyleSheet(group_css);
        auto *layout = new QVBoxLayout(group);
        picture = new ScaledPreviewLabel(placeholder);
        name_widget(picture, QStringLiteral("lbl_%1_preview").arg(prefix), false);
        picture->setStyleSheet(picture_css);
        // A failure to read the input is told in the picture's place, as plain text.
        picture->setTextFormat(Qt::PlainText);
        picture->setWordWrap(true);
        layout->addWidget(picture, 1);
        auto *nav = new QHBoxLayout;
        prev = make_named_button(QStringLiteral("btn_prev_%1").arg(prefix), prev_text, palette::SLATE, 9, kButtonShape);
        next = make_named_button(QStringLiteral("btn_next_%1").arg(prefix), next_text, palette::SLATE, 9, kButtonShape);
        info = styled_label(info_text, font_css(9.5, true) + QStringLiteral(" color: #0F172A;"));
        name_widget(info, QStringLiteral("lbl_%1_info").arg(prefix), false);
        info->setAlignment(Qt::AlignCenter);
        info->setWordWrap(true);   // a narrow side takes two lines, the buttons keep their text
        nav->addWidget(prev);
        nav->addWidget(info, 1);
        nav->addWidget(next);
        layout->addLayout(nav);
        detail = styled_label({}, font_css(9, true) + QStringLiteral(" color: %1;").arg(detail_colour));
        detail->setTextFormat(Qt::PlainText);
        name_widget(detail, QStringLiteral("lbl_%1_detail").arg(prefix), false);
        detail->setWordWrap(true);
        layout->addWidget(detail);
        splitter->addWidget(group);
    };
    side(QStringLiteral("1. Trang Scan Gốc (đường cắt màu đỏ ở giữa)"), lbl_scan_preview,
         QStringLiteral("Đang tải hình ảnh trang scan..."), btn_prev_scan, QStringLiteral("◄ Trang trước"),
         lbl_scan_info, QStringLiteral("Trang scan 1/1"), btn_next_scan, QStringLiteral("Trang sau ►"), lbl_scan_detail,
         QStringLiteral("#B45309"), QStringLiteral("scan"));
    side(QStringLiteral("2. Xem trước Kết Quả sau khi Cắt && Ghép Engine (100% Giống File Xuất)"),
         lbl_result_preview, QStringLiteral("Đang tải xem trước trang kết quả..."), btn_prev_result,
         QStringLiteral("◄ Trang kết quả trước"), lbl_result_info, QStringLiteral("Trang kết quả 1/1"), btn_next_result,
         QStringLiteral("Trang kết quả sau ►"), lbl_result_detail, QStringLiteral("#1D4ED8"), QStringLiteral("result"));
    splitter->setSizes({560, 560});
    return splitter;
}

QWidget *BookletPreviewDialog::_build_bottom_bar()
{
    // The output place and the actions share a line where there is room for both.
    auto *bar = new QWidget;
    auto *row = new FlowLayout(bar, 8);
    QWidget *place = nullptr;
    QHBoxLayout *place_row = flat_row(place, 8);
    place_row->addWidget(caption_label(QStringLiteral("Lưu file kết quả tại:")));
    txt_output = new QLineEdit(default_output_path);
    name_widget(txt_output, QStringLiteral("txt_output"));
    txt_output->setStyleSheet(QStringLiteral("QLineEdit { background-color: #FFFFFF; border: 1px solid #CBD5E1;"
                                             " border-radius: 5px; padding: 5px 8px; }"
                                             " QLineEdit:disabled { background-color: #E2E8F0; color: #64748B; }"));
    txt_output->setMinimumWidth(kOutputFieldWidth);
    btn_browse_output = make_named_button(QStringLiteral("btn_browse_output"), QStringLiteral("Chọn Vị Trí..."),
                                          palette::SLATE, 9, kButtonShape);
    place_row->addWidget(txt_output, 1);
    place_row->addWidget(btn_browse_output);

    QWidget *actions = nullptr;
    QHBoxLayout *actions_row = flat_row(actions, 8);
    chk_overwrite = new QCheckBox(QStringLiteral("💾 Lưu đè file gốc"));
    name_widget(chk_overwrite, QStringLiteral("chk_overwrite"));
    chk_overwrite->setStyleSheet(font_css(9.5, true) + QStringLiteral(" color: #DC2626;"));
    chk_overwrite->setToolTip(QStringLiteral("Khi tick chọn: Nút '🚀 LƯU TOÀN BỘ' sẽ lưu đè trực tiếp lên file gốc đang"
                                             " chọn mà không mở cửa sổ Save As tạo file mới"));
    btn_execute = make_named_button(QStringLiteral("btn_execute"), QStringLiteral("🚀 LƯU TOÀN BỘ"),
                                    palette::GREEN, 10.5, {8, 18, 6});
    btn_execute_selected = make_named_button(QStringLiteral("btn_execute_selected"), QStringLiteral("📋 LƯU CHỈ ĐỊNH"),
                                             palette::BLUE, 10.5, {8, 18, 6});
    btn_close = make_named_button(QStringLiteral("btn_close"), QStringLiteral("Đóng"), palette::SLATE, 10, {8, 16, 6});
    for (QWidget *w : std::initializer_list<QWidget *>{chk_overwrite, btn_execute, btn_execute_selected, btn_close})
        actions_row->addWidget(w);

    row->addWidget(place);
    row->set_filler(place);
    row->add_stretch();
    row->addWidget(actions);
    return bar;
}

void BookletPreviewDialog::_connect_controls()
{
    const auto on = [this](auto *sender, auto signal, const char *where, auto handler) {
        connect_guarded(sender, signal, this, where, handler);
    };
    for (QCheckBox *box : {chk_keep_first, chk_auto_rotate})
        on(box, &QCheckBox::toggled, "BookletPreviewDialog: option", [this] { _on_option_changed(); });
    for (QComboBox *combo : {cmb_split_mode, cmb_half_order, cmb_output_mode})
        on(combo, &QComboBox::currentIndexChanged, "BookletPreviewDialog: option", [this] { _on_option_changed(); });
    on(btn_rotate_right, &QPushButton::clicked, "BookletPreviewDialog: turn", [this] { _add_turn(90); });
    on(btn_rotate_left, &QPushButton::clicked, "BookletPreviewDialog: turn", [this] { _add_turn(270); });
    on(btn_rotate_180, &QPushButton::clicked, "BookletPreviewDialog: turn", [this] { _add_turn(180); });
    on(btn_rotate_reset, &QPushButton::clicked, "BookletPreviewDialog: turn", [this] { _reset_turn(); });
    on(btn_prev_scan, &QPushButton::clicked, "BookletPreviewDialog: scan page", [this] { _move_scan(-1); });
    on(btn_next_scan, &QPushButton::clicked, "BookletPreviewDialog: scan page", [this] { _move_scan(1); });
    on(btn_prev_result, &QPushButton::clicked, "BookletPreviewDialog: result page", [this] { _move_result(-1); });
    on(btn_next_result, &QPushButton::clicked, "BookletPreviewDialog: result page", [this] { _move_result(1); });
    on(lbl_scan_preview, &ScaledPreviewLabel::zoom_requested, "BookletPreviewDialog: scan zoom", [this] { _zoom_scan(); });
    on(lbl_result_preview, &ScaledPreviewLabel::zoom_requested, "BookletPreviewDialog: result zoom",
       [this] { _zoom_result(); });
    on(btn_choose_file, &QPushButton::clicked, "BookletPreviewDialog: other file", [this] { _choose_other_file(); });
    on(btn_guide, &QPushButton::clicked, "BookletPreviewDialog: guide", [this] { _show_guide(); });
    on(btn_browse_output, &QPushButton::clicked, "BookletPreviewDialog: output place",
       [this] { _choose_output_place(); });
    on(chk_overwrite, &QCheckBox::toggled, "BookletPreviewDialog: overwrite", [this](bool on) { _on_overwrite_toggled(on); });
    on(btn_execute, &QPushButton::clicked, "BookletPreviewDialog::execute_split", [this] { execute_split(); });
    on(btn_execute_selected, &QPushButton::clicked, "BookletPreviewDialog::execute_split_selected",
       [this] { execute_split_selected(); });
    on(btn_close, &QPushButton::clicked, "BookletPreviewDialog: close", [this] { reject(); });
}

// ---- input and output places ----

void BookletPreviewDialog::_load_input()
{
    _release_preview_document();
    load_error_.clear();
    // Nothing of an earlier input stays on show.
    lbl_scan_preview->set_preview_pixmap({});
    lbl_result_preview->set_preview_pixmap({});
    if (input_pdf_path.isEmpty() || !QFileInfo(input_pdf_path).isFile()) {
        pdf_info.reset();
        load_error_ = QStringLiteral("Vui lòng chọn 1 file PDF hợp lệ để thao tác:\n'%1'").arg(input_pdf_path);
        prompts::warning(this, QStringLiteral("Lỗi đọc PDF"), load_error_);
    } else {
        try {
            pdf_info = booklet::read_pdf_info(input_pdf_path);
            preview_document_ = mu::Document::open(QFile::encodeName(input_pdf_path).toStdString());
            scan_pages_count = preview_document_.page_count();
        } catch (const std::exception &e) {
            _release_preview_document();
            pdf_info.reset();
            load_error_ = QStringLiteral("Không thể đọc file PDF:\n%1").arg(QString::fromUtf8(e.what()));
            prompts::critical(this, QStringLiteral("Lỗi đọc PDF"), load_error_);
        }
    }
    _refresh_file_info();
    _enable_saves(!worker);
}

void BookletPreviewDialog::_release_preview_document()
{
    preview_document_ = mu::Document();
    scan_pages_count = 0;
}

void BookletPreviewDialog::_refresh_file_info()
{
    const QString name = QFileInfo(input_pdf_path).fileName();
    lbl_file_info->set_full_text(load_error_.isEmpty() ? input_summary(name, scan_pages_count, pdf_info)
                                                       : unreadable_input_summary(name));
}

void BookletPreviewDialog::_choose_other_file()
{
    const QString folder = input_pdf_path.isEmpty() ? QDir::homePath() : QFileInfo(input_pdf_path).absolutePath();
    const QString chosen = prompts::open_file(this, QStringLiteral("Chọn file PDF scan (gỡ ghim)"), folder,
                                              QStringLiteral("File PDF (*.pdf)"));
    if (chosen.isEmpty() || !QFileInfo(chosen).isFile())
        return;
    input_pdf_path = chosen;
    default_output_path = generate_default_output_path(chosen);
    txt_output->setText(chk_overwrite->isChecked() ? input_pdf_path : default_output_path);
    _load_input();
    curr_scanned_idx = 0;
    curr_preview_page = 0;
    update_previews();
}

void BookletPreviewDialog::_choose_output_place()
{
    ask_save_path(this, QStringLiteral("Chọn vị trí lưu file PDF kết quả"), txt_output, default_output_path);
}

void BookletPreviewDialog::_on_overwrite_toggled(bool checked)
{
    txt_output->setText(checked ? input_pdf_path : default_output_path);
    txt_output->setEnabled(!checked);
    btn_browse_output->setEnabled(!checked);
}

void BookletPreviewDialog::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    if (!guide_checked_) {
        guide_checked_ = true;
        QTimer::singleShot(300, this, [this] {
            run_guarded([this] { _show_guide_once(); });
        });
    }
}

void BookletPreviewDialog::_show_guide_once()
{
    if (scanner_guide_was_shown())
        return;
    _show_guide();
    mark_scanner_guide_shown();
}

void BookletPreviewDialog::_show_guide()
{
    ScannerSetupGuideDialog guide(this);
    guide.exec();
}

void BookletPreviewDialog::done(int result)
{
    if (worker && result != QDialog::Accepted)
        return;   // a running save keeps the dialog
    _release_preview_document();
    preview_file_.reset();
    QDialog::done(result);
}

void BookletPreviewDialog::closeEvent(QCloseEvent *event)
{
    if (worker) {
        // The run keeps its window until its thread has ended.
        event->ignore();
        return;
    }
    _release_preview_document();
    preview_file_.reset();
    QDialog::closeEvent(event);
}
