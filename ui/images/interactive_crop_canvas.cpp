/*
 * Shows an 8-bit BGR picture fitted into the widget, with a crop box kept in image pixels and
 * drawn through the portrait_crop geometry helpers. A left press inside the box starts a move, and
 * a press on its bottom-right handle starts a resize. Each mouse move rebuilds the box from the
 * box saved at the press plus the total mouse offset, then repaints and emits cropChanged.
 * set_image and set_crop_box repaint without that signal. Until set_image gives a picture,
 * painting shows a placeholder and presses are ignored.
 */
#include "ui/images/interactive_crop_canvas.h"

#include "ui/images/portrait_crop_geometry.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPen>

#include <opencv2/imgproc.hpp>

namespace {

const QColor BACKGROUND(0x0F, 0x17, 0x2A);
const QColor EMPTY_TEXT(0x64, 0x74, 0x8B);
const QColor BOX_RED(0xEF, 0x44, 0x44);

}  // namespace

InteractiveCropCanvas::InteractiveCropCanvas(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("canvas"));
    setMinimumSize(400, 400);
    setMouseTracking(true);
}

// cvtColor expects three BGR channels. The QImage first only wraps rgb's buffer, which is freed
// when rgb goes out of scope, so copy() gives rgb_image_ its own pixels. Clearing scaled_ makes
// the next paint rescale the new picture even when the display size is unchanged.
void InteractiveCropCanvas::set_image(const cv::Mat &working_image, const cv::Rect &box, bool found)
{
    working_image_ = working_image;
    box_ = box;
    found_face_ = found;
    cv::Mat rgb;
    cv::cvtColor(working_image, rgb, cv::COLOR_BGR2RGB);
    rgb_image_ = QImage(rgb.data, rgb.cols, rgb.rows, static_cast<qsizetype>(rgb.step), QImage::Format_RGB888)
                     .copy();
    pixmap_ = QPixmap::fromImage(rgb_image_);
    scaled_ = QPixmap();
    update();
}

void InteractiveCropCanvas::set_crop_box(const cv::Rect &box)
{
    box_ = box;
    update();
}

QRectF InteractiveCropCanvas::get_image_display_rect() const
{
    return portrait_crop::image_display_rect(QSizeF(size()), pixmap_.size());
}

QRectF InteractiveCropCanvas::image_to_canvas_rect(const cv::Rect &box) const
{
    return portrait_crop::image_to_canvas_rect(get_image_display_rect(), pixmap_.size(), box);
}

// Rescaling happens only when the target size differs from the cached one, so repaints during a
// drag reuse the cache.
const QPixmap &InteractiveCropCanvas::scaled_picture(const QSize &size)
{
    if (scaled_.size() != size)
        scaled_ = pixmap_.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    return scaled_;
}

void InteractiveCropCanvas::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.fillRect(rect(), BACKGROUND);
    if (pixmap_.isNull()) {
        p.setPen(EMPTY_TEXT);
        p.drawText(rect(), Qt::AlignCenter, QStringLiteral("Chưa chọn tệp ảnh"));
        return;
    }
    // The display rectangle is rounded to whole pixels here, so the scaled pixmap and its position
    // match what is drawn.
    const QRectF display = get_image_display_rect();
    const QRect target = display.toRect();
    p.drawPixmap(target.topLeft(), scaled_picture(target.size()));

    const QRectF box = image_to_canvas_rect(box_);
    // An empty box leaves the picture unshaded and unmarked.
    if (box.isEmpty())
        return;
    const QColor shade(0, 0, 0, 140);
    // Four bands darken the picture outside the box: full-width bands above and below it, and
    // bands left and right of it that span only the box's height, so no area is shaded twice.
    p.fillRect(QRectF(display.left(), display.top(), display.width(), box.top() - display.top()), shade);
    p.fillRect(QRectF(display.left(), box.bottom(), display.width(), display.bottom() - box.bottom()), shade);
    p.fillRect(QRectF(display.left(), box.top(), box.left() - display.left(), box.height()), shade);
    p.fillRect(QRectF(box.right(), box.top(), display.right() - box.right(), box.height()), shade);

    p.setPen(QPen(BOX_RED, 2.5, Qt::SolidLine));
    p.setBrush(Qt::NoBrush);
    p.drawRect(box);

    p.setPen(QPen(QColor(255, 255, 255, 90), 1, Qt::DashLine));
    // The guides split the box into three columns and four rows. For a box 300 wide and 400 tall
    // on screen, the vertical lines fall 100 and 200 in, and the horizontal lines fall 100, 200
    // and 300 down.
    for (int i = 1; i <= 2; ++i) {
        const double x = box.left() + box.width() * i / 3;
        p.drawLine(QPointF(x, box.top()), QPointF(x, box.bottom()));
    }
    for (int i = 1; i <= 3; ++i) {
        const double y = box.top() + box.height() * i / 4;
        p.drawLine(QPointF(box.left(), y), QPointF(box.right(), y));
    }

    // The handle is a 12 by 12 square centred on the bottom-right corner.
    p.fillRect(QRectF(box.right() - 6, box.bottom() - 6, 12, 12), BOX_RED);

    p.setPen(Qt::white);
    p.drawText(QPoint(static_cast<int>(box.left() + 6), static_cast<int>(box.top() + 20)),
               found_face_ ? QStringLiteral("📸 CHUẨN ẢNH THẺ 3x4") : QStringLiteral("📸 KHUNG ẢNH THẺ 3x4"));
}

void InteractiveCropCanvas::mousePressEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton || pixmap_.isNull())
        return;
    const QPointF pos = event->position();
    const QRectF box = image_to_canvas_rect(box_);
    // The handle zone is tested first because the corner also lies inside the box; otherwise a
    // press on the handle would start a move. A press outside both returns before anything is
    // recorded, so no mode is set.
    if (portrait_crop::handle_zone(box).contains(pos))
        resize_mode_ = true;
    else if (box.contains(pos))
        move_mode_ = true;
    else
        return;
    press_pos_ = pos;
    // The box is saved at the press so that every move works from it and the full offset, and
    // rounding does not build up over many small steps.
    box_at_press_ = box_;
}

void InteractiveCropCanvas::mouseMoveEvent(QMouseEvent *event)
{
    const QPointF pos = event->position();
    // The cursor is refreshed on every move, whether or not a drag is in progress, because mouse
    // tracking is on.
    update_cursor(pos);
    if (pixmap_.isNull() || !(move_mode_ || resize_mode_))
        return;
    const QRectF display = get_image_display_rect();
    const QPointF delta = pos - press_pos_;
    // Only the horizontal part of the offset reaches resized_box.
    box_ = move_mode_ ? portrait_crop::moved_box(box_at_press_, delta, display, pixmap_.size())
                      : portrait_crop::resized_box(box_at_press_, delta.x(), display, pixmap_.size());
    update();
    emit cropChanged();
}

void InteractiveCropCanvas::mouseReleaseEvent(QMouseEvent *event)
{
    // Both modes are cleared together; a release of any other button leaves a drag running.
    if (event->button() == Qt::LeftButton)
        move_mode_ = resize_mode_ = false;
}

void InteractiveCropCanvas::update_cursor(const QPointF &pos)
{
    const QRectF box = image_to_canvas_rect(box_);
    if (!pixmap_.isNull() && portrait_crop::handle_zone(box).contains(pos))
        setCursor(Qt::SizeFDiagCursor);
    else if (!pixmap_.isNull() && box.contains(pos))
        setCursor(Qt::SizeAllCursor);
    else
        setCursor(Qt::ArrowCursor);
}
