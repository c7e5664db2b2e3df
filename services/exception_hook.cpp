/*
 * Turns an exception into text, writes it to stderr at once, and queues the ERROR log entry onto
 * the application object's thread.
 */
#include "services/exception_hook.h"

#include "services/log_console.h"

#include <QCoreApplication>
#include <QMetaObject>

#include <cstdio>

namespace {

QString describe(std::exception_ptr error)
{
    try {
        std::rethrow_exception(error);
    } catch (const std::exception &e) {
        return QString::fromUtf8(e.what());
    } catch (...) {
        return QStringLiteral("unknown exception");
    }
}

}  // namespace

void global_system_excepthook(std::exception_ptr error)
{
    const QString text = describe(error);
    std::fprintf(stderr, "%s\n", text.toUtf8().constData());
    // The queued call makes the logger run only on the application object's thread; with no
    // application yet, the text reaches only stderr.
    if (auto *app = QCoreApplication::instance())
        QMetaObject::invokeMethod(app, [text] { GLOBAL_LOGGER.log(text, QStringLiteral("ERROR")); }, Qt::QueuedConnection);
}

void install_exception_hook() {}
