#include "widgets/widget_style.h"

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
