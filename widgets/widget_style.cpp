/*
 * Builds the interface font, the style-sheet pieces and the dressed push buttons that the widgets
 * share. font_css feeds both solid_button_css and button_sheet, so button text is always bold at
 * the size asked. dress_button applies button_sheet with the plain QPushButton selector to one
 * button; make_button and make_named_button build on it in turn. whole_keycaps, literal_label and
 * shown_label rewrite text before Qt shows it.
 */
#include "widgets/widget_style.h"

#include <QComboBox>
#include <QFontMetrics>
#include <QLabel>
#include <QPushButton>
#include <QRegularExpression>
#include <QStringList>

#include <algorithm>
#include <cstdio>

QString emoji_font_family() { return QStringLiteral("Noto Color Emoji"); }

QStringList ui_font_families()
{
    return {QStringLiteral("Segoe UI"), QStringLiteral("DejaVu Sans"), emoji_font_family()};
}

QString whole_keycaps(const QString &html)
{
    // Matches a digit, # or * followed by an optional U+FE0F and then U+20E3. Group 1 keeps only
    // the base character, so the span written back drops the U+FE0F: "1", FE0F, 20E3 becomes a
    // span holding "1", 20E3 in the emoji font.
    static const QRegularExpression keycap(QStringLiteral("([0-9#*])\\x{FE0F}?\\x{20E3}"));
    QString out = html;
    // The family is filled in by arg before the replace runs, so "\\1" is left for the replace to
    // read as a back-reference to the captured character.
    out.replace(keycap, QStringLiteral("<span style=\"font-family:'%1';\">\\1\u20E3</span>").arg(emoji_font_family()));
    return out;
}

void widen_to_items(QComboBox *combo)
{
    // Polishing first puts a font set by a style sheet in place, so the widths are measured in the
    // font the list will show.
    combo->ensurePolished();
    const QFontMetrics fm(combo->font());
    int widest = 0;
    for (int i = 0; i < combo->count(); ++i)
        widest = std::max(widest, fm.horizontalAdvance(combo->itemText(i)));
    // Items 110 and 140 pixels wide give a minimum width of 140 + 90 = 230.
    constexpr int ROOM = 90;   // the sheet's padding and border, the arrow, a little slack
    combo->setMinimumWidth(widest + ROOM);
}

QFont ui_font()
{
    QFont font;
    font.setFamilies(ui_font_families());
    return font;
}

QString font_css(double point_size, bool bold, bool italic)
{
    char size[32];
    // "%g" writes 10.5 as "10.5" and 10.0 as "10", with no trailing zeros in the sheet.
    std::snprintf(size, sizeof size, "%g", point_size);
    QString css = QStringLiteral("font-size: %1pt; font-weight: %2;")
                      .arg(QLatin1String(size), bold ? QStringLiteral("bold") : QStringLiteral("normal"));
    if (italic)
        css += QStringLiteral(" font-style: italic;");
    return css;
}

QString solid_button_css(const QString &background, const QString &hover_background, double point_size,
                         int padding_v, int padding_h, int radius)
{
    // The first arg fills %1 and %2. Each single-value arg after it fills the lowest number still
    // open, so the chain must follow the placeholder numbers: padding_v, padding_h, radius, then
    // hover.
    return QStringLiteral("QPushButton { background-color: %1; color: #FFFFFF; border: none; %2"
                          " padding: %3px %4px; border-radius: %5px; }"
                          " QPushButton:hover { background-color: %6; }")
        .arg(background, font_css(point_size, true))
        .arg(padding_v)
        .arg(padding_h)
        .arg(radius)
        .arg(hover_background);
}

// "A&B" becomes "A&&B". Text that is already escaped doubles again, so "A&&B" becomes "A&&&&B";
// shown_label turns "A&&B" back into "A&B".
QString literal_label(QString text) { return text.replace(u'&', QStringLiteral("&&")); }

QString shown_label(QString text) { return text.replace(QStringLiteral("&&"), QStringLiteral("&")); }

QLabel *styled_label(const QString &text, const QString &css)
{
    auto *label = new QLabel(text);
    label->setFont(ui_font());
    // An empty css sets no sheet at all, rather than an empty one.
    if (!css.isEmpty())
        label->setStyleSheet(css);
    return label;
}

QString button_sheet(const QString &selector, const ButtonColours &colours, double point_size,
                     const ButtonShape &shape)
{
    // The multi-value arg replaces every %1, so the selector heads all four rules. The disabled
    // colours are fixed and do not come from colours.
    return QStringLiteral("%1 { background-color: %2; color: #FFFFFF; border: none; %3 padding: %4px %5px;"
                          " border-radius: %6px; }"
                          " %1:hover { background-color: %7; }"
                          " %1:pressed { background-color: %8; }"
                          " %1:disabled { background-color: #E2E8F0; color: #94A3B8; border: 1px solid #CBD5E1; }")
        .arg(selector, QLatin1String(colours.normal), font_css(point_size, true))
        .arg(shape.padding_v)
        .arg(shape.padding_h)
        .arg(shape.radius)
        .arg(QLatin1String(colours.hover), QLatin1String(colours.pressed));
}

QPushButton *dress_button(QPushButton *button, const ButtonColours &colours, double point_size,
                          const ButtonShape &shape)
{
    // A button's own sheet outweighs the window's, so it brings its own disabled look.
    button->setStyleSheet(button_sheet(QStringLiteral("QPushButton"), colours, point_size, shape));
    return button;
}

QPushButton *make_button(const QString &text, const ButtonColours &colours, double point_size,
                         const ButtonShape &shape)
{
    // The button is made without a parent; it belongs to the caller until it is placed in a layout
    // or given a parent.
    return dress_button(new QPushButton(text), colours, point_size, shape);
}

QPushButton *make_named_button(const QString &name, const QString &text, const ButtonColours &colours,
                               double point_size, const ButtonShape &shape, const QString &tool_tip)
{
    QPushButton *button = make_button(text, colours, point_size, shape);
    button->setObjectName(name);
    // An empty tool_tip leaves the button's tool tip unset.
    if (!tool_tip.isEmpty())
        button->setToolTip(tool_tip);
    return button;
}

void name_widget(QWidget *widget, const QString &name)
{
    widget->setObjectName(name);
}

void keep_return_in_fields(QWidget *container)
{
    // findChildren searches every descendant, so buttons inside nested widgets are covered too.
    // Buttons added after this call are not.
    for (QPushButton *b : container->findChildren<QPushButton *>())
        b->setAutoDefault(false);
}
