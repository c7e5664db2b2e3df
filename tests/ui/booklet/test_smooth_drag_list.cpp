#include "support_gui/gui_helpers.h"
#include "ui/booklet/smooth_drag_list_widget.h"

#include <gtest/gtest.h>

#include <QApplication>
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
    const Case cases[] = {{{1}, 3, "ACBDE"}, {{3}, 1, "ADBCE"}, {{1, 3}, -1, "ACEBD"}, {{0, 4}, 2, "BAECD"}};
    for (const Case &c : cases) {
        DragList list(QStringLiteral("ABCDE"), c.selected);
        const QString chosen = list.selection();
        int reordered = 0;
        QObject::connect(&list, &SmoothDragListWidget::itemsReordered, [&] { ++reordered; });
        const QPoint at = c.onto >= 0 ? list.centre_of(c.onto) : QPoint(880, 680);
        ASSERT_TRUE(list.drop_selection_at(at));
        EXPECT_EQ(list.order(), QString::fromLatin1(c.order));
        EXPECT_EQ(list.selection(), chosen);
        EXPECT_EQ(reordered, 0);
        EXPECT_TRUE(wait_until([&] { return reordered == 1; }, 2000));
    }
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
    QApplication::sendEvent(list.viewport(), &enter);
    EXPECT_FALSE(enter.isAccepted());
    EXPECT_EQ(list.order(), "AB");
}

TEST(SmoothDragList, BadgeZoneAndZoomPress)
{
    const QRect r(100, 50, 225, 305);   // last pixel column 324
    struct Case {
        QPoint at;
        bool hit;
    };
    const Case cases[] = {{{314, 235}, true}, {{314, 220}, false}, {{321, 235}, false}, {{318, 235}, true},
                          {{254, 304}, true}, {{253, 304}, false}, {{254, 305}, false}};
    for (const Case &c : cases)
        EXPECT_EQ(SmoothDragListWidget::badge_zone(r).contains(c.at), c.hit) << c.at.x() << "," << c.at.y();

    DragList list(QStringLiteral("ABC"), {0});
    std::vector<int> zoom;
    QObject::connect(&list, &SmoothDragListWidget::zoomRequested, [&](int row) { zoom.push_back(row); });
    const QRect item = list.visualItemRect(list.item(2));
    press(list.viewport(), QPoint(item.right() - 10, item.top() + 185));
    EXPECT_EQ(zoom, std::vector<int>{2});
    EXPECT_EQ(list.selection(), "A");
    press(list.viewport(), QPoint(item.right() - 10, item.top() + 170));
    EXPECT_EQ(zoom.size(), 1u);
    EXPECT_EQ(list.selection(), "C");
}

TEST(SmoothDragList, WheelScrollsDamped)
{
    DragList list(QString(30, QChar('P')));
    QScrollBar *bar = list.verticalScrollBar();
    ASSERT_GT(bar->maximum(), 100);
    for (auto [delta, moved] : {std::pair{-120, 42}, {-2, 0}, {120, -42}}) {
        bar->setValue(50);
        QWheelEvent wheel(QPointF(10, 10), list.mapToGlobal(QPointF(10, 10)), QPoint(), QPoint(0, delta),
                          Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(list.viewport(), &wheel);
        EXPECT_TRUE(wheel.isAccepted());
        EXPECT_EQ(bar->value(), 50 + moved) << delta;
    }
}
