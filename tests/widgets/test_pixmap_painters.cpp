/*
 * Checks the pixmap painters: the exported overlay's point size and painted look, the zoom icon's
 * geometry and pixels, and the zoom badge placed on a picture. solid_pixmap gives uniform bases,
 * so any painted pixel stands out. count_near counts pixels within a tolerance of a colour inside
 * a rectangle, which finds text and outlines without exact antialiasing values. The overlay and
 * the badge are checked to leave their input pixmap unchanged and to return null for a null input.
 */
#include "widgets/pixmap_painters.h"

#include <gtest/gtest.h>

#include <QColor>
#include <QImage>
#include <QPixmap>

namespace {

QPixmap solid_pixmap(int w, int h, QColor colour)
{
    QPixmap pm(w, h);
    pm.fill(colour);
    return pm;
}

// Checks each channel separately against the tolerance, over the rectangle's inclusive bounds.
int count_near(const QImage &img, const QRect &area, QColor colour, int tolerance = 40)
{
    int n = 0;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x) {
            const QColor c = img.pixelColor(x, y);
            if (std::abs(c.red() - colour.red()) <= tolerance && std::abs(c.green() - colour.green()) <= tolerance &&
                std::abs(c.blue() - colour.blue()) <= tolerance)
                ++n;
        }
    return n;
}

}  // namespace

TEST(ExportedOverlay, PointSizeFollowsTheSmallerSide)
{
    struct Case {
        QSize picture;
        int points;
    };
    // 595 x 842 in either orientation gives the same 107, so only the smaller side counts; 100 x
    // 100 and 155 x 2000 both give 28.
    const Case cases[] = {{{595, 842}, 107}, {{842, 595}, 107}, {{100, 100}, 28}, {{155, 2000}, 28}, {{1000, 1000}, 180}};
    for (const Case &c : cases)
        EXPECT_EQ(exported_overlay_point_size(c.picture), c.points) << c.picture.width() << "x" << c.picture.height();
}

TEST(ExportedOverlay, NoCountOrNoPictureReturnsTheBase)
{
    const QPixmap base = solid_pixmap(60, 80, Qt::blue);
    // A count of 0 or less returns the base itself, with the same cacheKey, not a painted copy.
    for (int count : {0, -1}) {
        const QPixmap out = create_exported_overlay_pixmap(base, count);
        EXPECT_EQ(out.cacheKey(), base.cacheKey()) << count;
    }
    EXPECT_TRUE(create_exported_overlay_pixmap(QPixmap(), 3).isNull());
}

TEST(ExportedOverlay, RedWashAndWhiteTextOnACopy)
{
    const QPixmap base = solid_pixmap(595, 842, Qt::black);
    const QPixmap out = create_exported_overlay_pixmap(base, 3);
    ASSERT_EQ(out.size(), base.size());
    EXPECT_EQ(base.toImage().pixelColor(0, 0), QColor(Qt::black));  // the base is untouched

    const QImage img = out.toImage();
    // rgba(239, 68, 68, 65) over black.
    const QColor corner = img.pixelColor(2, 2);
    // Over black only the wash shows: each channel is its value times 65/255, so red is 239 x 65 /
    // 255, about 61.
    EXPECT_NEAR(corner.red(), 239 * 65 / 255, 2);
    EXPECT_NEAR(corner.green(), 68 * 65 / 255, 2);
    EXPECT_NEAR(corner.blue(), 68 * 65 / 255, 2);
    // Three large lines of white text around the centre, none near the edges.
    EXPECT_GT(count_near(img, QRect(0, 200, 595, 442), Qt::white), 5000);
    EXPECT_EQ(count_near(img, QRect(0, 0, 595, 60), Qt::white), 0);
    EXPECT_EQ(count_near(img, QRect(0, 782, 595, 60), Qt::white), 0);
}

TEST(ZoomIcon, GeometryOfIconAndBadge)
{
    // With true the disc is inset by one pixel inside the 44 square. The lens centre sits 19
    // pixels in from the corner with radius 9, and the handle runs from 25 to 33 along the
    // diagonal.
    const ZoomIconGeometry icon = zoom_icon_geometry(QRect(0, 0, 44, 44), true);
    EXPECT_EQ(icon.disc, QRectF(1, 1, 42, 42));
    EXPECT_EQ(icon.lens_centre, QPointF(19, 19));
    EXPECT_EQ(icon.lens_radius, 9);
    EXPECT_EQ(icon.handle_from, QPointF(25, 25));
    EXPECT_EQ(icon.handle_to, QPointF(33, 33));

    // Badge on a 200 x 100 picture, size 44, margin 8: square at (148, 48).
    const ZoomIconGeometry badge = zoom_icon_geometry(QRect(148, 48, 44, 44), false);
    // With false the disc fills the square, and every point keeps the same offset from the
    // square's corner: 148 + 19 = 167 and 148 + 25 = 173.
    EXPECT_EQ(badge.disc, QRectF(148, 48, 44, 44));
    EXPECT_EQ(badge.lens_centre, QPointF(167, 67));
    EXPECT_EQ(badge.lens_radius, 9);
    EXPECT_EQ(badge.handle_from, QPointF(173, 73));
    EXPECT_EQ(badge.handle_to, QPointF(181, 81));

    // On a 20 square the lens shrinks to centre 7 and radius 4.
    const ZoomIconGeometry small = zoom_icon_geometry(QRect(0, 0, 20, 20), true);
    EXPECT_EQ(small.lens_centre, QPointF(7, 7));
    EXPECT_EQ(small.lens_radius, 4);
    EXPECT_EQ(small.handle_from, QPointF(9, 9));
}

TEST(ZoomIcon, IconIsATransparentSquareWithDiscAndLens)
{
    const QPixmap icon = create_zoom_icon_pixmap();
    ASSERT_EQ(icon.size(), QSize(44, 44));
    EXPECT_EQ(create_zoom_icon_pixmap(30).size(), QSize(30, 30));
    EXPECT_TRUE(create_zoom_icon_pixmap(0).isNull());

    const QImage img = icon.toImage();
    // Corners outside the disc stay fully transparent.
    EXPECT_EQ(qAlpha(img.pixel(0, 0)), 0);
    EXPECT_EQ(qAlpha(img.pixel(43, 0)), 0);
    EXPECT_EQ(img.pixelColor(19, 19), QColor(255, 255, 255, 250).toRgb());  // inside the lens: disc fill
    // The ring lies at 19 + 9 = 28, and all six pixels of the 2 x 3 box around it must be close to
    // the ring colour.
    EXPECT_EQ(count_near(img, QRect(27, 18, 2, 3), QColor(30, 58, 138), 10), 6);  // lens ring at x = 28
    EXPECT_GT(count_near(img, QRect(29, 29, 3, 3), QColor(30, 58, 138), 10), 0);  // handle
}

TEST(ZoomIcon, BadgeSitsInTheBottomRightCorner)
{
    const QPixmap base = solid_pixmap(200, 100, Qt::red);
    const QPixmap out = draw_zoom_icon_badge(base);
    ASSERT_EQ(out.size(), base.size());
    // The base keeps its red where the badge is drawn on the copy.
    EXPECT_EQ(base.toImage().pixelColor(170, 70), QColor(Qt::red));

    const QImage img = out.toImage();
    EXPECT_EQ(img.pixelColor(100, 50), QColor(Qt::red));
    EXPECT_EQ(img.pixelColor(195, 95), QColor(Qt::red));    // in the margin
    EXPECT_EQ(img.pixelColor(144, 70), QColor(Qt::red));    // left of the square
    EXPECT_NE(img.pixelColor(167, 67), QColor(Qt::red));    // lens centre: disc fill over red
    EXPECT_GT(img.pixelColor(167, 67).green(), 240);
    EXPECT_GT(count_near(img, QRect(175, 66, 3, 3), QColor(30, 58, 138), 10), 0);  // lens ring at x = 176

    EXPECT_TRUE(draw_zoom_icon_badge(QPixmap()).isNull());
}
