#pragma once
// A scroll area whose vertical wheel scrolling is damped.

#include <QScrollArea>

// Scroll bar change for a vertical wheel delta: int(-0.35 × delta), truncated toward zero
// (a notch of 120 scrolls 42 px; a notch up scrolls up).
int damped_wheel_step(int vertical_delta);

class QAbstractScrollArea;
class QWheelEvent;

// Moves the area's vertical scroll bar by damped_wheel_step of a vertical wheel
// and consumes the event; false (event untouched) for a purely horizontal one.
bool damped_wheel_scroll(QAbstractScrollArea *area, QWheelEvent *event);

class SmoothScrollArea : public QScrollArea {
    Q_OBJECT
public:
    using QScrollArea::QScrollArea;

protected:
    void wheelEvent(QWheelEvent *event) override;
};
