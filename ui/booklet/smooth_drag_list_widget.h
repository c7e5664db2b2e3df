#pragma once
// The page manager's thumbnail grid: block moves by dragging, a zoom hot spot
// on each thumbnail's magnifier badge, damped wheel scrolling.

#include <QListWidget>
#include <QRect>

class SmoothDragListWidget : public QListWidget {
    Q_OBJECT
public:
    explicit SmoothDragListWidget(QWidget *parent = nullptr);

    // Where the item's magnifier badge (drawn at its icon's bottom-right
    // corner, as draw_zoom_icon_badge draws it) lies in the viewport, whatever
    // the icon's shape; empty for an item without an icon.
    QRect badge_zone(const QListWidgetItem *item) const;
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
    // Where the item's icon is drawn, laid out as the view lays it out.
    QRect icon_rect(const QListWidgetItem *item) const;
};
