#pragma once
// Fonts, button looks and small style-sheet pieces shared by the widgets and windows.

#include <QFont>
#include <QString>
#include <QStringList>

// "Segoe UI" with its fallbacks (DejaVu Sans, Noto Color Emoji); size and weight
// stay unset so style sheets and the parent decide them.
QFont ui_font();
// The same families, for fonts that keep their other settings.
QStringList ui_font_families();

// The emoji font of ui_font_families().
QString emoji_font_family();

// html with every keycap emoji ("1️⃣": a digit, # or *, U+FE0F, U+20E3) drawn
// as one keycap: set in the emoji font and without its U+FE0F, which that font
// does not hold, so Qt would draw it from another font and split the sequence
// into the bare digit and an empty box.
QString whole_keycaps(const QString &html);

// "font-size: 10.5pt; font-weight: bold;" (and "font-style: italic;" when asked).
QString font_css(double point_size, bool bold, bool italic = false);

// A flat coloured push button with white text and a darker colour under the mouse.
QString solid_button_css(const QString &background, const QString &hover_background, double point_size,
                         int padding_v, int padding_h, int radius);

class QComboBox;
class QLabel;
class QPushButton;
class QWidget;

// Keeps the list at least as wide as its longest item, so no option shows cut.
void widen_to_items(QComboBox *combo);

// text for a button, check box, group box, tab or menu entry, each "&" shown as
// written (Qt takes a single one as a mnemonic and hides it).
QString literal_label(QString text);
// The text a button, tab or title with Qt's "&&" escapes shows.
QString shown_label(QString text);

// A label in the interface font with its own style sheet (none when css is empty).
QLabel *styled_label(const QString &text, const QString &css = {});

// Background colours of a button: normal, hover, pressed.
struct ButtonColours {
    const char *normal;
    const char *hover;
    const char *pressed;
};

namespace palette {
inline constexpr ButtonColours BLUE{"#2563EB", "#1D4ED8", "#1E40AF"};
inline constexpr ButtonColours RED{"#EF4444", "#DC2626", "#B91C1C"};
inline constexpr ButtonColours DEEP_RED{"#DC2626", "#B91C1C", "#991B1B"};
inline constexpr ButtonColours AMBER{"#D97706", "#B45309", "#92400E"};
inline constexpr ButtonColours INDIGO{"#6366F1", "#4F46E5", "#4338CA"};
inline constexpr ButtonColours GREEN{"#10B981", "#059669", "#047857"};
inline constexpr ButtonColours EMERALD{"#059669", "#047857", "#065F46"};
inline constexpr ButtonColours VIOLET{"#7C3AED", "#6D28D9", "#5B21B6"};
inline constexpr ButtonColours CYAN{"#0891B2", "#0E7490", "#155E75"};
inline constexpr ButtonColours SLATE{"#475569", "#334155", "#1E293B"};
}  // namespace palette

// The padding and corner radius of a button, in pixels.
struct ButtonShape {
    int padding_v;
    int padding_h;
    int radius;
};

// make_button's look for the buttons that selector picks ("QPushButton#btn_open"):
// one sheet on a container styles many buttons without a sheet of their own each.
QString button_sheet(const QString &selector, const ButtonColours &colours, double point_size,
                     const ButtonShape &shape);

// White bold text on the given colours, greyed out while disabled.
QPushButton *dress_button(QPushButton *button, const ButtonColours &colours, double point_size,
                          const ButtonShape &shape);
// A new push button so dressed.
QPushButton *make_button(const QString &text, const ButtonColours &colours, double point_size,
                         const ButtonShape &shape);

// make_button with an objectName and, when given, a tool tip.
QPushButton *make_named_button(const QString &name, const QString &text, const ButtonColours &colours,
                               double point_size, const ButtonShape &shape, const QString &tool_tip = {});

// The objectName tests find the widget by; the name a screen reader reads
// comes from AccessibleNames.
void name_widget(QWidget *widget, const QString &name);

// No button under container becomes the dialog's default: Return in a text box
// ends the edit and presses nothing.
void keep_return_in_fields(QWidget *container);
