/*
 * Implements the shared GUI test helpers: a prompt handler that records each request and answers
 * from queued replies, readers of toast texts, a poller that acts on a modal dialog once it is up,
 * a key press routed through shortcuts first, and event-pumping waits. ScriptedPrompts installs
 * its handler in the constructor and sets a null handler in the destructor.
 */
#include "support_gui/gui_helpers.h"

#include "widgets/toast_notification.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QLabel>
#include <QSettings>
#include <QThread>
#include <QTimer>

#include <cstdlib>

// Qt's own entry for a key that may be a shortcut (what QTest uses too).
Q_GUI_EXPORT bool qt_sendShortcutOverrideEvent(QObject *o, ulong timestamp, int k, Qt::KeyboardModifiers mods,
                                               const QString &text, bool autorep, ushort count);

namespace guitest {

ScriptedPrompts::ScriptedPrompts()
{
    // Every message is recorded first. The answer then comes from on_message if it returns true,
    // else from the front of the answers queue, else from the box's defaults.
    handler_.message = [this](const prompts::Message &m) {
        messages << m;
        prompts::Answer answer;
        if (on_message && on_message(m, answer))
            return answer;
        if (!answers.empty()) {
            answer = answers.front();
            answers.pop_front();
            return answer;
        }
        // A box whose default is NoButton is answered with Ok; the button index is copied from the
        // message as it is.
        answer.standard = m.default_standard != QMessageBox::NoButton ? m.default_standard : QMessageBox::Ok;
        answer.button = m.default_button;
        return answer;
    };
    handler_.files = [this](const prompts::FileRequest &r) {
        file_requests << r;
        // An empty file queue yields an empty list.
        if (files.empty())
            return QStringList{};
        QStringList f = files.front();
        files.pop_front();
        return f;
    };
    // Paths are only recorded, never opened, and every request reports success.
    handler_.open_path = [this](const QString &p) {
        opened_paths << p;
        return true;
    };
    prompts::set_handler(&handler_);
}

ScriptedPrompts::~ScriptedPrompts() { prompts::set_handler(nullptr); }

QStringList ScriptedPrompts::titles() const
{
    QStringList out;
    for (const auto &m : messages)
        out << m.title;
    return out;
}

QStringList ScriptedPrompts::texts() const
{
    QStringList out;
    for (const auto &m : messages)
        out << m.text;
    return out;
}

QStringList toasts(const QWidget &parent)
{
    QStringList out;
    // Toasts without a child named toast_message are skipped.
    for (const ToastNotification *toast : parent.findChildren<ToastNotification *>(QString(), Qt::FindDirectChildrenOnly))
        if (const QLabel *label = toast->findChild<QLabel *>(QStringLiteral("toast_message")))
            out << label->text();
    return out;
}

void when_modal_widget(std::function<bool(QWidget *)> act)
{
    // The timer has no parent and deletes itself once stopped; the counter is shared so that it
    // lasts across timeouts.
    auto *timer = new QTimer;
    auto tries = std::make_shared<int>(0);
    QObject::connect(timer, &QTimer::timeout, [timer, act, tries] {
        QWidget *modal = QApplication::activeModalWidget();
        // Each tick without a match counts, so polling gives up after 501 of them, about five
        // seconds at 10 ms, whether or not a dialog ever matched.
        if ((modal && act(modal)) || ++*tries > 500) {
            timer->stop();
            timer->deleteLater();
        }
    });
    timer->start(10);
}

void press_key(QWidget *focus, int key, Qt::KeyboardModifiers mods, bool auto_repeat)
{
    // Only Return carries a text, "\r"; every other key is sent with empty text.
    const QString text = key == Qt::Key_Return ? QStringLiteral("\r") : QString();
    // A key that is consumed as a shortcut is not delivered to focus as a key press.
    if (qt_sendShortcutOverrideEvent(focus, 0, key, mods, text, auto_repeat, 1))
        return;
    QKeyEvent press(QEvent::KeyPress, key, mods, text, auto_repeat);
    QApplication::sendEvent(focus, &press);
}

bool wait_until(const std::function<bool()> &pred, int timeout_ms)
{
    QElapsedTimer timer;
    timer.start();
    while (!pred()) {
        // pred is tested once more on timeout, so a condition that was met during the last pass
        // still counts.
        if (timer.elapsed() > timeout_ms)
            return pred();
        // Each pass processes events for up to 20 ms and then sleeps 2 ms.
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(2);
    }
    return true;
}

void pump(int ms)
{
    QElapsedTimer timer;
    timer.start();
    // do-while: events are processed at least once, even for ms 0.
    do {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    } while (timer.elapsed() < ms);
}

}  // namespace guitest
