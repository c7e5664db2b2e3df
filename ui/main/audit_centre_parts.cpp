/*
 * Small factories the audit centre's panes share. Each creates a new widget without a parent,
 * except button_cell when one is given. The layout or table it is placed in becomes its parent.
 */
#include "ui/main/audit_centre_parts.h"

#include "widgets/shared_size_button.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>

namespace auditcentre {

QLabel *plain_label(const QString &text, const QString &name)
{
    auto *label = new QLabel(text);
    // Plain text keeps a name containing "<" or "&" from being read as markup.
    label->setTextFormat(Qt::PlainText);
    // An empty name leaves the object name unset rather than setting it to an empty string.
    if (!name.isEmpty())
        label->setObjectName(name);
    return label;
}

QPushButton *button(const QString &name, const QString &text, const ButtonColours &colours, double point_size)
{
    return make_named_button(name, text, colours, point_size, kShape);
}

QCheckBox *option_box(const QString &name, const QString &text, bool checked, const QString &tool_tip)
{
    auto *box = new QCheckBox(text);
    name_widget(box, name);
    box->setChecked(checked);
    box->setToolTip(tool_tip);
    return box;
}

QPushButton *row_button(ButtonSizes *sizes, const QString &name, const QString &text, const QString &tool_tip)
{
    // No style sheet is set here. The look comes from the table, and the size is measured through
    // the shared sizes.
    auto *b = new SharedSizeButton(text, sizes);
    b->setObjectName(name);
    b->setToolTip(tool_tip);
    return b;
}

QWidget *button_cell(const QList<QPushButton *> &buttons, QWidget *parent)
{
    auto *holder = new QWidget(parent);
    auto *row = new QHBoxLayout(holder);
    // The small margins keep the buttons clear of the cell's grid lines while letting several fit
    // in one row.
    row->setContentsMargins(4, 2, 4, 2);
    row->setSpacing(4);
    for (QPushButton *b : buttons)
        row->addWidget(b);
    return holder;
}

}  // namespace auditcentre
