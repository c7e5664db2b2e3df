#pragma once
// Steps of a run may come far faster than a window repaints: a pacer shows the
// latest of them, the first at once, then at most once a frame, the latest
// when its frame is due.

#include <QElapsedTimer>
#include <QObject>

#include <functional>

class QTimer;

class FramePacer : public QObject {
public:
    FramePacer(int frame_ms, std::function<void()> show, QObject *parent);

    // A new latest step: shown now when its frame is due or now is set, else when it is.
    void step(bool now = false);
    // Shows the latest step if it is not shown yet.
    void flush();
    // Forgets a step not shown yet.
    void drop();
    // Forgets a step not shown yet; the next step shows at once.
    void restart();

private:
    const int frame_ms_;
    const std::function<void()> show_;
    QElapsedTimer clock_;
    QTimer *timer_;
    bool shown_ = true;     // the latest step is on screen
    bool showing_ = false;  // inside show_ (a modal dialog's setValue processes events, and with them steps)
};
