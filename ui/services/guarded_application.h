#pragma once
// The Qt application with a safety net: an exception escaping any event handler or
// slot is handed to the exception hook and the event loop goes on.

#include "ui/services/exception_hook.h"

#include <QApplication>
#include <QEvent>

// Where an event was being handled, for the report.
QString event_place(const char *receiver_class, QEvent::Type type);

// Runs dispatch() (the delivery of event to receiver); an exception becomes a hook
// report and the event counts as not handled.
template <class Dispatch>
bool notify_guarded(QObject *receiver, QEvent *event, Dispatch &&dispatch)
{
    // Taken before delivery: the receiver may be gone once its handler has thrown.
    const char *receiver_class = receiver ? receiver->metaObject()->className() : "nullptr";
    const QEvent::Type type = event ? event->type() : QEvent::None;
    try {
        return dispatch();
    } catch (...) {
        global_system_excepthook(std::current_exception(), event_place(receiver_class, type));
        return false;
    }
}

class GuardedApplication : public QApplication {
public:
    GuardedApplication(int &argc, char **argv);
    bool notify(QObject *receiver, QEvent *event) override;
};
