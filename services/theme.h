#pragma once
// The application's style sheet and the checkbox pictures it refers to.

#include <QString>

// Folder holding the four checkbox pictures (painted when missing).
QString ensure_checkbox_icons();
QString get_global_stylesheet();
// The style sheet, built once per run (after the Qt application exists).
const QString &STYLE_SHEET();
