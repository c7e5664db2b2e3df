/*
 * A grid of page thumbnails that is reordered by dragging and opens a zoom from a badge over each
 * thumbnail. The badge area is recomputed from the style each time: icon_rect asks where the
 * decoration is drawn, badge_zone places zoom_badge_rect inside it, and badge_item_at pairs that
 * with itemAt for clicks and hovering. Drops from the list itself skip QListWidget's own move:
 * drop_selection_at takes the selected items out, reinserts them as one block and emits
 * itemsReordered shortly after. Return asks the window to export the selection when the window
 * offers that method.
 */
#include "ui/booklet/smooth_drag_list_widget.h"

#include "ui/booklet/page_item_data.h"
#include "ui/booklet/page_pictures.h"
#include "widgets/pixmap_painters.h"
#include "widgets/smooth_scroll_area.h"

#include <QDrag>
#include <QDropEvent>
#include <QKeyEvent>
#include <QMimeData>
#include <QMouseEvent>
#include <QScrollBar>
#include <QStyle>
#include <QStyleOptionViewItem>
#include <QTimer>
#include <QWheelEvent>

#include <algorithm>

namespace {

const char *const EXPORT_SELECTED = "export_selected_pages";

bool is_return_key(const QKeyEvent *event)
{
    return event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
}

bool offers_export(const QWidget *window)
{
    // The method is looked up by name through Qt's meta-object, so only a window declaring
    // export_selected_pages() as a slot or invokable method matches, with the exact signature
    // text.
    return window && window->metaObject()->indexOfMethod("export_selected_pages()") >= 0;
}

}  // namespace

SmoothDragListWidget::SmoothDragListWidget(QWidget *parent) : QListWidget(parent)
{
    setViewMode(QListView::IconMode);
    setResizeMode(QListView::Adjust);
    setMovement(QListView::Snap);
    setDragDropMode(QAbstractItemView::InternalMove);
    setDefaultDropAction(Qt::MoveAction);
    setAcceptDrops(true);
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    setUniformItemSizes(true);
    setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    verticalScrollBar()->setSingleStep(35);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setIconSize(QSize(235, 310));
    setGridSize(QSize(265, 365));
    setSpacing(12);
    setMouseTracking(true);
}

QRect SmoothDragListWidget::icon_rect(const QListWidgetItem *item) const
{
    // Fills the style option as the view does when painting, so the rectangle matches the drawn
    // icon. Text, wrapping and selection are set because they can shift where the style places the
    // decoration.
    const QModelIndex index = indexFromItem(item);
    QStyleOptionViewItem option;
    initViewItemOption(&option);
    option.rect = visualRect(index);
    option.index = index;
    option.icon = item->icon();
    if (option.icon.isNull() || !option.rect.isValid())
        return {};
    option.features |= QStyleOptionViewItem::HasDecoration;
    option.decorationSize = option.icon.actualSize(option.decorationSize);
    option.text = item->text();
    if (!option.text.isEmpty())
        option.features |= QStyleOptionViewItem::HasDisplay;
    if (wordWrap())
        option.features |= QStyleOptionViewItem::WrapText;
    if (item->isSelected())
        option.state |= QStyle::State_Selected;
    return style()->subElementRect(QStyle::SE_ItemViewItemDecoration, &option, this);
}

QRect SmoothDragListWidget::badge_zone(const QListWidgetItem *item) const
{
    const QRect icon = icon_rect(item);
    if (icon.isEmpty())
        return {};
    return zoom_badge_rect(icon.size()).translated(icon.topLeft());
}

QListWidgetItem *SmoothDragListWidget::badge_item_at(const QPoint &pos) const
{
    QListWidgetItem *item = itemAt(pos);
    return item && badge_zone(item).contains(pos) ? item : nullptr;
}

void SmoothDragListWidget::mousePressEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton) {
        // A left press on the badge emits the zoom and is consumed, so it neither changes the
        // selection nor starts a drag.
        if (QListWidgetItem *item = badge_item_at(event->position().toPoint())) {
            emit zoomRequested(row(item));
            event->accept();
            return;
        }
    }
    QListWidget::mousePressEvent(event);
}

void SmoothDragListWidget::mouseMoveEvent(QMouseEvent *event)
{
    if (badge_item_at(event->position().toPoint())) {
        viewport()->setCursor(Qt::PointingHandCursor);
        setToolTip(QStringLiteral("Nhấp chuột để xem phóng to trang này"));
    } else {
        viewport()->unsetCursor();
        setToolTip(QString());
    }
    QListWidget::mouseMoveEvent(event);
}

void SmoothDragListWidget::wheelEvent(QWheelEvent *event)
{
    if (!damped_wheel_scroll(this, event))
        QListWidget::wheelEvent(event);
}

void SmoothDragListWidget::keyPressEvent(QKeyEvent *event)
{
    if (is_return_key(event) && offers_export(window())) {
        // A held key repeats; only the press itself exports.
        if (!event->isAutoRepeat())
            QMetaObject::invokeMethod(window(), EXPORT_SELECTED);
        event->accept();
        return;
    }
    QListWidget::keyPressEvent(event);
}

void SmoothDragListWidget::startDrag(Qt::DropActions supported_actions)
{
    const QModelIndexList indexes = selectedIndexes();
    if (indexes.isEmpty())
        return;
    auto *drag = new QDrag(this);
    drag->setMimeData(model()->mimeData(indexes));
    // The drag picture is the page of the first selected index, turned by its stored rotation and
    // fitted into 85 by 115; the hot spot 42, 57 is near that box's centre. Without a record or
    // picture, no custom drag picture is set.
    const std::optional<PageItemData> record = page_record(item(indexes.first().row()));
    if (record && !record->orig_pixmap.isNull()) {
        const QPixmap turned = mirrored_and_turned(record->orig_pixmap, false, false, record->rotation);
        drag->setPixmap(fit_picture(turned, QSize(85, 115)));
        drag->setHotSpot(QPoint(42, 57));
    }
    // The drop has moved the items already; nothing is removed afterwards.
    drag->exec(supported_actions, Qt::MoveAction);
}

void SmoothDragListWidget::dragEnterEvent(QDragEnterEvent *event)
{
    // Drags that start in this list are always accepted; any other drag goes through QListWidget's
    // own checks.
    if (event->source() == this) {
        event->acceptProposedAction();
        return;
    }
    QListWidget::dragEnterEvent(event);
}

void SmoothDragListWidget::dragMoveEvent(QDragMoveEvent *event)
{
    if (event->source() == this) {
        event->acceptProposedAction();
        return;
    }
    QListWidget::dragMoveEvent(event);
}

void SmoothDragListWidget::dropEvent(QDropEvent *event)
{
    if (event->source() != this) {
        QListWidget::dropEvent(event);
        return;
    }
    // With nothing selected the drop is ignored and no item moves.
    if (!drop_selection_at(event->position().toPoint())) {
        event->ignore();
        return;
    }
    event->setDropAction(Qt::MoveAction);
    event->accept();
}

bool SmoothDragListWidget::drop_selection_at(const QPoint &pos)
{
    if (selectedItems().isEmpty())
        return false;
    QListWidgetItem *target = itemAt(pos);
    // A drop on blank space, such as past the last thumbnail, appends the block at the end.
    move_selection_to(target ? row(target) : count());
    // The 50 ms delay emits the signal after the drop event and the drag's exec have returned.
    QTimer::singleShot(50, this, [this] { emit itemsReordered(); });
    return true;
}

void SmoothDragListWidget::move_selection_to(int target)
{
    QList<QListWidgetItem *> chosen = selectedItems();
    // Sorting by row makes the takes run top to bottom, and each item taken above the target moves
    // it up one. Example: rows 1 and 3 dropped on row 5. Taking row 1 makes the target 4, old row
    // 3 is now row 2 and makes it 3, so both land at rows 3 and 4, just before the item that was
    // at row 5.
    std::sort(chosen.begin(), chosen.end(), [this](auto *a, auto *b) { return row(a) < row(b); });
    QList<QListWidgetItem *> taken;
    for (QListWidgetItem *it : chosen) {
        const int r = row(it);
        taken << takeItem(r);
        if (r < target)
            --target;
    }
    // Keeps the target within 0 to count() after the takes.
    target = std::clamp(target, 0, count());
    for (QListWidgetItem *it : taken) {
        insertItem(target++, it);
        // Each moved item is reselected, so the block stays selected for a further move.
        it->setSelected(true);
    }
}
