// Breakable cells: sizes kept while a pass fits the rows are those the
// cells have outside a pass, for the same text at another width or in bold too.
#include "support_gui/gui_helpers.h"
#include "widgets/breakable_text_delegate.h"

#include <gtest/gtest.h>

#include <QTableWidget>

#include <vector>

namespace {

const QString kText = QStringLiteral("⚠️ Lỗi cú pháp tên thư mục | 19.QD_phat_the_dang_vien_chinh_thuc | 🏷️ Đổi 2 tên");

}  // namespace

TEST(BreakableTextDelegate, SizesKeptInAPassAreTheCellsOwn)
{
    QTableWidget table(6, 2);
    table.setWordWrap(true);
    auto *delegate = new BreakableTextDelegate(&table);
    table.setItemDelegate(delegate);
    table.setColumnWidth(0, 120);
    table.setColumnWidth(1, 400);
    // The same text in the narrow column, the wide one, bold, and again.
    for (int row = 0; row < table.rowCount(); ++row) {
        auto *item = new QTableWidgetItem(kText);
        if (row % 3 == 2) {
            QFont bold = item->font();
            bold.setBold(true);
            item->setFont(bold);
        }
        table.setItem(row, row % 2, item);
    }
    table.resize(600, 400);
    table.show();
    guitest::pump();
    QAbstractItemView &view = table;
    std::vector<int> outside;
    for (int row = 0; row < table.rowCount(); ++row)
        outside.push_back(view.sizeHintForRow(row));
    EXPECT_GT(outside[0], outside[1]) << "the narrow column takes more lines";

    delegate->begin_pass();
    for (int row = 0; row < table.rowCount(); ++row)
        EXPECT_EQ(view.sizeHintForRow(row), outside[static_cast<std::size_t>(row)]) << "row " << row;
    delegate->end_pass();
}

TEST(BreakableTextDelegate, BreaksAfterUnderscoresAndDotsBeforeALetterButNotBeforeAnExtension)
{
    EXPECT_EQ(breakable(QStringLiteral("19.QD_x")), QStringLiteral("19.\u200BQD_\u200Bx"));
    EXPECT_EQ(breakable(QStringLiteral("a_ b. c_")), QStringLiteral("a_ b. c_"));
    EXPECT_EQ(breakable(QStringLiteral("37.Don_xin.pdf")), QStringLiteral("37.\u200BDon_\u200Bxin.pdf"));
}
