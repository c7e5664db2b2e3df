/*
 * Tests for the drag list: a drop moves the whole selection as one block, and the reorder signal
 * comes later, not during the drop call. Files dragged in from outside are refused. The
 * magnifier's press zone matches where draw_zoom_icon_badge paints it, and wheel scrolling is
 * damped. Each test builds its own shown DragList and reads order and selection back as strings of
 * item letters.
 */
#include "support_gui/gui_helpers.h"
#include "ui/booklet/smooth_drag_list_widget.h"
#include "widgets/pixmap_painters.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QIcon>
#include <QImage>
#include <QMimeData>
#include <QMouseEvent>
#include <QScrollBar>
#include <QUrl>
#include <QWheelEvent>

using namespace guitest;

namespace {

// A shown list of items A, B, C ... with the given rows selected.
class DragList : public SmoothDragListWidget {
public:
    // Each character becomes one 225x305 item. The pump after show lets layout settle, so
    // visualItemRect and centre_of give real positions.
    explicit DragList(const QString &names, const std::vector<int> &selected = {})
    {
        resize(900, 700);
        for (const QChar c : names) {
            auto *item = new QListWidgetItem(QString(c));
            item->setSizeHint(QSize(225, 305));
            addItem(item);
        }
        for (int row : selected)
            item(row)->setSelected(true);
        show();
        pump(20);
    }
    // Joins item texts in row order, so one string comparison checks the whole arrangement.
    QString order() const
    {
        QString out;
        for (int i = 0; i < count(); ++i)
            out += item(i)->text();
        return out;
    }
    QString selection() const
    {
        QString out;
        for (int i = 0; i < count(); ++i)
            if (item(i)->isSelected())
                out += item(i)->text();
        return out;
    }
    QPoint centre_of(int row) const { return visualItemRect(item(row)).center(); }
    using SmoothDragListWidget::startDrag;
};

// Sends only a left-button press with no release; that is enough to trigger zoom or selection.
void press(QWidget *w, QPoint pos)
{
    QMouseEvent ev(QEvent::MouseButtonPress, pos, w->mapToGlobal(pos), Qt::LeftButton, Qt::LeftButton,
                   Qt::NoModifier);
    QApplication::sendEvent(w, &ev);
}

}  // namespace

TEST(SmoothDragList, DropsMoveTheSelectionAsOneBlock)
{
    struct Case {
        std::vector<int> selected;
        int onto;   // row under the drop point; -1 for empty space
        const char *order;
    };
    // Each case lists selected rows, drop row and expected order. For example, B dropped on D
    // gives ACBDE; B and D dropped on empty space go to the end in their own order, giving ACEBD;
    // A and E dropped on C give BAECD.
    const Case cases[] = {{{1}, 3, "ACBDE"}, {{3}, 1, "ADBCE"}, {{1, 3}, -1, "ACEBD"}, {{0, 4}, 2, "BAECD"}};
    for (const Case &c : cases) {
        DragList list(QStringLiteral("ABCDE"), c.selected);
        const QString chosen = list.selection();
        int reordered = 0;
        QObject::connect(&list, &SmoothDragListWidget::itemsReordered, [&] { ++reordered; });
        // A point near the list's bottom-right corner stands for empty space.
        const QPoint at = c.onto >= 0 ? list.centre_of(c.onto) : QPoint(880, 680);
        ASSERT_TRUE(list.drop_selection_at(at));
        EXPECT_EQ(list.order(), QString::fromLatin1(c.order));
        EXPECT_EQ(list.selection(), chosen);
        // Zero right after the drop and one within 2000 ms: the signal is delivered later, outside
        // drop_selection_at.
        EXPECT_EQ(reordered, 0);
        EXPECT_TRUE(wait_until([&] { return reordered == 1; }, 2000));
    }
    // With nothing selected, no drop happens and startDrag leaves the order unchanged.
    DragList none(QStringLiteral("ABC"));
    EXPECT_FALSE(none.drop_selection_at(none.centre_of(0)));
    none.startDrag(Qt::MoveAction);   // nothing selected: no drag, no change
    EXPECT_EQ(none.order(), "ABC");
}

TEST(SmoothDragList, FilesFromOutsideAreRefused)
{
    DragList list(QStringLiteral("AB"));
    QMimeData files;
    files.setUrls({QUrl::fromLocalFile(QStringLiteral("/tmp/x.pdf"))});
    QDragEnterEvent enter(list.centre_of(0), Qt::CopyAction | Qt::MoveAction, &files, Qt::LeftButton,
                          Qt::NoModifier);
    // The enter event goes to the viewport, where the list handles drag events.
    QApplication::sendEvent(list.viewport(), &enter);
    EXPECT_FALSE(enter.isAccepted());
    EXPECT_EQ(list.order(), "AB");
}

// The box of the magnifier's blue drawn inside rect of a picture of the viewport.
QRect drawn_badge(const QImage &shot, const QRect &rect)
{
    // The box is the union of every pixel within 12 per channel of the badge colour; it stays
    // empty if none is found.
    QRect box;
    for (int y = rect.top(); y <= rect.bottom(); ++y)
        for (int x = rect.left(); x <= rect.right(); ++x) {
            const QColor c = shot.pixelColor(x, y);
            const bool blue = std::abs(c.red() - 37) < 12 && std::abs(c.green() - 99) < 12 && std::abs(c.blue() - 235) < 12;
            if (blue)
                box |= QRect(x, y, 1, 1);
        }
    return box;
}

// The magnifier is pressed where it is drawn, at the icon's bottom-right
// corner, whatever the icon's shape: a press there asks for the zoom and
// leaves the selection; a press beside it selects.
TEST(SmoothDragList, BadgeZoneIsWhereTheBadgeIsDrawn)
{
    DragList list(QStringLiteral("ABC"), {0});
    const QSize shapes[] = {{195, 250}, {195, 138}, {195, 69}};   // portrait, landscape page, spread of two
    for (int row = 0; row < 3; ++row) {
        QPixmap picture(shapes[row]);
        picture.fill(Qt::white);
        list.item(row)->setIcon(QIcon(draw_zoom_icon_badge(picture, 44, 8)));
    }
    list.clearSelection();   // a selected icon is drawn tinted
    pump(20);
    std::vector<int> zoom;
    QObject::connect(&list, &SmoothDragListWidget::zoomRequested, [&](int row) { zoom.push_back(row); });
    // One grab after clearing the selection, so every icon is drawn untinted.
    const QImage shot = list.viewport()->grab().toImage();
    for (int row = 0; row < 3; ++row) {
        SCOPED_TRACE(row);
        const QRect zone = list.badge_zone(list.item(row));
        const QRect drawn = drawn_badge(shot, list.visualItemRect(list.item(row)));
        ASSERT_FALSE(drawn.isEmpty());
        // Each edge may differ by at most 2 px between the computed zone and the painted badge.
        EXPECT_LE(std::abs(zone.left() - drawn.left()), 2);
        EXPECT_LE(std::abs(zone.top() - drawn.top()), 2);
        EXPECT_LE(std::abs(zone.right() - drawn.right()), 2);
        EXPECT_LE(std::abs(zone.bottom() - drawn.bottom()), 2);

        zoom.clear();
        list.clearSelection();
        list.item(0)->setSelected(true);
        // A press on the badge centre emits zoomRequested for that row and keeps A selected; a
        // press one badge width to the left selects only that row.
        press(list.viewport(), drawn.center());
        EXPECT_EQ(zoom, std::vector<int>{row});
        EXPECT_EQ(list.selection(), "A");
        press(list.viewport(), drawn.center() - QPoint(drawn.width(), 0));   // on the picture beside it
        EXPECT_EQ(zoom.size(), 1u);
        EXPECT_EQ(list.selection(), QString(QChar('A' + row)));
    }
}

TEST(SmoothDragList, WheelScrollsDamped)
{
    DragList list(QString(30, QChar('P')));
    QScrollBar *bar = list.verticalScrollBar();
    ASSERT_GT(bar->maximum(), 100);
    // One notch of -120 scrolls 42 down, +120 scrolls 42 up, and a tiny -2 moves nothing. Starting
    // from 50 leaves room both ways.
    for (auto [delta, moved] : {std::pair{-120, 42}, {-2, 0}, {120, -42}}) {
        bar->setValue(50);
        QWheelEvent wheel(QPointF(10, 10), list.mapToGlobal(QPointF(10, 10)), QPoint(), QPoint(0, delta),
                          Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(list.viewport(), &wheel);
        EXPECT_TRUE(wheel.isAccepted());
        EXPECT_EQ(bar->value(), 50 + moved) << delta;
    }
}
