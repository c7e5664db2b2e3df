#include "widgets/shared_size_button.h"

#include <QEvent>
#include <QStyle>
#include <QStyleOptionButton>
#include <QWidget>

namespace {

constexpr QChar kSeparator(0x1f);

// What a push button's size hint depends on, but for its enabled state.
QString look_of(const QPushButton &b)
{
    return b.text() + kSeparator + b.objectName() + kSeparator + b.font().key() + kSeparator +
           b.font().families().join(u',') + kSeparator +
           QString::number(reinterpret_cast<quintptr>(b.style()), 16) + kSeparator +
           QString::number(int(b.autoDefault()) | int(b.isDefault()) << 1 | int(b.isFlat()) << 2);
}

}  // namespace

ButtonSizes::ButtonSizes(QWidget *container) : QObject(container) { container->installEventFilter(this); }

QSize ButtonSizes::size_for(const QString &look, const std::function<QSize()> &measure)
{
    if (const auto it = sizes_.constFind(look); it != sizes_.constEnd())
        return *it;
    return *sizes_.insert(look, measure());
}

bool ButtonSizes::eventFilter(QObject *watched, QEvent *event)
{
    const QEvent::Type type = event->type();
    if (type == QEvent::StyleChange || type == QEvent::FontChange || type == QEvent::ApplicationFontChange)
        sizes_.clear();
    return QObject::eventFilter(watched, event);
}

SharedSizeButton::SharedSizeButton(const QString &text, ButtonSizes *sizes, QWidget *parent)
    : QPushButton(text, parent), sizes_(sizes)
{
}

QSize SharedSizeButton::sizeHint() const
{
    ensurePolished();   // the font and style of the button's sheet
    if (!sizes_ || !icon().isNull() || menu())
        return QPushButton::sizeHint();
    const QString look = look_of(*this);
    if (kept_.isValid() && look == kept_look_)
        return kept_;
    kept_look_ = look;
    kept_ = sizes_->size_for(look + kSeparator + QString::number(int(isEnabled())), [this] { return measure(); });
    return kept_;
}

QSize SharedSizeButton::measure() const
{
    // As a text button without a menu measures itself: QPushButton's own hint
    // may still be the one of an earlier state.
    QStyleOptionButton option;
    initStyleOption(&option);
    const QString shown = text().isEmpty() ? QStringLiteral("XXXX") : text();
    const QSize text_size = fontMetrics().size(Qt::TextShowMnemonic, shown);
    option.rect.setSize(text_size);
    return style()->sizeFromContents(QStyle::CT_PushButton, &option, text_size, this);
}

void SharedSizeButton::changeEvent(QEvent *event)
{
    // A push button measures again after any change but that of its enabled state.
    if (event->type() != QEvent::EnabledChange)
        kept_ = QSize();
    QPushButton::changeEvent(event);
}
