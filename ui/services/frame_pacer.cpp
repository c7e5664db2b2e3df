/*
 * Calls show_ for the latest step at most once every frame_ms. step() marks a step as unshown and
 * either shows it now or arms a single-shot timer for the rest of the frame. Each show restarts
 * the clock.
 */
#include "ui/services/frame_pacer.h"

#include <QTimer>

#include <algorithm>
#include <utility>

FramePacer::FramePacer(int frame_ms, std::function<void()> show, QObject *parent)
    : QObject(parent), frame_ms_(frame_ms), show_(std::move(show)), timer_(new QTimer(this))
{
    timer_->setSingleShot(true);
    connect(timer_, &QTimer::timeout, this, &FramePacer::flush);
}

void FramePacer::step(bool now)
{
    shown_ = false;
    // With frame_ms 40 and 15 ms since the last show, the timer is set for 25 ms.
    if (!showing_ && (now || !clock_.isValid() || clock_.elapsed() >= frame_ms_))
        flush();
    else if (!timer_->isActive())
        timer_->start(clock_.isValid() ? std::max<int>(0, frame_ms_ - static_cast<int>(clock_.elapsed())) : frame_ms_);
}

void FramePacer::flush()
{
    if (shown_ || showing_)
        return;
    showing_ = true;
    timer_->stop();
    clock_.start();
    shown_ = true;
    show_();
    showing_ = false;
}

void FramePacer::drop()
{
    timer_->stop();
    shown_ = true;
}

void FramePacer::restart()
{
    drop();
    clock_.invalidate();
}
