#pragma once
// Connections whose handler never lets an exception into Qt's event loop: it
// goes to the exception hook, naming the handler.

#include "ui/services/exception_hook.h"

#include <QObject>
#include <QString>

#include <concepts>
#include <exception>

template <class Sender, class Signal, class Handler>
QMetaObject::Connection connect_guarded(Sender *sender, Signal signal, QObject *context, const char *where,
                                        Handler handler)
{
    // The handler takes the signal's first arguments (or none), as Qt's own connections do.
    return QObject::connect(sender, signal, context, [where, handler](auto &&...args) -> void
                            requires std::invocable<const Handler &, decltype(args)...> {
        try {
            handler(args...);
        } catch (...) {
            global_system_excepthook(std::current_exception(), QString::fromUtf8(where));
        }
    });
}
