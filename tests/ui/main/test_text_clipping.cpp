// No window draws a glyph cut: stacked Vietnamese marks, button and box labels
// keep all their ink inside what shows of them, at every size the window takes.

#include "support_gui/text_clipping.h"
#include "support_gui/window_fixture.h"

#include <QFontMetrics>
#include <QLabel>
#include <QLineEdit>
#include <QTableWidget>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

using namespace guitest;

TEST(TextClippingCheck, FindsMarksCutAtTheTopAndTextWiderThanItsButton)
{
    QWidget window;
    window.resize(600, 300);
    auto *tight = new QLabel(QStringLiteral("HƯỚNG DẪN SỬ DỤNG PHẦN MỀM"), &window);
    QFont font = tight->font();
    font.setPointSize(19);
    font.setBold(true);
    tight->setFont(font);
    tight->setObjectName(QStringLiteral("tight"));
    tight->setGeometry(0, 0, 580, QFontMetrics(font).height());
    auto *roomy = new QLabel(tight->text(), &window);
    roomy->setFont(font);
    roomy->setObjectName(QStringLiteral("roomy"));
    roomy->setGeometry(0, 100, 580, QFontMetrics(font).height() + 16);
    auto *narrow = new QPushButton(QStringLiteral("Quét tất cả thư mục con"), &window);
    narrow->setObjectName(QStringLiteral("narrow"));
    narrow->setGeometry(0, 200, 60, 30);
    window.show();

    QStringList widgets;
    for (const ClippedText &c : find_clipped_text(&window))
        widgets << c.widget;
    widgets.removeDuplicates();
    widgets.sort();
    EXPECT_EQ(widgets, QStringList({"QLabel#tight", "QPushButton#narrow"}));
}

namespace {

// Every page of the window in turn (the guide's inner pages too), with the
// history's cards open.
QString clipped_on_every_page(MainWindow &w)
{
    for (QPushButton *toggle : w.findChildren<QPushButton *>())
        if (toggle->text().startsWith(QStringLiteral("Xem chi tiết")))
            toggle->click();
    QString report;
    auto *tabs = named<QTabWidget>(&w, "tab_widget");
    for (int i = 0; i < tabs->count(); ++i) {
        tabs->setCurrentIndex(i);
        const auto inner = tabs->widget(i)->findChildren<QTabWidget *>();
        const int pages = inner.isEmpty() ? 1 : inner.front()->count();
        for (int page = 0; page < pages; ++page) {
            if (!inner.isEmpty())
                inner.front()->setCurrentIndex(page);
            pump();
            report += describe(find_clipped_text(&w));
        }
    }
    return report;
}

}  // namespace

class WindowTextClipping : public WindowTest, public ::testing::WithParamInterface<QSize> {};

TEST_P(WindowTextClipping, NoGlyphIsCut)
{
    w->showNormal();
    w->resize(GetParam());
    pump();
    scan(make_folder({"01 Ly lich nguoi xin vao Dang.pdf", "37 Don xin vao Dang.pdf", "anh the.pdf"}));
    EXPECT_EQ(clipped_on_every_page(*w), QString());
}

TEST_F(WindowTest, ProposedNameEditorShowsItsUnderscores)
{
    w->showNormal();
    w->resize(1366, 705);
    scan(make_folder({"03 Phieu dang vien ban goc.pdf"}));
    auto *table = find<QTableWidget>("table_preview");
    table->editItem(table->item(0, 4));
    pump();
    auto *editor = table->viewport()->findChild<QLineEdit *>();
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(editor->text(), "03.Phieu_dang_vien_ban_goc.pdf");
    EXPECT_EQ(describe(find_clipped_text(w.get())), QString());
}

INSTANTIATE_TEST_SUITE_P(Sizes, WindowTextClipping,
                         ::testing::Values(QSize(980, 560), QSize(1200, 700), QSize(1366, 705), QSize(1920, 1017)));
