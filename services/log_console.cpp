/*
 * Keeps a history of time-stamped log entries and passes each new one to registered listeners,
 * which carry increasing ids.
 */
#include "services/log_console.h"

#include <QTime>

void GlobalLogger::log(const QString &message, const QString &level)
{
    const QString time = QTime::currentTime().toString(QStringLiteral("HH:mm:ss"));
    history.push_back({time, message, level});
    // Iterating over a copy lets a listener add or remove listeners during its call, and an
    // exception from one listener is swallowed so the rest still run.
    const auto listeners = listeners_;
    for (const auto &[id, listener] : listeners) {
        try {
            listener(time, message, level);
        } catch (...) {
        }
    }
}

int GlobalLogger::add_listener(Listener listener)
{
    listeners_.emplace_back(next_id_, std::move(listener));
    return next_id_++;
}

void GlobalLogger::remove_listener(int id)
{
    std::erase_if(listeners_, [id](const auto &p) { return p.first == id; });
}

void handle_global_f3_shortcut(QWidget *) {}
