#pragma once
// Small pieces the booklet dialog and the page picker are both built from.

#include "widgets/widget_style.h"

#include <QString>

class QHBoxLayout;
class QLabel;
class QLineEdit;
class QPushButton;
class QWidget;

// The padding and corner radius of the dialogs' ordinary buttons.
inline constexpr ButtonShape kButtonShape{6, 12, 5};

// The bold dark caption in front of a field or a group of controls.
QLabel *caption_label(const QString &text);
// Gives every push button under root a pointing-hand cursor.
void point_at_buttons(QWidget *root);
// A row without margins on a new widget (returned through host).
QHBoxLayout *flat_row(QWidget *&host, int spacing);

// The save dialog of a path field: starts where the field (or fallback, when the
// field is blank) points, in the last save folder when there is one; a chosen
// name gains ".pdf" and a free number, goes into the field and is remembered.
// Returns "" when cancelled.
QString ask_save_path(QWidget *parent, const QString &caption, QLineEdit *field, const QString &fallback);
