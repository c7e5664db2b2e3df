#pragma once
// The portrait dialog's canvas: the working image with a 3:4 box that the
// mouse moves (inside it) and resizes (at its bottom-right handle).

#include <QImage>
#include <QPixmap>
#include <QPointF>
#include <QRectF>
#include <QWidget>

#include <opencv2/core.hpp>

class InteractiveCropCanvas : public QWidget {
    Q_OBJECT
public:
    explicit InteractiveCropCanvas(QWidget *parent = nullptr);

    // Shows an 8-bit BGR image with the box; found tells whether the box came
    // from a detected face. Repaints; no cropChanged.
    void set_image(const cv::Mat &working_image, const cv::Rect &box, bool found);
    // Takes a box set by the dialog's buttons. Repaints; no cropChanged.
    void set_crop_box(const cv::Rect &box);

    bool has_picture() const { return !pixmap_.isNull(); }
    // The picture's rectangle in the widget (empty without a picture).
    QRectF get_image_display_rect() const;
    // A box in image pixels as shown in the widget.
    QRectF image_to_canvas_rect(const cv::Rect &box) const;

    // The box in image pixels, and whether it came from a detected face.
    const cv::Rect &crop_box() const { return box_; }
    bool found_face() const { return found_face_; }

signals:
    void cropChanged();

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    void update_cursor(const QPointF &pos);
    // The picture scaled to its display rectangle, made again only when that size changes.
    const QPixmap &scaled_picture(const QSize &size);

    cv::Mat working_image_;
    QImage rgb_image_;
    QPixmap pixmap_;
    QPixmap scaled_;
    bool move_mode_ = false;
    bool resize_mode_ = false;
    QPointF press_pos_;
    cv::Rect box_at_press_;
    cv::Rect box_{0, 0, 300, 400};
    bool found_face_ = false;
};
