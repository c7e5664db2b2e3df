#pragma once
// Fonts and small style-sheet pieces shared by the widgets.

#include <QFont>
#include <QString>
#include <QStringList>

// "Segoe UI" with its fallbacks (DejaVu Sans, Noto Color Emoji); size and weight
// stay unset so style sheets and the parent decide them.
QFont ui_font();
// The same families, for fonts that keep their other settings.
QStringList ui_font_families();

// "font-size: 10.5pt; font-weight: bold;" (and "font-style: italic;" when asked).
QString font_css(double point_size, bool bold, bool italic = false);

// A flat coloured push button with white text and a darker colour under the mouse.
QString solid_button_css(const QString &background, const QString &hover_background, double point_size,
                         int padding_v, int padding_h, int radius);
