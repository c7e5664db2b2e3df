#include "support_gui/gui_helpers.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QSettings>
#include <QThread>

#include <cstdlib>

namespace guitest {

ScriptedPrompts::ScriptedPrompts()
{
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
        answer.standard = m.default_standard != QMessageBox::NoButton ? m.default_standard : QMessageBox::Ok;
        answer.button = m.default_button;
        return answer;
    };
    handler_.files = [this](const prompts::FileRequest &r) {
        file_requests << r;
        if (files.empty())
            return QStringList{};
        QStringList f = files.front();
        files.pop_front();
        return f;
    };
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

bool wait_until(const std::function<bool()> &pred, int timeout_ms)
{
    QElapsedTimer timer;
    timer.start();
    while (!pred()) {
        if (timer.elapsed() > timeout_ms)
            return pred();
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(2);
    }
    return true;
}

void pump(int ms)
{
    QElapsedTimer timer;
    timer.start();
    do {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    } while (timer.elapsed() < ms);
}

}  // namespace guitest
