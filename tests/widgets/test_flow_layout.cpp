// A wrapping row: lines break where the width runs out, right-hand widgets end
// at the right edge, and a filler widget takes what its line leaves over.
#include "support_gui/gui_helpers.h"
#include "widgets/flow_layout.h"

#include <gtest/gtest.h>

#include <QWidget>

#include <vector>

namespace {

// A block of that width and 20 high; one that grows may be given more width.
QWidget *block(int width, bool grows = false)
{
    auto *w = new QWidget;
    w->setMinimumSize(width, 20);
    w->setMaximumSize(grows ? QWIDGETSIZE_MAX : width, 20);
    return w;
}

struct Case {
    const char *name;
    int width;               // of the host
    std::vector<QRect> at;   // of the blocks in the order they are added
};

}  // namespace

TEST(FlowLayout, WrapsRightAlignsAndFills)
{
    // Spacing 10: the four need 100 + 150 + 80 + 60 + 3 x 10 = 420 on one line.
    const std::vector<Case> cases{
        {"one line, filler takes the spare", 500,
         {{0, 0, 100, 20}, {110, 0, 230, 20}, {350, 0, 80, 20}, {440, 0, 60, 20}}},
        {"exactly one line", 420, {{0, 0, 100, 20}, {110, 0, 150, 20}, {270, 0, 80, 20}, {360, 0, 60, 20}}},
        {"right blocks wrap to the right end", 300,
         {{0, 0, 100, 20}, {110, 0, 190, 20}, {150, 30, 80, 20}, {240, 30, 60, 20}}},
    };
    for (const Case &c : cases) {
        QWidget host;
        auto *row = new FlowLayout(&host, 10);
        std::vector<QWidget *> blocks{block(100), block(150, true), block(80), block(60)};
        row->addWidget(blocks[0]);
        row->addWidget(blocks[1]);
        row->set_filler(blocks[1]);
        row->add_stretch();
        row->addWidget(blocks[2]);
        row->addWidget(blocks[3]);
        row->setGeometry(QRect(0, 0, c.width, row->heightForWidth(c.width)));
        for (size_t i = 0; i < blocks.size(); ++i)
            EXPECT_EQ(blocks[i]->geometry(), c.at[i]) << c.name << ", block " << i;
        EXPECT_EQ(row->heightForWidth(c.width), c.at.back().bottom() + 1) << c.name;
    }
}

TEST(FlowLayout, SharedLinesSplitTheirWidthEvenly)
{
    // Spacing 10, blocks 100, 150 and 80 wide that may grow: a line holds as
    // many as fit at 150 each.
    const std::vector<Case> cases{
        {"all three on one line", 480, {{0, 0, 153, 20}, {163, 0, 153, 20}, {326, 0, 154, 20}}},
        {"the third wraps and takes its whole line", 400, {{0, 0, 195, 20}, {205, 0, 195, 20}, {0, 30, 400, 20}}},
        {"each on a line of its own", 300, {{0, 0, 300, 20}, {0, 30, 300, 20}, {0, 60, 300, 20}}},
    };
    for (const Case &c : cases) {
        QWidget host;
        auto *row = new FlowLayout(&host, 10);
        row->share_width();
        std::vector<QWidget *> blocks{block(100, true), block(150, true), block(80, true)};
        for (QWidget *b : blocks)
            row->addWidget(b);
        row->setGeometry(QRect(0, 0, c.width, row->heightForWidth(c.width)));
        for (size_t i = 0; i < blocks.size(); ++i)
            EXPECT_EQ(blocks[i]->geometry(), c.at[i]) << c.name << ", block " << i;
        EXPECT_EQ(row->heightForWidth(c.width), c.at.back().bottom() + 1) << c.name;
    }
}

TEST(FlowLayout, ItemsStandCentredOrAtTheEdgeTheyAreSetTo)
{
    QWidget host;
    auto *row = new FlowLayout(&host, 10);
    auto *tall = new QWidget;
    tall->setFixedSize(50, 40);
    std::vector<QWidget *> blocks{block(100), block(100), block(100)};
    row->addWidget(tall);
    for (QWidget *b : blocks)
        row->addWidget(b);
    row->setAlignment(blocks[1], Qt::AlignTop);
    row->setAlignment(blocks[2], Qt::AlignBottom);
    row->setGeometry(QRect(0, 0, 400, row->heightForWidth(400)));
    EXPECT_EQ(blocks[0]->geometry(), QRect(60, 10, 100, 20));
    EXPECT_EQ(blocks[1]->geometry(), QRect(170, 0, 100, 20));
    EXPECT_EQ(blocks[2]->geometry(), QRect(280, 20, 100, 20));
}
