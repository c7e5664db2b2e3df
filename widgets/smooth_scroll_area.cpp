/*
 * Damps vertical wheel scrolling by moving the scroll bar a fixed fraction of the wheel delta.
 * Purely horizontal wheels are left to the default handling.
 */
#include "widgets/smooth_scroll_area.h"

#include <QScrollBar>
#include <QWheelEvent>

int damped_wheel_step(int vertical_delta) { return static_cast<int>(-0.35 * vertical_delta); }

bool damped_wheel_scroll(QAbstractScrollArea *area, QWheelEvent *event)
{
    const int delta = event->angleDelta().y();
    if (delta == 0)
        return false;
    QScrollBar *bar = area->verticalScrollBar();
    // QScrollBar clamps the value to its range, so scrolling past either end stops at the edge.
    bar->setValue(bar->value() + damped_wheel_step(delta));
    event->accept();
    return true;
}

void SmoothScrollArea::wheelEvent(QWheelEvent *event)
{
    // Only a purely horizontal wheel reaches QScrollArea's own handling.
    if (!damped_wheel_scroll(this, event))
        QScrollArea::wheelEvent(event);
}
