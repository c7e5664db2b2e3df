#include "widgets/toast_notification.h"

#include "widgets/widget_style.h"

#include <QDir>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>

namespace {

constexpr int kTop = 20;   // the first note's distance from the parent's top
constexpr int kGap = 8;    // between notes, and the room a note keeps from the bottom

const char *const TOAST_QSS =
    "#ToastFrame { background-color: rgba(15, 23, 42, 0.82); border: 1px solid rgba(16, 185, 129, 0.6);"
    " border-radius: 8px; }"
    " #ToastFrame QLabel { background: transparent; border: none; padding: 0px; margin: 0px; }";

QLabel *make_label(const QString &text, const QString &object_name, const QString &css, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    label->setObjectName(object_name);
    label->setFont(ui_font());
    label->setStyleSheet(css);
    label->setTextFormat(Qt::PlainText);
    return label;
}

// Last component of an existing file or folder, empty when the path names nothing.
QString existing_path_name(const QString &path)
{
    if (path.isEmpty() || !QFileInfo::exists(path))
        return {};
    const QString clean = QDir::cleanPath(path);
    const QString name = QFileInfo(clean).fileName();
    return name.isEmpty() ? clean : name;
}

// The icon follows the mark the message opens with: a failure, a refusal or a
// stop shows its own mark, as the message writes it; anything else is done.
QString icon_for(const QString &message)
{
    static const QStringList marks{QStringLiteral("❌"), QStringLiteral("⚠"), QStringLiteral("⏹"),
                                   QStringLiteral("⛔")};
    const QString text = message.trimmed();
    for (const QString &mark : marks)
        if (text.startsWith(mark))
            return text.left(mark.size() + (text.mid(mark.size(), 1) == QChar(0xFE0F) ? 1 : 0));
    return QStringLiteral("✅");
}

}  // namespace

ToastNotification::ToastNotification(QWidget *parent_widget, const QString &message, const QString &file_path,
                                     int duration_ms)
    : QFrame(parent_widget, Qt::SubWindow | Qt::FramelessWindowHint),
      file_path(file_path),
      duration_ms(duration_ms),
      timer(new QTimer(this))
{
    setObjectName(QStringLiteral("ToastFrame"));
    setAttribute(Qt::WA_ShowWithoutActivating);
    setAttribute(Qt::WA_DeleteOnClose);
    setFocusPolicy(Qt::NoFocus);
    setStyleSheet(QLatin1String(TOAST_QSS));
    _build(message);
    _place();
    show();
    raise();

    timer->setSingleShot(true);
    connect(timer, &QTimer::timeout, this, &QWidget::close);
    timer->start(duration_ms);
}

void ToastNotification::_build(const QString &message)
{
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(14, 10, 16, 10);
    row->setSpacing(12);
    row->addWidget(make_label(icon_for(message), QStringLiteral("toast_icon"), font_css(15, false), this));

    auto *texts = new QVBoxLayout;
    texts->setSpacing(3);
    texts->addWidget(make_label(message, QStringLiteral("toast_message"),
                                QStringLiteral("color: #FFFFFF; ") + font_css(10, true), this));
    const QString name = existing_path_name(file_path);
    if (!name.isEmpty())
        texts->addWidget(make_label(name, QStringLiteral("toast_file"),
                                    QStringLiteral("color: #94A3B8; ") + font_css(8.5, false), this));
    row->addLayout(texts);
}

void ToastNotification::_place()
{
    ensurePolished();
    adjustSize();
    QWidget *parent = parentWidget();
    const int parent_width = parent ? parent->width() : 0;
    const int x = std::max(10, parent_width - width() - 20);
    // Below the notes the parent still shows; where it has no room left below
    // them, the new note takes their place.
    int y = kTop;
    QList<ToastNotification *> shown;
    if (parent)
        for (ToastNotification *other : parent->findChildren<ToastNotification *>(QString(), Qt::FindDirectChildrenOnly))
            if (other != this && other->isVisible()) {
                shown << other;
                y = std::max(y, other->geometry().bottom() + 1 + kGap);
            }
    if (parent && y > kTop && y + height() > parent->height() - kGap) {
        for (ToastNotification *other : shown)
            other->close();
        y = kTop;
    }
    move(x, y);
}

void show_toast(QWidget *parent, const QString &message, const QString &file_path, int duration_ms)
{
    if (!parent)
        return;
    new ToastNotification(parent, message, file_path, duration_ms);
}
