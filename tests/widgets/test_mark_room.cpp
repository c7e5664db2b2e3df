// Push buttons keep the room their font's stacked marks need as the font changes.
#include "widgets/mark_room.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QPushButton>

#include <algorithm>
#include <optional>
#include <utility>

namespace {

// The room a font needs: twice the larger of its stacked marks' overflow above or below the line.
int mark_room_of(const QFont &font)
{
    const QMargins overflow = stacked_mark_overflow(font);
    return 2 * std::max(overflow.top(), overflow.bottom());
}

QFont sized(const QFont &base, double points)
{
    QFont font = base;
    font.setPointSizeF(points);
    return font;
}

// Two sizes whose marks need the same room but whose lines differ in height.
std::optional<std::pair<double, double>> sizes_with_equal_room(const QPushButton &probe)
{
    // Scans 8 to 19.5 points in half steps for neighbouring sizes with equal, non-zero room but
    // different line heights. With such a pair, a minimum height kept from the old font would
    // differ from the expected one.
    for (double points = 8; points < 20; points += 0.5) {
        const QFont a = sized(probe.font(), points);
        const QFont b = sized(probe.font(), points + 0.5);
        if (mark_room_of(a) > 0 && mark_room_of(a) == mark_room_of(b) &&
            QFontMetrics(a).height() != QFontMetrics(b).height())
            return std::pair{points, points + 0.5};
    }
    return std::nullopt;
}

}  // namespace

TEST(MarkRoom, AShownButtonIsSizedAgainWhenItsFontChanges)
{
    MarkRoom::install(*qApp);
    QPushButton button(QStringLiteral("Ẫ Kiểm tra Ỵ"));
    const auto sizes = sizes_with_equal_room(button);
    ASSERT_TRUE(sizes) << "no two font sizes with the same room for marks";
    // Going first, second, then first again checks that sizing is redone on every change,
    // including a change back; each time the minimum height must equal the size hint plus the
    // room.
    for (const double points : {sizes->first, sizes->second, sizes->first}) {
        button.setFont(sized(button.font(), points));
        button.show();
        QApplication::processEvents();
        EXPECT_EQ(button.minimumHeight(), button.sizeHint().height() + mark_room_of(button.font())) << points;
    }
}

TEST(MarkRoom, AMinimumHeightSetByItsCodeStaysWhileTheFontStaysTheSame)
{
    MarkRoom::install(*qApp);
    QPushButton button(QStringLiteral("Ẫ Kiểm tra"));
    button.show();
    QApplication::processEvents();
    // Changing only the stylesheet leaves the font as it was, so the explicitly set 77 must stay.
    button.setMinimumHeight(77);
    button.setStyleSheet(QStringLiteral("QPushButton { color: #123456; }"));
    QApplication::processEvents();
    EXPECT_EQ(button.minimumHeight(), 77);
}
