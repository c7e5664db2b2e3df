/*
 * Records named start-up stages in a static list, as seconds since a zero point, only when
 * VELMORAN_START_PROBE is in the environment. start_clock has to come before the first mark, since
 * otherwise zero() fixes itself at its own first call. At the watched window's first paint, a
 * zero-delay timer adds a last stage, prints the whole list as one JSON object, and ends the
 * process.
 */
#include "app/start_probe.h"

#include <QEvent>
#include <QObject>
#include <QTimer>
#include <QWidget>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

namespace start_probe {
namespace {

using Clock = std::chrono::steady_clock;

bool enabled()
{
    // The environment is read once, at the first call; a later change to it is not seen.
    static const bool on = std::getenv("VELMORAN_START_PROBE") != nullptr;
    return on;
}

Clock::time_point &zero()
{
    static Clock::time_point t = Clock::now();
    return t;
}

std::vector<std::pair<std::string, double>> &stages()
{
    static std::vector<std::pair<std::string, double>> list;
    return list;
}

[[noreturn]] void print_and_exit()
{
    std::string line = "{";
    for (const auto &[name, seconds] : stages()) {
        char figure[32];
        std::snprintf(figure, sizeof figure, "%.4f", seconds);
        // The first entry opens with a bare quote and every later one with a comma, so two stages
        // print as {"a": 0.1000, "b": 0.2500}.
        line += (line.size() > 1 ? ", \"" : "\"") + name + "\": " + figure;
    }
    std::printf("%s}\n", line.c_str());
    std::fflush(stdout);
    // _Exit skips destructors and atexit handlers, so the windows and the application are never
    // torn down.
    std::_Exit(0);
}

// The first paint event of the window; the print waits until the whole window is drawn.
class FirstPaint : public QObject {
public:
    using QObject::QObject;
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Paint && !seen_) {
            seen_ = true;
            mark("first_paint");
            QTimer::singleShot(0, [] {
                mark("painted");
                print_and_exit();
            });
        }
        return QObject::eventFilter(watched, event);
    }

private:
    bool seen_ = false;
};

}  // namespace

void start_clock(Clock::time_point at)
{
    if (enabled())
        zero() = at;
}

void mark(const char *stage)
{
    if (enabled())
        stages().emplace_back(stage, std::chrono::duration<double>(Clock::now() - zero()).count());
}

void stop_at_first_paint(QWidget &window)
{
    if (enabled())
        window.installEventFilter(new FirstPaint(&window));
}

}  // namespace start_probe
