// A table's cell buttons reach a screen reader as the cell's actions, whether or
// not something asked for the table's interface before it was exposed.
#include "support_gui/gui_helpers.h"
#include "widgets/accessible_table.h"

#include <gtest/gtest.h>

#include <QAccessible>
#include <QAccessibleInterface>
#include <QHBoxLayout>
#include <QPushButton>
#include <QTableWidget>

#include <memory>

namespace {

// Each instance is named by what, and asked_before chooses whether the table's accessible
// interface is queried before expose_cell_buttons runs.
struct Case {
    const char *what;
    bool asked_before;
};

class CellButtons : public ::testing::TestWithParam<Case> {};

// Builds a shown 1x2 table: a plain name in cell (0,0), and in cell (0,1) an accessible text plus
// a host widget holding one button with a tooltip; the table takes ownership of the items and the
// host.
std::unique_ptr<QTableWidget> table_with_a_button_cell()
{
    auto table = std::make_unique<QTableWidget>(1, 2);
    table->setItem(0, 0, new QTableWidgetItem(QStringLiteral("Nguyen Van A")));
    auto *item = new QTableWidgetItem;
    // This text follows the button's label in the expected cell name, giving "📂 Mở: thư mục A".
    item->setData(Qt::AccessibleTextRole, QStringLiteral("thư mục A"));
    table->setItem(0, 1, item);
    auto *host = new QWidget;
    auto *row = new QHBoxLayout(host);
    auto *open = new QPushButton(QStringLiteral("📂 Mở"));
    open->setToolTip(QStringLiteral("Mở thư mục"));
    row->addWidget(open);
    table->setCellWidget(0, 1, host);
    table->show();
    return table;
}

}  // namespace

TEST_P(CellButtons, AreTheCellsActions)
{
    auto table = table_with_a_button_cell();
    // Querying first makes the interface exist before the buttons are exposed, so exposing must
    // also reach a table whose interface is already there.
    if (GetParam().asked_before) {
        ASSERT_NE(QAccessible::queryAccessibleInterface(table.get()), nullptr);
    }
    expose_cell_buttons(table.get());

    QAccessibleInterface *iface = QAccessible::queryAccessibleInterface(table.get());
    ASSERT_NE(iface, nullptr);
    ASSERT_NE(iface->tableInterface(), nullptr);
    // The button cell's action is named by the button's text and described by its tooltip.
    QAccessibleInterface *cell = iface->tableInterface()->cellAt(0, 1);
    ASSERT_NE(cell, nullptr);
    EXPECT_EQ(cell->text(QAccessible::Name), QStringLiteral("📂 Mở: thư mục A"));
    ASSERT_NE(cell->actionInterface(), nullptr);
    EXPECT_TRUE(cell->actionInterface()->actionNames().contains(QStringLiteral("📂 Mở")));
    EXPECT_EQ(cell->actionInterface()->localizedActionDescription(QStringLiteral("📂 Mở")),
              QStringLiteral("Mở thư mục"));
}

INSTANTIATE_TEST_SUITE_P(Table, CellButtons,
                         ::testing::Values(Case{"exposed_first", false}, Case{"asked_before", true}),
                         [](const auto &info) { return std::string(info.param.what); });
