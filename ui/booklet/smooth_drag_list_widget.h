#pragma once
// The page manager's thumbnail grid: block moves by dragging, a zoom hot spot
// on each thumbnail's magnifier badge, damped wheel scrolling.

#include <QListWidget>
#include <QRect>

class SmoothDragListWidget : public QListWidget {
    Q_OBJECT
public:
    explicit SmoothDragListWidget(QWidget *parent = nullptr);

    // The magnifier zone of an item rectangle: 65 × 75 px, 70 px left of its
    // last pixel column and 180 px below its top.
    static QRect badge_zone(const QRect &item_rect);
    // The item whose badge zone holds a point of the viewport, or nullptr.
    QListWidgetItem *badge_item_at(const QPoint &viewport_pos) const;

    // What a drop of this list's own drag at a viewport point does: the
    // selected items move as one block, in their order and still selected,
    // before the item under the point (to the end over empty space), and
    // itemsReordered follows 50 ms later. False when nothing is selected.
    bool drop_selection_at(const QPoint &viewport_pos);

signals:
    void itemsReordered();
    void zoomRequested(int row);

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void startDrag(Qt::DropActions supported_actions) override;
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dragMoveEvent(QDragMoveEvent *event) override;
    void dropEvent(QDropEvent *event) override;

private:
    void move_selection_to(int target);
};
