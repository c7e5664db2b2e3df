#include "widgets/mark_room.h"

#include <QApplication>
#include <QEvent>
#include <QFontMetricsF>
#include <QHash>
#include <QLabel>
#include <QPushButton>
#include <QTextDocument>

#include <algorithm>
#include <cmath>

namespace {

// The tallest marks above and below of the program's texts.
const QString kProbe = QStringLiteral("ẪẨỄỂỖỔỮỬỸỶẶẬỴẰỲ📊🚀");
const char *const kAddedMargins = "mark_room_margins";

QMargins added_margins(const QWidget *widget)
{
    const QVariant v = widget->property(kAddedMargins);
    return v.isValid() ? v.value<QMargins>() : QMargins();
}

void give_label_room(QLabel *label)
{
    if (!label->pixmap().isNull())
        return;
    // Rich text is clipped to its own document: its room is a margin inside (with_mark_room).
    if (label->textFormat() == Qt::RichText ||
        (label->textFormat() == Qt::AutoText && Qt::mightBeRichText(label->text())))
        return;
    const QMargins overflow = stacked_mark_overflow(label->font());
    const QMargins before = added_margins(label);
    const QMargins room(0, overflow.top(), 0, overflow.bottom());
    if (room == before)
        return;
    label->setContentsMargins(label->contentsMargins() - before + room);
    label->setProperty(kAddedMargins, QVariant::fromValue(room));
}

// A button draws its text centred in the room inside its padding: taller by
// twice the larger overflow, the marks fit on both sides. Its line's height
// counts too: a font of another size may need the same room on a taller line.
// Kept with it: the room (top) and the minimum height it gave (bottom).
void give_button_room(QPushButton *button)
{
    if (button->maximumHeight() < QWIDGETSIZE_MAX)
        return;
    const QMargins overflow = stacked_mark_overflow(button->font());
    const int extra = 2 * std::max(overflow.top(), overflow.bottom());
    const int height = extra == 0 ? 0 : button->sizeHint().height() + extra;
    const QMargins before = added_margins(button);
    if (extra == before.top() && height == before.bottom())
        return;
    button->setMinimumHeight(height);
    button->setProperty(kAddedMargins, QVariant::fromValue(QMargins(0, extra, 0, height)));
}

}  // namespace

QMargins stacked_mark_overflow(const QFont &font)
{
    static QHash<QString, QMargins> cache;
    const QString key = font.key();
    if (const auto it = cache.constFind(key); it != cache.constEnd())
        return *it;
    const QFontMetricsF metrics(font);
    const QRectF ink = metrics.tightBoundingRect(kProbe);
    const QMargins overflow(0, std::max(0, static_cast<int>(std::ceil(-ink.top() - metrics.ascent()))), 0,
                            std::max(0, static_cast<int>(std::ceil(ink.bottom() - metrics.descent()))));
    cache.insert(key, overflow);
    return overflow;
}

QString with_mark_room(const QString &html, const QFont &font)
{
    QFont bold = font;
    bold.setBold(true);   // the tallest runs a rich text may hold
    const QMargins overflow = stacked_mark_overflow(bold);
    // A document ignores its first block's margins; a table's margins count.
    return QStringLiteral("<table width=\"100%\" cellspacing=\"0\" cellpadding=\"0\""
                          " style=\"margin-top:%1px; margin-bottom:%2px\"><tr><td>%3</td></tr></table>")
        .arg(overflow.top())
        .arg(overflow.bottom())
        .arg(html);
}

void MarkRoom::install(QApplication &app)
{
    if (!app.findChild<MarkRoom *>(QString(), Qt::FindDirectChildrenOnly))
        app.installEventFilter(new MarkRoom(&app));
}

bool MarkRoom::eventFilter(QObject *watched, QEvent *event)
{
    const QEvent::Type type = event->type();
    if (type != QEvent::Polish && type != QEvent::FontChange && type != QEvent::StyleChange)
        return false;
    if (auto *label = qobject_cast<QLabel *>(watched)) {
        give_label_room(label);
    } else if (auto *button = qobject_cast<QPushButton *>(watched)) {
        // A button forgets its size hint only once it has seen a change
        // itself, after this filter: it is sized again right after that.
        if (type == QEvent::Polish)
            give_button_room(button);
        else
            QMetaObject::invokeMethod(button, [button] { give_button_room(button); }, Qt::QueuedConnection);
    }
    return false;
}
