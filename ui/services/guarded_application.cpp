/*
 * Routes every event delivery through notify_guarded, so an exception from a handler is reported
 * with its receiver's class and event name.
 */
#include "ui/services/guarded_application.h"

#include <QMetaEnum>

QString event_place(const char *receiver_class, QEvent::Type type)
{
    const char *key = QMetaEnum::fromType<QEvent::Type>().valueToKey(type);
    // A type with no enum key, such as a user event type, is named by its number.
    const QString event_name = key ? QStringLiteral("QEvent::%1").arg(QLatin1String(key))
                                   : QStringLiteral("event %1").arg(int(type));
    return QStringLiteral("event handler of %1 (%2)").arg(QLatin1String(receiver_class), event_name);
}

GuardedApplication::GuardedApplication(int &argc, char **argv) : QApplication(argc, argv) {}

bool GuardedApplication::notify(QObject *receiver, QEvent *event)
{
    return notify_guarded(receiver, event, [&] { return QApplication::notify(receiver, event); });
}
