/*
 * Turns the option widgets into a BookletControls value and tells the dialog when it changes. Each
 * combo item carries its option's word from bk::option_text. Whenever any checkbox or combo
 * changes, read_options parses every control back and emits options_changed. The four turn buttons
 * go through add_turn instead, which folds the delta into rotation_degree, relabels the turn and
 * emits turn_changed. controls_ is the one piece of state: the constructor seeds it, the widgets
 * are built from it, and the connections come last.
 */
#include "ui/booklet/booklet_options_pane.h"

#include "ui/booklet/dialog_parts.h"
#include "ui/booklet/guarded_slot.h"
#include "widgets/flow_layout.h"
#include "widgets/widget_style.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>

namespace bk = booklet;

namespace {

// Each item holds its option's word.
template <typename E>
QComboBox *value_combo(const QString &name, const std::vector<std::pair<QString, E>> &items)
{
    auto *combo = new QComboBox;
    name_widget(combo, name);
    // The item data is the option word rather than the enum, so read_options maps it back with
    // parse_option whatever the items' positions.
    for (const auto &[text, value] : items)
        combo->addItem(text, bk::option_text(value));
    return combo;
}

QString turn_text(int degrees) { return QStringLiteral("Xoay: %1°").arg(degrees); }

// As wide as its widest turn, so a turn moves nothing beside it.
void fit_widest_turn(QLabel *label)
{
    // Polishing first applies the style sheet's font, so the widths are measured in the font the
    // label actually shows.
    label->ensurePolished();
    int widest = 0;
    for (const int degrees : {0, 90, 180, 270})
        widest = std::max(widest, label->fontMetrics().horizontalAdvance(turn_text(degrees)));
    const QMargins margins = label->contentsMargins();
    // The fixed width is the widest text plus the left and right content margins plus the label's
    // margin on both sides; e.g. a widest text of 70 px, content margins of 2 and 2 and a margin
    // of 1 give 70 + 4 + 2 = 76 px.
    label->setFixedWidth(widest + margins.left() + margins.right() + 2 * label->margin());
}

QFrame *separator()
{
    auto *line = new QFrame;
    line->setFrameShape(QFrame::VLine);
    line->setStyleSheet(QStringLiteral("color: #CBD5E1;"));
    return line;
}

}  // namespace

BookletOptionsPane::BookletOptionsPane(bool keep_first, QWidget *parent) : QWidget(parent)
{
    // This is set before the widgets are built, since build_options ticks chk_keep_first from
    // controls_. The other fields keep BookletControls' defaults, which match the ticked
    // auto-rotate box and each combo's first item.
    controls_.keep_first_intact = keep_first;
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(10);
    layout->addWidget(build_options());
    layout->addWidget(build_turn_row());
    // Connecting last means the setChecked calls made while building emit no options_changed.
    connect_controls();
}

// This box is not part of controls_, because only the dialog reads it, after a save.
bool BookletOptionsPane::opens_saved_result() const { return chk_auto_open->isChecked(); }

QWidget *BookletOptionsPane::build_options()
{
    // Wraps onto a second line where the dialog is too narrow for every option.
    auto *box = new QWidget;
    auto *row = new FlowLayout(box, 12);
    row->setContentsMargins(0, 0, 0, 0);

    chk_keep_first = new QCheckBox(QStringLiteral("📌 Giữ nguyên tờ đầu tiên (Bìa Sổ)"));
    name_widget(chk_keep_first, QStringLiteral("chk_keep_first"));
    chk_keep_first->setChecked(controls_.keep_first_intact);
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
    chk_auto_rotate->setChecked(controls_.auto_rotate_back);

    // Each caption stands over its list and the two boxes one over the other:
    // so the row keeps to one line of a 1366 px screen, and where the dialog is
    // narrower a caption still keeps to its list when the row wraps.
    const auto stacked = [](QWidget *top, QWidget *bottom) {
        auto *pair = new QWidget;
        auto *column = new QVBoxLayout(pair);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(2);
        column->addWidget(top);
        column->addWidget(bottom);
        return pair;
    };
    row->addWidget(stacked(chk_keep_first, chk_auto_rotate));
    row->addWidget(stacked(caption_label(QStringLiteral(" | Kiểu cắt:")), cmb_split_mode));
    row->addWidget(stacked(caption_label(QStringLiteral(" | Thứ tự nửa trang:")), cmb_half_order));
    row->addWidget(stacked(caption_label(QStringLiteral(" | Xuất ra:")), cmb_output_mode));
    return box;
}

QWidget *BookletOptionsPane::build_turn_row()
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
    lbl_rotation = styled_label(turn_text(0), font_css(9.5, true) + QStringLiteral(" color: #4338CA;"));
    name_widget(lbl_rotation, QStringLiteral("lbl_rotation"));
    fit_widest_turn(lbl_rotation);
    chk_auto_open = new QCheckBox(QStringLiteral("📂 Tự động mở file khi xuất"));
    name_widget(chk_auto_open, QStringLiteral("chk_auto_open"));
    for (QWidget *w : std::initializer_list<QWidget *>{btn_rotate_right, btn_rotate_left, btn_rotate_180, separator(),
                                                       btn_rotate_reset, lbl_rotation, separator(), chk_auto_open})
        row->addWidget(w);
    // The trailing stretch keeps the turn controls packed to the left on a wide dialog.
    row->addStretch();
    return box;
}

void BookletOptionsPane::connect_controls()
{
    const auto on = [this](auto *sender, auto signal, const char *where, auto handler) {
        connect_guarded(sender, signal, this, where, handler);
    };
    // Every option control runs the same read_options, so controls_ is always read whole from the
    // widgets rather than patched one field at a time.
    for (QCheckBox *box : {chk_keep_first, chk_auto_rotate})
        on(box, &QCheckBox::toggled, "BookletPreviewDialog: option", [this] { read_options(); });
    for (QComboBox *combo : {cmb_split_mode, cmb_half_order, cmb_output_mode})
        on(combo, &QComboBox::currentIndexChanged, "BookletPreviewDialog: option", [this] { read_options(); });
    on(btn_rotate_right, &QPushButton::clicked, "BookletPreviewDialog: turn", [this] { add_turn(90); });
    // Left 90° adds 270, which modulo 360 is a quarter turn back; e.g. 90 + 270 = 360 gives 0.
    on(btn_rotate_left, &QPushButton::clicked, "BookletPreviewDialog: turn", [this] { add_turn(270); });
    on(btn_rotate_180, &QPushButton::clicked, "BookletPreviewDialog: turn", [this] { add_turn(180); });
    // Reset zeroes the degree and then adds 0, so it goes through add_turn to relabel and emit
    // turn_changed like the other buttons.
    on(btn_rotate_reset, &QPushButton::clicked, "BookletPreviewDialog: turn", [this] {
        controls_.rotation_degree = 0;
        add_turn(0);
    });
}

void BookletOptionsPane::read_options()
{
    controls_.keep_first_intact = chk_keep_first->isChecked();
    controls_.split_mode = bk::parse_option<bk::SplitMode>(cmb_split_mode->currentData().toString());
    controls_.half_order = bk::parse_option<bk::HalfOrder>(cmb_half_order->currentData().toString());
    controls_.output_mode = bk::parse_option<bk::OutputMode>(cmb_output_mode->currentData().toString());
    controls_.auto_rotate_back = chk_auto_rotate->isChecked();
    emit options_changed();
}

void BookletOptionsPane::add_turn(int delta)
{
    // The qualified name reaches the free add_turn, which this member hides; e.g. 270 plus 180 is
    // 450, which modulo 360 gives 90.
    controls_.rotation_degree = ::add_turn(controls_.rotation_degree, delta);
    lbl_rotation->setText(turn_text(controls_.rotation_degree));
    emit turn_changed();
}
