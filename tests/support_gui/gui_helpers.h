#pragma once
// Helpers for tests of services, widgets and windows (offscreen QApplication).

#include "ui/services/prompts.h"
#include "support/helpers.h"

#include <QList>
#include <QWidget>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <deque>
#include <functional>

#include <gtest/gtest.h>

namespace guitest {

using testutil::TempHome;

// Installs a prompts handler for its lifetime: records every box and file dialog,
// answers from queues (message boxes: the default answer when the queue is empty).
class ScriptedPrompts {
public:
    ScriptedPrompts();
    ~ScriptedPrompts();
    ScriptedPrompts(const ScriptedPrompts &) = delete;
    ScriptedPrompts &operator=(const ScriptedPrompts &) = delete;

    std::deque<prompts::Answer> answers;
    std::deque<QStringList> files;
    // Called with each message before it is answered (may return the answer itself).
    std::function<bool(const prompts::Message &, prompts::Answer &)> on_message;

    QList<prompts::Message> messages;
    QList<prompts::FileRequest> file_requests;
    QStringList opened_paths;

    // Queue shorthands.
    void answer_standard(QMessageBox::StandardButton b) { answers.push_back({b, -1}); }
    void answer_button(int index) { answers.push_back({QMessageBox::NoButton, index}); }
    QStringList titles() const;
    QStringList texts() const;

private:
    prompts::Handler handler_;
};

// The widget of type T named name inside parent; fails the test when there is none.
template <typename T>
T *child(const QWidget &parent, const char *name)
{
    T *found = parent.findChild<T *>(QString::fromLatin1(name));
    EXPECT_TRUE(found) << "no widget named " << name;
    return found;
}

// Texts of the toasts shown on parent, oldest first.
QStringList toasts(const QWidget &parent);

// Runs act on the next modal dialog of type T once it is up (polled from the
// event loop, so the dialog may be run with exec() after this call).
void when_modal_widget(std::function<bool(QWidget *)> act);
template <typename T>
void when_modal(std::function<void(T *)> act)
{
    when_modal_widget([act](QWidget *w) {
        if (auto *t = qobject_cast<T *>(w)) {
            act(t);
            return true;
        }
        return false;
    });
}

// A key press as the window system delivers it: window shortcuts first, then
// the focus widget (auto_repeat: a held key's repeats).
void press_key(QWidget *focus, int key, Qt::KeyboardModifiers mods = Qt::NoModifier, bool auto_repeat = false);

// Processes events until pred() is true or timeout_ms passes; returns pred().
bool wait_until(const std::function<bool()> &pred, int timeout_ms = 10000);
// Processes events for ms milliseconds.
void pump(int ms = 0);

}  // namespace guitest
