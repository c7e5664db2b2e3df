/*
 * Builds the small widgets the size tool's panes share and hands each back without a parent; it
 * gets one once it is placed in a layout or widget. The object names set here ("Plain", "Card",
 * "StepNum", "StepTitle" and those passed in) are what the dialog's style sheet matches, so
 * renaming one changes how that widget looks. plain_row and step_header lay out rows without
 * margins, and card_layout turns a given frame into a card and returns its column for the caller
 * to fill.
 */
#include "ui/compressor/compressor_parts.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTextDocument>
#include <QVBoxLayout>

namespace compressor_parts {

QLabel *named_label(const QString &text, const QString &name)
{
    auto *label = new QLabel(text);
    label->setObjectName(name);
    return label;
}

QPushButton *named_button(const QString &text, const QString &style_name)
{
    auto *button = new QPushButton(text);
    button->setObjectName(style_name);
    return button;
}

QLineEdit *path_box(const QString &placeholder, const QString &name)
{
    auto *edit = new QLineEdit;
    edit->setPlaceholderText(placeholder);
    edit->setObjectName(name);
    return edit;
}

// Qt::mightBeRichText decides whether a tooltip is drawn as markup. Wrapping the escaped text in a
// span keeps it rich text but shows every character as typed, so "a<b>c</b>" becomes
// "<span>a&lt;b&gt;c&lt;/b&gt;</span>" and is shown literally. Text that does not look like markup
// is returned unchanged.
QString plain_tip(const QString &text)
{
    return Qt::mightBeRichText(text) ? QStringLiteral("<span>") + text.toHtmlEscaped() + QStringLiteral("</span>")
                                     : text;
}

QWidget *plain_row(std::initializer_list<QWidget *> widgets, int spacing)
{
    auto *row = new QWidget;
    row->setObjectName(QStringLiteral("Plain"));
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(spacing);
    for (QWidget *w : widgets)
        layout->addWidget(w, w->inherits("QLineEdit") ? 1 : 0);
    return row;
}

QVBoxLayout *card_layout(QFrame *frame)
{
    frame->setObjectName(QStringLiteral("Card"));
    auto *layout = new QVBoxLayout(frame);
    layout->setContentsMargins(14, 8, 14, 8);
    layout->setSpacing(7);
    return layout;
}

QWidget *step_header(const QString &number, const QString &title, QLabel *extra)
{
    auto *row = new QWidget;
    row->setObjectName(QStringLiteral("Plain"));
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(10);
    QLabel *num = named_label(number, QStringLiteral("StepNum"));
    num->setAlignment(Qt::AlignCenter);
    layout->addWidget(num);
    layout->addWidget(named_label(title, QStringLiteral("StepTitle")));
    // An extra label gets stretch 1 and fills the rest of the line; without one, a stretch keeps
    // the number and title at the left.
    if (extra)
        layout->addWidget(extra, 1);
    else
        layout->addStretch();
    return row;
}

}  // namespace compressor_parts
