/*
 * Keeps the title as given and fits the shown title to the box again after each resize and each
 * font or style change. elide works on the shown form of the title (shown_label), elides it to the
 * room left right of the label's start, and sets the literal form of the result back as the title.
 * The tool tip carries the whole title only while it is cut.
 */
#include "widgets/elided_group_box.h"

#include "widgets/widget_style.h"

#include <QEvent>
#include <QFontMetrics>
#include <QStyle>
#include <QStyleOptionGroupBox>

#include <algorithm>

ElidedGroupBox::ElidedGroupBox(const QString &title, QWidget *parent) : QGroupBox(title, parent), full_title_(title) {}

QSize ElidedGroupBox::minimumSizeHint() const
{
    // The contents' minimum; the title gives way.
    return QWidget::minimumSizeHint().expandedTo(QSize(0, QGroupBox::minimumSizeHint().height()));
}

void ElidedGroupBox::resizeEvent(QResizeEvent *event)
{
    QGroupBox::resizeEvent(event);
    elide();
}

void ElidedGroupBox::changeEvent(QEvent *event)
{
    QGroupBox::changeEvent(event);
    if (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange)
        elide();
}

void ElidedGroupBox::elide()
{
    const QString shown = shown_label(full_title_);
    const QFontMetrics metrics(font());
    // The title's label rectangle holds the text and the sheet's padding around it.
    QStyleOptionGroupBox option;
    initStyleOption(&option);
    const QRect label = style()->subControlRect(QStyle::CC_GroupBox, &option, QStyle::SC_GroupBoxLabel, this);
    // The label rectangle is sized for the current title, so its width minus that title's text
    // width leaves the sheet's padding.
    const int padding = std::max(0, label.width() - metrics.horizontalAdvance(shown_label(title())));
    const int room = std::max(0, width() - label.left() - padding - 2);
    const QString elided = metrics.elidedText(shown, Qt::ElideRight, room);
    const QString literal = literal_label(elided);
    // Setting the title again only when it differs spares the box needless updates on every
    // resize.
    if (literal != title())
        setTitle(literal);
    setToolTip(elided == shown ? QString() : shown);
}
