#include "widgets/smooth_scroll_area.h"

#include <QScrollBar>
#include <QWheelEvent>

int damped_wheel_step(int vertical_delta) { return static_cast<int>(-0.35 * vertical_delta); }

void SmoothScrollArea::wheelEvent(QWheelEvent *event)
{
    const int delta = event->angleDelta().y();
    if (delta == 0) {
        QScrollArea::wheelEvent(event);
        return;
    }
    QScrollBar *bar = verticalScrollBar();
    bar->setValue(bar->value() + damped_wheel_step(delta));
    event->accept();
}
