#pragma once
// Small pieces the booklet dialog and the page picker are both built from.

#include "widgets/widget_style.h"

#include <QString>

class QHBoxLayout;
class QLabel;
class QLineEdit;
class QPushButton;
class QWidget;

// A label showing text as it is, with an optional style.
QLabel *plain_label(const QString &text, const QString &css = {});
// The bold dark caption in front of a field or a group of controls.
QLabel *caption_label(const QString &text);
// A coloured button named `name`, with a pointing-hand cursor.
QPushButton *named_button(const QString &text, const QString &name, const ButtonColours &colours,
                          double point_size = 9.5, const ButtonShape &shape = {6, 12, 5});
// A row without margins on a new widget (returned through host).
QHBoxLayout *flat_row(QWidget *&host, int spacing);

// The save dialog of a path field: starts where the field (or fallback, when the
// field is blank) points, in the last save folder when there is one; a chosen
// name gains ".pdf" and a free number, goes into the field and is remembered.
// Returns "" when cancelled.
QString ask_save_path(QWidget *parent, const QString &caption, QLineEdit *field, const QString &fallback);
