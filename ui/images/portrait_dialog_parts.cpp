/*
 * Builds what the single and batch portrait dialogs share: the output-size entries of a combo box,
 * the style sheet of a coloured status line, and the dark gradient header band with its title. The
 * functions keep no state and create or fill widgets for the caller. header_band returns a band
 * without a parent, together with its row layout, and the caller places both.
 */
#include "ui/images/portrait_dialog_parts.h"

#include "photo/portrait_export.h"
#include "widgets/heading_label.h"
#include "widgets/widget_style.h"

#include <QComboBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>

#include <cstdio>
#include <iterator>

namespace portrait_ui {

void fill_output_sizes(QComboBox *combo, const QString &own_size_text)
{
    const QString texts[] = {QStringLiteral("⭐ Chuẩn 300 DPI - 640 x 480 px (Khuyên dùng chuẩn Hồ sơ)"),
                             QStringLiteral("⭐ Chuẩn 300 DPI - High HD (600 x 800 px)"),
                             QStringLiteral("⭐ Chuẩn 300 DPI - Kích thước 3x4 cm (354 x 472 px)")};
    // Labels pair with PORTRAIT_OUTPUT_SIZES by index. The assertion makes a size added without a
    // label, or a label without a size, fail to compile.
    static_assert(std::size(texts) == PORTRAIT_OUTPUT_SIZES.size());
    for (std::size_t i = 0; i < PORTRAIT_OUTPUT_SIZES.size(); ++i)
        combo->addItem(texts[i], PORTRAIT_OUTPUT_SIZES[i]);
    // The last entry carries an invalid QSize, which marks "keep the cut-out's own size" to anyone
    // reading chosen_output_size.
    combo->addItem(own_size_text, QSize());
}

// An empty combo box yields a null QVariant, and toSize of a null QVariant is also an invalid
// QSize, the same as the own-size entry.
QSize chosen_output_size(const QComboBox *combo) { return combo->currentData().toSize(); }

QString status_css(Look look, double border_px, int radius, int padding)
{
    struct Colours {
        const char *background, *text, *border;
    };
    // Only Blue and Amber are tested; Green and any other value take the last colours.
    const Colours c = look == Look::Blue    ? Colours{"#EFF6FF", "#1D4ED8", "#93C5FD"}
                      : look == Look::Amber ? Colours{"#FFFBEB", "#B45309", "#FCD34D"}
                                            : Colours{"#ECFDF5", "#047857", "#6EE7B7"};
    char border[16];
    // %g drops trailing zeros, so 1.0 prints as "1" and 1.5 as "1.5". Sixteen bytes hold any %g
    // output with room to spare.
    std::snprintf(border, sizeof border, "%g", border_px);
    // The multi-argument arg fills %1 to %4 in one pass, so a value containing "%" is not
    // substituted again. Radius, padding and font follow as %5 to %7.
    return QStringLiteral("QLabel { background-color: %1; color: %2; border: %3px solid %4; border-radius: %5px;"
                          " padding: %6px; %7 }")
        .arg(QLatin1String(c.background), QLatin1String(c.text), QLatin1String(border), QLatin1String(c.border))
        .arg(radius)
        .arg(padding)
        .arg(font_css(9, true));
}

QFrame *header_band(const QString &title, const char *mid_colour, const char *end_colour, QHBoxLayout **row)
{
    auto *band = new QFrame;
    // The object-name selector styles only this frame, so frames nested inside it do not inherit
    // the gradient.
    band->setObjectName(QStringLiteral("header_band"));
    band->setStyleSheet(QStringLiteral("QFrame#header_band { background: qlineargradient(x1:0, y1:0, x2:1, y2:0,"
                                       " stop:0 #0F172A, stop:0.6 %1, stop:1 %2); border-radius: 8px; }")
                            .arg(QLatin1String(mid_colour), QLatin1String(end_colour)));
    auto *layout = new QHBoxLayout(band);
    layout->setContentsMargins(14, 8, 14, 8);
    layout->setSpacing(10);
    auto *label = new HeadingLabel(title);
    label->setObjectName(QStringLiteral("lbl_header"));
    label->setFont(ui_font());
    label->setStyleSheet(QStringLiteral("QLabel { color: #FFFFFF; background: transparent; %1 }")
                             .arg(font_css(13, true)));
    layout->addWidget(label);
    *row = layout;
    return band;
}

}  // namespace portrait_ui
