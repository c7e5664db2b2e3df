#pragma once
// Small pieces the rename and rule tabs share: button looks, the log pane,
// naming widgets and the progress dialogs of the workers.

#include <QPointer>
#include <QString>
#include <QStringList>

class QProgressDialog;
class QPushButton;
class QTextEdit;
class QWidget;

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

// White bold text on the given colours, greyed out while disabled.
QPushButton *make_button(const QString &text, const ButtonColours &colours, double point_size,
                         const ButtonShape &shape);

// objectName, and accessibleName for fields, tables and lists.
void name_widget(QWidget *widget, const QString &name, bool accessible = true);

// Appends lines at the end of a log pane in one edit, shown literally.
void append_log_lines(QTextEdit *pane, const QStringList &lines);
// Replaces a log pane's text by lines, shown literally.
void set_log_lines(QTextEdit *pane, const QStringList &lines);

// A worker's progress dialog (cancel button "Hủy Bỏ", window-modal, value 0).
QProgressDialog *make_progress_dialog(QWidget *parent, const QString &title, const QString &label, int maximum,
                                      int minimum_duration_ms);
// Hides and deletes the dialog without emitting canceled() (close() would), and forgets it.
void dismiss_progress_dialog(QPointer<QProgressDialog> &dialog);
