#pragma once
// The application log: every entry kept for the run and handed to listeners; and
// the console window that shows it live (toggled with F3).

#include <QString>
#include <QWidget>

#include <functional>
#include <vector>

class QPushButton;
class QShortcut;
class QTextEdit;

struct LogEntry {
    QString time;
    QString message;
    QString level;
};

class GlobalLogger {
public:
    using Listener = std::function<void(const QString &time, const QString &message, const QString &level)>;

    // GUI thread only. A listener that throws is skipped; the others still run.
    void log(const QString &message, const QString &level = QStringLiteral("INFO"));
    int add_listener(Listener listener);
    void remove_listener(int id);

    std::vector<LogEntry> history;

private:
    std::vector<std::pair<int, Listener>> listeners_;
    int next_id_ = 1;
};

inline GlobalLogger GLOBAL_LOGGER;

// The tag ("✅ SUCCESS", ...) and its colour for a level; unknown levels read as INFO.
struct LevelLook {
    QString tag;
    QString colour;
};
LevelLook level_look(const QString &level);

// The console window: a top-level that stays on top; closing it only hides it.
class LogViewerDialog : public QWidget {
    Q_OBJECT
public:
    LogViewerDialog();
    ~LogViewerDialog() override;

    void append_entry(const QString &time, const QString &message, const QString &level);
    void render_history();

protected:
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    QWidget *build_header();
    void copy_all_logs();
    void clear_logs();

    QTextEdit *txt_log = nullptr;
    QPushButton *btn_minimize = nullptr;
    QPushButton *btn_copy_logs = nullptr;
    QPushButton *btn_clear_logs = nullptr;
    QShortcut *shortcut_f3 = nullptr;
    int listener_id = 0;
};

// The one console of the process, or nullptr before the first F3 or uncaught exception.
LogViewerDialog *global_log_dialog();
// Makes the console when there is none; restores it when minimised; shows, raises and activates it.
void show_log_console();

// F3: hides the console when it is shown and not minimised, otherwise brings it up.
// The argument is not used: the console has no parent, so it outlives the caller.
void handle_global_f3_shortcut(QWidget *parent_widget);
