// The layout checks find what a user cannot read: a cell, header label or label
// cut short, a table showing fewer rows than it holds, a sideways scroll bar.

#include "support/helpers.h"
#include "support_gui/gui_helpers.h"
#include "support_gui/layout_checks.h"
#include "widgets/elided_label.h"

#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace {

// Too wide for the 120 and 150 px columns used below; row 1 of each table holds it.
const QString kLong = QStringLiteral("Thiếu mã 04: Quyết định kết nạp Đảng viên chính thức của cấp ủy có thẩm quyền");

// Three columns; only row 0 gets a button in column 2, and the other rows leave that column empty.
QTableWidget *table_of(QWidget *window, int rows)
{
    auto *table = new QTableWidget(rows, 3, window);
    table->setHorizontalHeaderLabels({QStringLiteral("STT"), QStringLiteral("Chi Tiết Cần Bổ Sung / Cảnh Báo"),
                                      QStringLiteral("Thao Tác")});
    for (int r = 0; r < rows; ++r) {
        table->setItem(r, 0, new QTableWidgetItem(QString::number(r + 1)));
        table->setItem(r, 1, new QTableWidgetItem(r == 1 ? kLong : QStringLiteral("Đủ")));
    }
    table->setCellWidget(0, 2, new QPushButton(QStringLiteral("⚡ Sửa Nhanh (9)")));
    return table;
}

}  // namespace

TEST(LayoutChecks, FindCellsHeaderLabelsAndCellWidgetsCutShort)
{
    QWidget window;
    window.resize(900, 400);
    QTableWidget *table = table_of(&window, 3);
    table->setGeometry(0, 0, 880, 380);
    table->setWordWrap(false);
    table->setColumnWidth(0, 60);
    table->setColumnWidth(1, 120);
    table->setColumnWidth(2, 40);
    window.show();
    // Reported in this order: header 1, the long cell, header 2, then the button, named by its
    // class with an empty object name after '#'. "STT" and the short cells fit.
    EXPECT_EQ(elided_cells(table),
              QStringList({"header 1: Chi Tiết Cần Bổ Sung / Cảnh Báo", "row 1, column 1: " + kLong,
                           "header 2: Thao Tác", "widget 0, 2: QPushButton#"}));
    // With a column given, only that column is checked, and column 0 fits in 60 px.
    EXPECT_EQ(elided_cells(table, 0), QStringList());

    table->setColumnWidth(1, 800);
    table->setColumnWidth(2, 200);
    EXPECT_EQ(elided_cells(table), QStringList());
}

TEST(LayoutChecks, FindWrappedCellsTallerThanTheirRow)
{
    QWidget window;
    window.resize(500, 400);
    QTableWidget *table = table_of(&window, 3);
    table->setGeometry(0, 0, 480, 380);
    // With word wrap the long cell wraps instead of eliding, and it is reported because its
    // wrapped height exceeds the row; resizeRowsToContents clears it.
    table->setWordWrap(true);
    table->horizontalHeader()->hide();
    table->setColumnWidth(1, 150);
    window.show();
    EXPECT_EQ(elided_cells(table, 1), QStringList({"row 1, column 1: " + kLong}));
    table->resizeRowsToContents();
    EXPECT_EQ(elided_cells(table, 1), QStringList());
}

TEST(LayoutChecks, CountRowsShownWholeAndSeeTheSidewaysScrollBar)
{
    QWidget window;
    window.resize(600, 400);
    QTableWidget *table = table_of(&window, 30);
    table->verticalHeader()->setDefaultSectionSize(30);
    table->horizontalHeader()->setStretchLastSection(true);
    table->setGeometry(0, 0, 580, 380);
    window.show();
    // Whole rows are the viewport height divided by the 30 px row height, rounded down.
    const int whole = table->viewport()->height() / 30;
    EXPECT_EQ(rows_shown_whole(table), whole);
    // The count does not change after scrolling, since it is taken from the first row in view.
    table->scrollToBottom();
    EXPECT_EQ(rows_shown_whole(table), whole) << "the rows from the first one in view";
    EXPECT_FALSE(horizontal_scroll_bar_shown(table));

    table->horizontalHeader()->setStretchLastSection(false);
    // A 900 px column in a 580 px table needs a sideways scroll bar; the wait allows up to 2000
    // ms.
    table->setColumnWidth(1, 900);
    // The scroll bars follow the columns as events are processed.
    EXPECT_TRUE(guitest::wait_until([&] { return horizontal_scroll_bar_shown(table); }, 2000));
}

TEST(LayoutChecks, FindLabelsCutShort)
{
    QWidget window;
    auto *layout = new QVBoxLayout(&window);
    auto *cut = new ElidedLabel;
    cut->setObjectName(QStringLiteral("cut"));
    cut->set_full_text(kLong);
    auto *whole = new ElidedLabel;
    whole->setObjectName(QStringLiteral("whole"));
    whole->set_full_text(QStringLiteral("Đủ"));
    auto *dots = new QLabel(QStringLiteral("Trang 4 / [xy.pdf p.…"));
    dots->setObjectName(QStringLiteral("dots"));
    auto *plain = new QLabel(QStringLiteral("Sẵn sàng rà soát..."));
    // Only the cut ElidedLabel and the QLabel ending in the ellipsis character count; three plain
    // dots do not, and "Đủ" fits in 200 px.
    for (QWidget *w : std::initializer_list<QWidget *>{cut, whole, dots, plain})
        layout->addWidget(w);
    window.resize(200, 200);
    window.show();
    QStringList found = elided_labels(&window);
    ASSERT_EQ(found.size(), 2) << found.join(u'\n').toStdString();
    EXPECT_TRUE(found[0].startsWith("ElidedLabel#cut: ")) << found[0].toStdString();
    EXPECT_EQ(found[1], "QLabel#dots: Trang 4 / [xy.pdf p.…");
}
