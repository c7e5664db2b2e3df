#include "widgets/widget_style.h"

#include <QLabel>
#include <QPushButton>
#include <QStringList>

#include <cstdio>

QStringList ui_font_families()
{
    return {QStringLiteral("Segoe UI"), QStringLiteral("DejaVu Sans"), QStringLiteral("Noto Color Emoji")};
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
    return QStringLiteral("QPushButton { background-color: %1; color: #FFFFFF; border: none; %2"
                          " padding: %3px %4px; border-radius: %5px; }"
                          " QPushButton:hover { background-color: %6; }")
        .arg(background, font_css(point_size, true))
        .arg(padding_v)
        .arg(padding_h)
        .arg(radius)
        .arg(hover_background);
}

QLabel *styled_label(const QString &text, const QString &css)
{
    auto *label = new QLabel(text);
    label->setFont(ui_font());
    if (!css.isEmpty())
        label->setStyleSheet(css);
    return label;
}

QPushButton *make_button(const QString &text, const ButtonColours &colours, double point_size,
                         const ButtonShape &shape)
{
    auto *button = new QPushButton(text);
    // A button's own sheet outweighs the window's, so it brings its own disabled look.
    button->setStyleSheet(
        solid_button_css(QLatin1String(colours.normal), QLatin1String(colours.hover), point_size, shape.padding_v,
                         shape.padding_h, shape.radius) +
        QStringLiteral(" QPushButton:pressed { background-color: %1; }"
                       " QPushButton:disabled { background-color: #E2E8F0; color: #94A3B8; border: 1px solid #CBD5E1; }")
            .arg(QLatin1String(colours.pressed)));
    return button;
}

QPushButton *make_named_button(const QString &name, const QString &text, const ButtonColours &colours,
                               double point_size, const ButtonShape &shape, const QString &tool_tip)
{
    QPushButton *button = make_button(text, colours, point_size, shape);
    button->setObjectName(name);
    if (!tool_tip.isEmpty())
        button->setToolTip(tool_tip);
    return button;
}

void name_widget(QWidget *widget, const QString &name, bool accessible)
{
    widget->setObjectName(name);
    if (accessible)
        widget->setAccessibleName(name);
}
