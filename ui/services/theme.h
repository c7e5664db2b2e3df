#pragma once
// The application's style sheet and the checkbox pictures it refers to.

#include <QFont>
#include <QString>

// Folder holding the four checkbox pictures (painted when missing): assets/ in the
// resource folder, or the per-user fallback when that cannot be created.
QString ensure_checkbox_icons();
// The same with the preferred folder given.
QString ensure_checkbox_icons(const QString &assets_dir);
// The per-user fallback: assets in Velmoran under APPDATA (the home folder when unset).
QString checkbox_icons_fallback_dir();

QString get_global_stylesheet();
// The sheet with the two checkbox pictures of icons_dir.
QString build_global_stylesheet(const QString &icons_dir);
// `url("...")` for a file, with forward slashes and quotes escaped.
QString stylesheet_url(const QString &path);

// The application's text font: Segoe UI, with DejaVu Sans and Noto Color Emoji behind it.
QFont application_font();

// The program's logo: app_logo.png, else logo.png, in the resource folder; empty when neither exists.
QString app_logo_path();

// The style sheet, built once per run (after the Qt application exists).
const QString &STYLE_SHEET();

// What the sheet draws table header labels with: their font and side padding.
QFont header_label_font();
inline constexpr int HEADER_LABEL_PADDING = 8;

// Loads Qt's image readers, as the sheet's first picture would: the first window
// that shows a checkbox does not wait for them.
void load_image_readers();

class QApplication;
// The look every window shares: the application font, the style sheet, room
// for the stacked marks of every label and button, Qt's own texts in Vietnamese
// and the names a screen reader reads for each control.
void apply_application_look(QApplication &app);
