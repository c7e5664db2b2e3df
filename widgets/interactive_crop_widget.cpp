/*
 * Draws the picture fitted into the widget with the crop frame, a dimmed surround, thirds guides
 * and corner handles, and lets the mouse move the frame or drag its corners. The frame is kept as
 * shares of the picture, not widget pixels: crop::display_rects maps it onto the widget on each
 * paint and mouse event, and crop::pixel_rect maps it to picture pixels when cropping. A press
 * picks a drag mode from the hit point, moves change the frame while the button is down, and
 * release clears the mode.
 */
#include "widgets/interactive_crop_widget.h"

#include "widgets/crop_geometry.h"

#include <QColor>
#include <QMouseEvent>
#include <QPainter>
#include <QPen>

#include <algorithm>

namespace {

const QColor CANVAS_BACKGROUND(30, 41, 59);
const QColor DIM_COLOUR(0, 0, 0, 150);
const QColor FRAME_COLOUR(16, 185, 129);
const QColor GUIDE_COLOUR(255, 255, 255, 120);
constexpr double HANDLE_SIZE = 12.0;

// The side bands span only the frame's height, so no area is dimmed twice; clip gives a band zero
// size when the frame reaches that edge of the picture.
void dim_outside(QPainter &painter, const QRectF &picture, const QRectF &frame)
{
    const auto clip = [](double v) { return std::max(0.0, v); };
    painter.fillRect(QRectF(picture.left(), picture.top(), picture.width(), clip(frame.top() - picture.top())),
                     DIM_COLOUR);
    painter.fillRect(
        QRectF(picture.left(), frame.bottom(), picture.width(), clip(picture.bottom() - frame.bottom())),
        DIM_COLOUR);
    painter.fillRect(QRectF(picture.left(), frame.top(), clip(frame.left() - picture.left()), frame.height()),
                     DIM_COLOUR);
    painter.fillRect(QRectF(frame.right(), frame.top(), clip(picture.right() - frame.right()), frame.height()),
                     DIM_COLOUR);
}

void draw_thirds(QPainter &painter, const QRectF &frame)
{
    painter.setPen(QPen(GUIDE_COLOUR, 1, Qt::DashLine));
    for (int i = 1; i <= 2; ++i) {
        // For i of 1 and 2 the lines fall at one and two thirds: a 300-wide frame at x=10 gets
        // lines at 110 and 210.
        const double x = frame.left() + frame.width() * i / 3;
        const double y = frame.top() + frame.height() * i / 3;
        painter.drawLine(QPointF(x, frame.top()), QPointF(x, frame.bottom()));
        painter.drawLine(QPointF(frame.left(), y), QPointF(frame.right(), y));
    }
}

void draw_handles(QPainter &painter, const QRectF &frame)
{
    painter.setPen(QPen(Qt::white, 2));
    painter.setBrush(FRAME_COLOUR);
    for (const QPointF &corner : {frame.topLeft(), frame.topRight(), frame.bottomLeft(), frame.bottomRight()})
        painter.drawRect(QRectF(corner.x() - HANDLE_SIZE / 2, corner.y() - HANDLE_SIZE / 2, HANDLE_SIZE, HANDLE_SIZE));
}

}  // namespace

InteractiveCropWidget::InteractiveCropWidget(const QPixmap &pixmap, QWidget *parent)
    : QWidget(parent), picture_(pixmap)
{
    // Mouse tracking sends moves with no button pressed, which the hover cursor needs.
    setMouseTracking(true);
    setMinimumSize(320, 240);
}

void InteractiveCropWidget::set_aspect_ratio(double ratio)
{
    ratio_ = ratio;
    // A ratio reshapes the current frame at once; with 0 only ratio_ changes and the frame stays
    // as it is.
    if (ratio > 0 && !picture_.isNull())
        frame_ = crop::frame_for_ratio(frame_, ratio, picture_.size());
    update();
}

QPixmap InteractiveCropWidget::get_cropped_pixmap() const
{
    if (picture_.isNull())
        return {};
    return picture_.copy(crop::pixel_rect(frame_, picture_.size()));
}

void InteractiveCropWidget::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), CANVAS_BACKGROUND);
    const crop::DisplayRects shown = crop::display_rects(size(), picture_.size(), frame_);
    // With an empty fitted rectangle only the background is drawn.
    if (shown.picture.isEmpty())
        return;
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawPixmap(shown.picture.toRect(), picture_);
    dim_outside(painter, shown.picture, shown.frame);

    painter.setPen(QPen(FRAME_COLOUR, 2, Qt::SolidLine));
    painter.setBrush(Qt::NoBrush);
    painter.drawRect(shown.frame);
    draw_thirds(painter, shown.frame);
    draw_handles(painter, shown.frame);
}

void InteractiveCropWidget::mousePressEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton)
        return;
    const crop::DisplayRects shown = crop::display_rects(size(), picture_.size(), frame_);
    // A press outside the frame and its handles leaves the mode None and starts no drag.
    _drag_mode = crop::hit_mode(shown.frame, event->position());
    if (_drag_mode == crop::DragMode::None)
        return;
    _dragging = true;
    _last_pos = event->position();
}

void InteractiveCropWidget::mouseMoveEvent(QMouseEvent *event)
{
    if (_dragging)
        _drag_to(event->position());
    else
        _update_hover_cursor(event->position());
}

void InteractiveCropWidget::mouseReleaseEvent(QMouseEvent *)
{
    _dragging = false;
    _drag_mode = crop::DragMode::None;
}

void InteractiveCropWidget::_update_hover_cursor(const QPointF &pos)
{
    const crop::DisplayRects shown = crop::display_rects(size(), picture_.size(), frame_);
    switch (crop::hit_mode(shown.frame, pos)) {
    case crop::DragMode::TopLeft:
    case crop::DragMode::BottomRight:
        setCursor(Qt::SizeFDiagCursor);
        break;
    case crop::DragMode::TopRight:
    case crop::DragMode::BottomLeft:
        setCursor(Qt::SizeBDiagCursor);
        break;
    case crop::DragMode::Move:
        setCursor(Qt::SizeAllCursor);
        break;
    case crop::DragMode::None:
        unsetCursor();
        break;
    }
}

void InteractiveCropWidget::_drag_to(const QPointF &pos)
{
    const crop::DisplayRects shown = crop::display_rects(size(), picture_.size(), frame_);
    if (shown.picture.isEmpty())
        return;
    // Mouse deltas are divided by the shown picture's size to become shares: 40 pixels across a
    // 400-wide picture is 0.1. _last_pos moves on each event, so each step adds only the movement
    // since the last one.
    const double dx_n = (pos.x() - _last_pos.x()) / shown.picture.width();
    const double dy_n = (pos.y() - _last_pos.y()) / shown.picture.height();
    _last_pos = pos;
    frame_ = _drag_mode == crop::DragMode::Move
                 ? crop::move_frame(frame_, dx_n, dy_n)
                 : crop::drag_corner(frame_, _drag_mode, dx_n, dy_n, ratio_, picture_.size());
    update();
}
