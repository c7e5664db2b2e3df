/*
 * Draws the box through the style and draws the label itself with word wrap, reporting a height
 * for each width a layout offers. heightForWidth and minimumSizeHint measure the text as
 * breakable() returns it and keep their results in mutable members. forget_sizes_if_stale clears
 * those results when the text has changed since it was last measured, and changeEvent clears them
 * on a font or style change.
 */
#include "widgets/wrapping_check_box.h"

#include "widgets/breakable_text.h"

#include <QEvent>
#include <QFontMetrics>
#include <QRegularExpression>
#include <QStyleOptionButton>
#include <QStylePainter>

#include <algorithm>

namespace {

constexpr int kTextFlags = Qt::AlignLeft | Qt::AlignVCenter | Qt::TextShowMnemonic | Qt::TextWordWrap;

}  // namespace

WrappingCheckBox::WrappingCheckBox(const QString &text, QWidget *parent) : QCheckBox(text, parent)
{
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

QRect WrappingCheckBox::label_rect(const QSize &size) const
{
    QStyleOptionButton option;
    initStyleOption(&option);
    option.rect = QRect(QPoint(), size);
    return style()->subElementRect(QStyle::SE_CheckBoxContents, &option, this);
}

QRect WrappingCheckBox::wrapped_text(int label_width) const
{
    // The height of 1 << 20 leaves the rectangle open in practice, so the bounding rect covers
    // every wrapped line. The width is kept at least 1.
    return fontMetrics().boundingRect(QRect(0, 0, std::max(1, label_width), 1 << 20), kTextFlags, breakable(text()));
}

void WrappingCheckBox::forget_sizes_if_stale() const
{
    if (text() == measured_text_)
        return;
    measured_text_ = text();
    forget_sizes();
}

void WrappingCheckBox::forget_sizes() const
{
    heights_.clear();
    least_ = QSize();
}

int WrappingCheckBox::heightForWidth(int width) const
{
    forget_sizes_if_stale();
    if (const auto it = heights_.constFind(width); it != heights_.constEnd())
        return *it;
    const QSize one_line = QCheckBox::sizeHint();
    const int label_width = label_rect({width, one_line.height()}).width();
    const int lines_height = wrapped_text(label_width).height();
    // The height is the one-line hint, less one line of the font, plus the wrapped lines, and
    // never below the one-line hint. For example, a hint of 22, a font line of 16 and three lines
    // of 48 give 22 - 16 + 48 = 54.
    const int height = std::max(one_line.height(), one_line.height() - fontMetrics().height() + lines_height);
    heights_.insert(width, height);
    return height;
}

QSize WrappingCheckBox::minimumSizeHint() const
{
    forget_sizes_if_stale();
    if (least_.isValid())
        return least_;
    // The widest piece that cannot break, beside the box.
    const QSize one_line = QCheckBox::sizeHint();
    const int beside = one_line.width() - label_rect(one_line).width();
    int widest = 0;
    // A piece between blanks or zero-width spaces cannot be broken, so the widest piece sets the
    // least width the label can take.
    for (const QString &piece : breakable(text()).split(QRegularExpression(QStringLiteral("[\\s\\x{200B}]"))))
        widest = std::max(widest, fontMetrics().horizontalAdvance(piece));
    // The result is never wider than the one-line hint.
    least_ = {std::min(one_line.width(), beside + widest), one_line.height()};
    return least_;
}

void WrappingCheckBox::changeEvent(QEvent *event)
{
    const QEvent::Type type = event->type();
    if (type == QEvent::FontChange || type == QEvent::StyleChange)
        forget_sizes();
    QCheckBox::changeEvent(event);
}

void WrappingCheckBox::paintEvent(QPaintEvent *)
{
    QStylePainter painter(this);
    QStyleOptionButton option;
    initStyleOption(&option);
    const QString label = option.text;
    // The text is cleared so that the style draws only the box; the label is then drawn wrapped
    // into label_rect.
    option.text.clear();
    painter.drawControl(QStyle::CE_CheckBox, option);   // the box itself, as the style draws it
    option.text = label;
    painter.drawItemText(label_rect(size()), kTextFlags, option.palette, isEnabled(), breakable(label),
                         foregroundRole());
}

// A click anywhere inside the widget toggles it, including a click on the wrapped lines.
bool WrappingCheckBox::hitButton(const QPoint &pos) const { return rect().contains(pos); }
