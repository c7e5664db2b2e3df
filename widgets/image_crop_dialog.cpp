/*
 * Builds the modal crop dialog: a header with the ratio box, the canvas taking the stretch, and a
 * hint with confirm and cancel buttons below. Choosing a ratio passes the preset's number to the
 * canvas; confirming copies the canvas's cropped pixmap into cropped_pixmap_ before accept(), so
 * it is filled only when the dialog ends Accepted. The size is taken through
 * size_to_primary_screen from the width and height shares and bounds below.
 */
#include "widgets/image_crop_dialog.h"

#include "widgets/interactive_crop_widget.h"
#include "widgets/screen_sizing.h"
#include "widgets/widget_style.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

const QSize CROP_MIN_SIZE(880, 560);
const QSize CROP_MAX_SIZE(1180, 780);
const QSize CROP_FALLBACK_SIZE(1020, 640);
constexpr double CROP_WIDTH_SHARE = 0.78;
constexpr double CROP_HEIGHT_SHARE = 0.82;

struct RatioPreset {
    const char *label;
    double value;
};
// Each value is width over height and travels as the combo item's data; 0.0 means freeform, and A4
// gives 210/297, about 0.707.
const RatioPreset RATIO_PRESETS[] = {
    {"🔓 Tự Do (Freeform)", 0.0},
    {"🟦 1:1 (Vuông)", 1.0},
    {"🖼️ 4:3 (Khổ Ngang)", 4.0 / 3.0},
    {"📸 3:4 (Khổ Dọc / Ảnh Thẻ)", 0.75},
    {"📺 16:9 (Màn Rộng)", 16.0 / 9.0},
    {"📄 Khổ A4 (210 x 297 mm)", 210.0 / 297.0},
};

// The button gets the shared UI font, the given style sheet and a pointing-hand cursor; the layout
// it is added to takes it as a child.
QPushButton *solid_button(const QString &text, const QString &css)
{
    auto *button = new QPushButton(text);
    button->setFont(ui_font());
    button->setStyleSheet(css);
    button->setCursor(Qt::PointingHandCursor);
    return button;
}

}  // namespace

ImageCropDialog::ImageCropDialog(const QPixmap &pixmap, const QString &window_title, QWidget *parent)
    : QDialog(parent), orig_pixmap(pixmap), cmb_ratio(new QComboBox), canvas(new InteractiveCropWidget(pixmap))
{
    setWindowTitle(window_title);
    setModal(true);
    size_to_primary_screen(this, CROP_WIDTH_SHARE, CROP_HEIGHT_SHARE, CROP_MIN_SIZE, CROP_MAX_SIZE,
                           CROP_FALLBACK_SIZE);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(12, 12, 12, 12);
    layout->setSpacing(10);

    cmb_ratio->setObjectName(QStringLiteral("cmb_ratio"));
    cmb_ratio->setFont(ui_font());
    // The preset order fixes the item indices, so freeform is the first current item, matching the
    // canvas's starting ratio of 0.
    for (const RatioPreset &preset : RATIO_PRESETS)
        cmb_ratio->addItem(QString::fromUtf8(preset.label), preset.value);
    auto *header = new QHBoxLayout;
    header->setSpacing(10);
    header->addWidget(styled_label(QStringLiteral("✂️ CÔNG CỤ CẮT / CROP TRỰC QUAN"),
                                   QStringLiteral("color: #1E3A8A; ") + font_css(12, true)));
    header->addStretch();
    header->addWidget(styled_label(QStringLiteral("Tỷ lệ khung cắt:")));
    header->addWidget(cmb_ratio);
    layout->addLayout(header);

    canvas->setObjectName(QStringLiteral("canvas"));
    layout->addWidget(canvas, 1);

    auto *bottom = new QHBoxLayout;
    bottom->setSpacing(10);
    bottom->addWidget(styled_label(QStringLiteral("💡 Kéo các góc hoặc di chuyển khung màu xanh để chọn vùng cắt."),
                                   QStringLiteral("color: #64748B; ") + font_css(9, true)));
    bottom->addStretch();
    auto *btn_confirm = solid_button(
        QStringLiteral("✂️ XÁC NHẬN CẮT (CROP)"),
        solid_button_css(QStringLiteral("#10B981"), QStringLiteral("#059669"), 10.5, 9, 20, 6));
    auto *btn_cancel = solid_button(
        QStringLiteral("Hủy Bỏ"), solid_button_css(QStringLiteral("#64748B"), QStringLiteral("#475569"), 10, 9, 18, 6));
    bottom->addWidget(btn_confirm);
    bottom->addWidget(btn_cancel);
    layout->addLayout(bottom);

    connect(btn_confirm, &QPushButton::clicked, this, &ImageCropDialog::_on_confirm);
    connect(btn_cancel, &QPushButton::clicked, this, &QDialog::reject);
    // Connected after the items are added, so filling the box does not call _on_ratio_changed.
    connect(cmb_ratio, &QComboBox::currentIndexChanged, this, &ImageCropDialog::_on_ratio_changed);
}

QSize ImageCropDialog::size_for_area(const QSize &available)
{
    return share_of_area(available, CROP_WIDTH_SHARE, CROP_HEIGHT_SHARE, CROP_MIN_SIZE, CROP_MAX_SIZE);
}

void ImageCropDialog::_on_confirm()
{
    cropped_pixmap_ = canvas->get_cropped_pixmap();
    accept();
}

void ImageCropDialog::_on_ratio_changed(int index)
{
    canvas->set_aspect_ratio(cmb_ratio->itemData(index).toDouble());
}
