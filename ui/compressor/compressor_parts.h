#pragma once
// Small builders the size tool's panes share: named labels and buttons, path
// boxes, plain rows, cards and step headers, tooltips shown as plain text.

#include <QString>

#include <initializer_list>

class QFrame;
class QLabel;
class QLineEdit;
class QPushButton;
class QVBoxLayout;
class QWidget;

namespace compressor_parts {

// The object name picks the dialog's style sheet rule ("Hint", "Secondary", ...).
QLabel *named_label(const QString &text, const QString &name);
QPushButton *named_button(const QString &text, const QString &style_name);
QLineEdit *path_box(const QString &placeholder, const QString &name);

// A tooltip shown as the very text, even one that looks like markup.
QString plain_tip(const QString &text);

// A row of widgets without margins; line edits take the spare width.
QWidget *plain_row(std::initializer_list<QWidget *> widgets, int spacing = 8);

// Makes frame a white card and gives it its column.
QVBoxLayout *card_layout(QFrame *frame);

// "① Title" at the head of a card, extra (if any) taking the rest of the line.
QWidget *step_header(const QString &number, const QString &title, QLabel *extra = nullptr);

}  // namespace compressor_parts
