// Breakable cells: the sizes kept for cells that repeat are those the cells
// have when measured afresh, for the same text at another width or in bold
// too; a text is measured once however often the rows and columns are fitted;
// a font or style of the table's own measures every text anew.
#include "support_gui/gui_helpers.h"
#include "widgets/breakable_text_delegate.h"

#include <gtest/gtest.h>

#include <QHeaderView>
#include <QProxyStyle>
#include <QStyleFactory>
#include <QTableWidget>

#include <memory>
#include <vector>

namespace {

const QString kText = QStringLiteral("⚠️ Lỗi cú pháp tên thư mục | 19.QD_phat_the_dang_vien_chinh_thuc | 🏷️ Đổi 2 tên");

// Counts how often a cell's size is asked of the style.
class CountingStyle : public QProxyStyle {
public:
    CountingStyle() : QProxyStyle(QStyleFactory::create(QStringLiteral("Fusion"))) {}
    QSize sizeFromContents(ContentsType type, const QStyleOption *option, const QSize &size,
                           const QWidget *widget) const override
    {
        if (type == CT_ItemViewItem)
            ++cell_measures;
        return QProxyStyle::sizeFromContents(type, option, size, widget);
    }
    mutable int cell_measures = 0;
};

// The same text in the narrow column, the wide one, bold, and again.
void fill(QTableWidget &table)
{
    table.setColumnWidth(0, 120);
    table.setColumnWidth(1, 400);
    for (int row = 0; row < table.rowCount(); ++row) {
        auto *item = new QTableWidgetItem(kText);
        if (row % 3 == 2) {
            QFont bold = item->font();
            bold.setBold(true);
            item->setFont(bold);
        }
        table.setItem(row, row % 2, item);
    }
}

std::vector<int> row_hints(QAbstractItemView &view, int rows)
{
    std::vector<int> hints;
    for (int row = 0; row < rows; ++row)
        hints.push_back(view.sizeHintForRow(row));
    return hints;
}

}  // namespace

TEST(BreakableTextDelegate, SizesKeptAreTheCellsOwn)
{
    // The plain delegate's sizes, with the text broken as the table breaks it.
    QTableWidget plain(6, 2);
    plain.setWordWrap(true);
    fill(plain);
    for (int row = 0; row < plain.rowCount(); ++row)
        plain.item(row, row % 2)->setText(breakable(kText));
    plain.resize(600, 400);
    plain.show();

    QTableWidget table(6, 2);
    table.setWordWrap(true);
    table.setItemDelegate(new BreakableTextDelegate(&table));
    fill(table);
    table.resize(600, 400);
    table.show();
    guitest::pump();
    const std::vector<int> expected = row_hints(plain, plain.rowCount());
    EXPECT_GT(expected[0], expected[1]) << "the narrow column takes more lines";
    EXPECT_EQ(row_hints(table, table.rowCount()), expected) << "measured";
    EXPECT_EQ(row_hints(table, table.rowCount()), expected) << "kept";
}

TEST(BreakableTextDelegate, ARepeatedTextIsMeasuredOnceForEveryFitOfItsRowsAndColumn)
{
    auto style = std::make_unique<CountingStyle>();
    QTableWidget table(200, 2);
    table.setStyle(style.get());
    table.setWordWrap(true);
    table.setItemDelegate(new BreakableTextDelegate(&table));
    table.horizontalHeader()->setSectionResizeMode(0, QHeaderView::ResizeToContents);
    table.setColumnWidth(1, 300);
    for (int row = 0; row < table.rowCount(); ++row) {
        table.setItem(row, 0, new QTableWidgetItem(row % 2 ? QStringLiteral("⚠️ THIẾU/LỖI (2)") : QStringLiteral("✅ ĐỦ")));
        table.setItem(row, 1, new QTableWidgetItem(kText));
    }
    table.resize(600, 400);
    table.show();
    guitest::pump();
    // Two hundred rows of three texts, their rows and the first column fitted.
    const auto fit = [&] {
        table.resizeRowsToContents();
        table.resizeColumnToContents(0);
    };
    fit();
    const int width = table.columnWidth(0);
    const std::vector<int> heights = row_hints(table, table.rowCount());
    const int measured = style->cell_measures;
    EXPECT_LE(measured, 12) << "each text once at each width and state it was met in";
    for (int pass = 0; pass < 3; ++pass)
        fit();
    EXPECT_EQ(style->cell_measures, measured) << "the rows and column fitted again";
    EXPECT_EQ(table.columnWidth(0), width);
    EXPECT_EQ(row_hints(table, table.rowCount()), heights);
}

TEST(BreakableTextDelegate, AnotherFontOfTheTablesOwnMeasuresAnew)
{
    QTableWidget table(1, 1);
    table.setWordWrap(true);
    table.setItemDelegate(new BreakableTextDelegate(&table));
    table.setColumnWidth(0, 200);
    table.setItem(0, 0, new QTableWidgetItem(kText));
    table.resize(400, 300);
    table.show();
    guitest::pump();
    QAbstractItemView &view = table;
    const int before = view.sizeHintForRow(0);
    QFont larger = table.font();
    larger.setPointSizeF(larger.pointSizeF() * 2);
    table.setFont(larger);
    guitest::pump();
    EXPECT_GT(view.sizeHintForRow(0), before);
}

TEST(BreakableTextDelegate, BreaksAfterUnderscoresAndDotsBeforeALetterButNotBeforeAnExtension)
{
    EXPECT_EQ(breakable(QStringLiteral("19.QD_x")), QStringLiteral("19.\u200BQD_\u200Bx"));
    EXPECT_EQ(breakable(QStringLiteral("a_ b. c_")), QStringLiteral("a_ b. c_"));
    EXPECT_EQ(breakable(QStringLiteral("37.Don_xin.pdf")), QStringLiteral("37.\u200BDon_\u200Bxin.pdf"));
}
