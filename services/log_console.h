#pragma once
// The application log: every entry kept for the run and handed to listeners.

#include <QString>

#include <functional>
#include <vector>

class QWidget;

struct LogEntry {
    QString time;
    QString message;
    QString level;
};

class GlobalLogger {
public:
    using Listener = std::function<void(const QString &time, const QString &message, const QString &level)>;

    // GUI thread only.
    void log(const QString &message, const QString &level = QStringLiteral("INFO"));
    int add_listener(Listener listener);
    void remove_listener(int id);

    std::vector<LogEntry> history;

private:
    std::vector<std::pair<int, Listener>> listeners_;
    int next_id_ = 1;
};

inline GlobalLogger GLOBAL_LOGGER;

// F3: shows the log console when hidden, hides it when shown.
void handle_global_f3_shortcut(QWidget *parent_widget);
