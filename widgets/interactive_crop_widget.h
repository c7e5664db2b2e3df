#pragma once
// The crop canvas: the picture with a draggable frame, free or locked to a ratio.

#include "widgets/crop_geometry.h"

#include <QPixmap>
#include <QPointF>
#include <QRectF>
#include <QString>
#include <QWidget>

class InteractiveCropWidget : public QWidget {
    Q_OBJECT
public:
    explicit InteractiveCropWidget(const QPixmap &pixmap, QWidget *parent = nullptr);

    // Locks the frame to width:height in pixels; 0 unlocks and keeps the frame.
    void set_aspect_ratio(double ratio);
    // The picture's pixels under the frame; null without a picture.
    QPixmap get_cropped_pixmap() const;

    // The locked ratio (0: free) and the frame as shares of the picture.
    double aspect_ratio() const { return ratio_; }
    const QRectF &crop_frame() const { return frame_; }

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    friend class CropFrameProbe;   // tests

    void _update_hover_cursor(const QPointF &pos);
    void _drag_to(const QPointF &pos);

    bool _dragging = false;
    crop::DragMode _drag_mode = crop::DragMode::None;
    QPointF _last_pos;
    const QPixmap picture_;
    double ratio_ = 0.0;
    QRectF frame_{0.05, 0.05, 0.9, 0.9};
};
