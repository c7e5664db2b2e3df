// The page picker: cards and views, mouse and key selection, numbering, exports
// with facing halves joined, and a failing reload.
#include "support/booklet_fixtures.h"
#include "support_gui/booklet_dialog_fixture.h"
#include "support_gui/text_clipping.h"
#include "ui/booklet/booklet_preview_dialog.h"
#include "ui/booklet/page_selection_dialog.h"
#include "ui/services/log_console.h"
#include "ui/services/theme.h"

#include <QAccessible>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QFileInfo>
#include <QFrame>
#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QScopeGuard>

using namespace guitest;

namespace {

class Picker : public BookletDialogTest {
protected:
    void SetUp() override
    {
        BookletDialogTest::SetUp();
        make_input(8);   // 15 cards in the single-page view: the cover and 14 halves
        booklet = std::make_unique<BookletPreviewDialog>(input);
        open_picker();
    }
    // A picker for the booklet dialog's current options, as its hand-off opens one.
    void open_picker()
    {
        picker.reset();
        picker = std::make_unique<PageSelectionDialog>(temp.filePath("_selection_temp_t.pdf"), dir.filePath("chon.pdf"),
                                                       PageSelectionProbe::picker_input(*booklet), booklet.get());
    }
    void click(int card, Qt::KeyboardModifiers modifiers = Qt::NoModifier, Qt::MouseButton button = Qt::LeftButton)
    {
        QLabel *target = PageSelectionProbe::page_widgets(*picker)[static_cast<size_t>(card)].thumbnail;
        QMouseEvent press(QEvent::MouseButtonPress, QPointF(20, 20), target->mapToGlobal(QPointF(20, 20)), button,
                          button, modifiers);
        QApplication::sendEvent(target, &press);
    }
    void key(int k, Qt::KeyboardModifiers modifiers = Qt::NoModifier, QWidget *target = nullptr)
    {
        QKeyEvent press(QEvent::KeyPress, k, modifiers);
        QApplication::sendEvent(target ? target : picker.get(), &press);
    }
    std::set<int> selected() const { return PageSelectionProbe::selection(*picker).selected_pages; }
    QString number(int card) const { return PageSelectionProbe::page_widgets(*picker)[static_cast<size_t>(card)].number->text(); }
    QString top_bar(int card) const { return PageSelectionProbe::page_widgets(*picker)[static_cast<size_t>(card)].top_bar->text(); }
    // Exports into name (the save dialog answered), returns the written path.
    QString export_as(const QString &name)
    {
        prompts.files.push_back({dir.filePath(name)});
        child<QPushButton>(*picker, "btn_export")->click();
        return child<QLineEdit>(*picker, "txt_output")->text();
    }

    std::unique_ptr<BookletPreviewDialog> booklet;
    std::unique_ptr<PageSelectionDialog> picker;
};

}  // namespace

TEST_F(Picker, CardsOfEitherView)
{
    EXPECT_EQ(picker->windowTitle(), "📋 Chọn Trang Chỉ Định để Xuất");
    EXPECT_EQ(PageSelectionProbe::total_pages(*picker), 15);
    ASSERT_EQ(PageSelectionProbe::page_widgets(*picker).size(), 15u);
    EXPECT_EQ(child<QLabel>(*picker, "lbl_header")->text(), "📋 CHỌN TRANG CHỈ ĐỊNH — Tổng cộng 15 trang đơn (1 bên)");
    EXPECT_EQ(child<QLabel>(*picker, "lbl_count")->text(), "Đã chọn: 1 / 15 trang");
    EXPECT_EQ(selected(), (std::set<int>{0}));
    EXPECT_EQ(number(0), "Trang đơn 1");
    EXPECT_EQ(top_bar(0), "📍 Đặt đây là Trang 1");
    // 255 px tall with a one-line label; one line more holds a numbered, saved card's label.
    const int label_line = PageSelectionProbe::page_widgets(*picker)[6].number->fontMetrics().lineSpacing();
    EXPECT_EQ(PageSelectionProbe::page_widgets(*picker)[6].frame->size(), QSize(195, 255 + label_line));
    int row = -1, column = -1, span = 0;
    const QGridLayout *grid = PageSelectionProbe::page_widgets(*picker)[6].frame->parentWidget()->findChild<QGridLayout *>();
    ASSERT_TRUE(grid);
    grid->getItemPosition(grid->indexOf(PageSelectionProbe::page_widgets(*picker)[6].frame), &row, &column, &span, &span);
    EXPECT_EQ(row, 1);
    EXPECT_EQ(column, 1);

    child<QComboBox>(*picker, "cmb_view")->setCurrentIndex(child<QComboBox>(*picker, "cmb_view")->findData(booklet::option_text(PICK_SPREADS)));
    EXPECT_EQ(PageSelectionProbe::total_pages(*picker), 8);
    EXPECT_EQ(child<QLabel>(*picker, "lbl_header")->text(), "📋 CHỌN TRANG CHỈ ĐỊNH — Tổng cộng 8 trang đôi ghép");
    EXPECT_EQ(number(1), "Trang đôi 2");
    EXPECT_EQ(testutil::pdf_labels(PageSelectionProbe::processed_pdf_path(*picker).toStdString())[1], (std::vector<int>{2, 3}));
}

TEST_F(Picker, MouseAndKeySelection)
{
    click(2);
    click(7, Qt::ShiftModifier);
    EXPECT_EQ(selected(), (std::set<int>{2, 3, 4, 5, 6, 7}));
    click(4, Qt::ShiftModifier);
    EXPECT_EQ(selected(), (std::set<int>{2, 3, 4}));
    click(12, Qt::ShiftModifier | Qt::ControlModifier);
    EXPECT_EQ(selected().size(), 11u);
    EXPECT_EQ(child<QLabel>(*picker, "lbl_count")->text(), "Đã chọn: 11 / 15 trang");
    EXPECT_TRUE(PageSelectionProbe::page_widgets(*picker)[12].frame->styleSheet().contains("#1D4ED8"));   // the current card
    EXPECT_TRUE(PageSelectionProbe::page_widgets(*picker)[5].frame->styleSheet().contains("#3B82F6"));
    EXPECT_TRUE(PageSelectionProbe::page_widgets(*picker)[0].frame->styleSheet().contains("dashed"));
    click(9, Qt::ControlModifier);
    EXPECT_FALSE(selected().count(9));

    child<QPushButton>(*picker, "btn_select_all")->click();
    EXPECT_EQ(selected().size(), 15u);
    child<QPushButton>(*picker, "btn_select_none")->click();
    EXPECT_TRUE(selected().empty());

    click(2);
    key(Qt::Key_Up);
    EXPECT_EQ(selected(), (std::set<int>{0}));
    key(Qt::Key_Right, Qt::ShiftModifier);
    key(Qt::Key_Right, Qt::ShiftModifier);
    EXPECT_EQ(selected(), (std::set<int>{0, 1, 2}));
    key(Qt::Key_Down);
    key(Qt::Key_Down);
    key(Qt::Key_Down);
    EXPECT_EQ(selected(), (std::set<int>{14}));   // the last row ends at the last card
    // Arrows in the path field move its cursor, not the cards.
    key(Qt::Key_Left, Qt::NoModifier, child<QLineEdit>(*picker, "txt_output"));
    EXPECT_EQ(selected(), (std::set<int>{14}));
}

TEST_F(Picker, NumberingLabelsTheCards)
{
    PageSelectionProbe::page_widgets(*picker)[3].top_bar->click();
    EXPECT_EQ(top_bar(3), "🚩 TRANG 1");
    EXPECT_EQ(number(4), "Trang đơn 5  •  [TRANG 2]");
    PageSelectionProbe::numbering(*picker).start_at(3, 5);
    PageSelectionProbe::update_visuals(*picker);
    EXPECT_EQ(top_bar(3), "🚩 TRANG 5");
    EXPECT_EQ(top_bar(4), "Trang 6");
    EXPECT_EQ(top_bar(2), "Bìa 3");
    EXPECT_EQ(number(2), "Trang đơn 3  •  [Bìa 3]");
    PageSelectionProbe::page_widgets(*picker)[3].top_bar->click();
    EXPECT_EQ(top_bar(3), "📍 Đặt đây là Trang 1");
    EXPECT_EQ(number(4), "Trang đơn 5");
    PageSelectionProbe::page_widgets(*picker)[6].top_bar->click();
    child<QPushButton>(*picker, "btn_reset_numbering")->click();
    EXPECT_FALSE(PageSelectionProbe::numbering(*picker).start_page_index);
    EXPECT_EQ(PageSelectionProbe::selection(*picker).selected_pages, (std::set<int>{0}));   // numbering never selects
}

// A saved mark belongs to the booklet pages saved, in either view: a spread is
// marked once both of its pages were saved, as often as the less saved one.
TEST_F(Picker, SavedMarksFollowThePagesAcrossViews)
{
    const auto show_view = [&](booklet::OutputMode view) {
        QComboBox *combo = child<QComboBox>(*picker, "cmb_view");
        combo->setCurrentIndex(combo->findData(booklet::option_text(view)));
    };
    const auto overlaid = [&](int card) {
        const auto &w = PageSelectionProbe::page_widgets(*picker)[static_cast<size_t>(card)];
        return !(w.thumbnail->pixmap().toImage() == w.plain_thumbnail.toImage());
    };
    const Labels singles = testutil::pdf_labels(PageSelectionProbe::processed_pdf_path(*picker).toStdString());

    click(1);   // "Trang đơn 2", 3 and 6: booklet pages 2, 3 and 6
    click(2, Qt::ControlModifier);
    click(5, Qt::ControlModifier);
    export_as("le.pdf");
    show_view(PICK_SPREADS);
    // The spread cards show the pages the marks are counted by.
    const Labels spreads = testutil::pdf_labels(PageSelectionProbe::processed_pdf_path(*picker).toStdString());
    ASSERT_EQ(spreads.size(), 8u);
    const std::vector<std::vector<int>> pages_of_spreads = card_pages(8, PICK_SPREADS, true);
    for (std::size_t j = 0; j < spreads.size(); ++j) {
        std::vector<int> shown;
        for (const int page : pages_of_spreads[j])
            shown.insert(shown.end(), singles[static_cast<size_t>(page)].begin(), singles[static_cast<size_t>(page)].end());
        EXPECT_EQ(shown, spreads[j]) << "spread card " << j;
    }

    struct Mark {
        int card;
        QString number;
    };
    const auto expect_marks = [&](const std::vector<Mark> &marks) {
        for (const Mark &m : marks) {
            EXPECT_EQ(number(m.card), m.number) << "card " << m.card;
            EXPECT_EQ(overlaid(m.card), m.number.contains("Lưu")) << "card " << m.card;
        }
    };
    expect_marks({{1, "Trang đôi 2 • [Lưu 1 lần]"},   // pages 2-3, both saved
                  {2, "Trang đôi 3"},                  // pages 4-5
                  {3, "Trang đôi 4"},                  // pages 6-7: page 7 never saved
                  {5, "Trang đôi 6"}});                // pages 10-11

    click(3);   // pages 6-7
    export_as("doi.pdf");
    expect_marks({{3, "Trang đôi 4 • [Lưu 1 lần]"}, {1, "Trang đôi 2 • [Lưu 1 lần]"}});
    show_view(PICK_SINGLE);
    expect_marks({{1, "Trang đơn 2 • [Lưu 1 lần]"},
                  {2, "Trang đơn 3 • [Lưu 1 lần]"},
                  {5, "Trang đơn 6 • [Lưu 2 lần]"},
                  {6, "Trang đơn 7 • [Lưu 1 lần]"},
                  {9, "Trang đơn 10"}});
}

TEST_F(Picker, ExportJoinsFacingHalvesAndCountsSaves)
{
    child<QPushButton>(*picker, "btn_select_none")->click();
    child<QPushButton>(*picker, "btn_export")->click();
    ASSERT_EQ(prompts.messages.size(), 1);
    EXPECT_EQ(prompts.messages[0].text, "Vui lòng chọn ít nhất 1 trang để xuất.");
    EXPECT_TRUE(prompts.file_requests.isEmpty());

    click(1);
    click(2, Qt::ControlModifier);
    click(5, Qt::ControlModifier);
    const QString first = export_as("chon.pdf");
    EXPECT_EQ(first, dir.filePath("chon_001.pdf"));
    EXPECT_EQ(prompts.file_requests.back().caption, "Lưu file PDF trang chỉ định");
    EXPECT_EQ(testutil::pdf_labels(first.toStdString()), (Labels{{2, 3}, {6}}));
    EXPECT_TRUE(selected().empty());
    EXPECT_EQ(number(1), "Trang đơn 2 • [Lưu 1 lần]");
    EXPECT_EQ(number(3), "Trang đơn 4");
    EXPECT_FALSE(PageSelectionProbe::page_widgets(*picker)[1].thumbnail->pixmap().toImage() ==
                 PageSelectionProbe::page_widgets(*picker)[1].plain_thumbnail.toImage());   // the saved overlay
    EXPECT_EQ(toast_text(picker.get()), "✅\n🎉 Đã xuất 3 trang chỉ định thành công!\nchon_001.pdf");

    // Enter exports too; a second save of card 1 counts 2. Cards 0 and 1 never face.
    click(0);
    click(1, Qt::ControlModifier);
    prompts.files.push_back({dir.filePath("chon.pdf")});
    key(Qt::Key_Return);
    EXPECT_EQ(testutil::pdf_labels(dir.filePath("chon_002.pdf").toStdString()), (Labels{{1, 16}, {2}}));
    EXPECT_EQ(number(1), "Trang đơn 2 • [Lưu 2 lần]");

    // Without the cover the halves face as 0-1, 2-3, ...
    child<QCheckBox>(*booklet, "chk_keep_first")->setChecked(false);
    open_picker();
    click(0);
    click(1, Qt::ControlModifier);
    click(3, Qt::ControlModifier);
    EXPECT_EQ(testutil::pdf_labels(export_as("rieng.pdf").toStdString()), (Labels{{1, 2}, {4}}));

    // The spread view copies every card as it is.
    child<QComboBox>(*picker, "cmb_view")->setCurrentIndex(child<QComboBox>(*picker, "cmb_view")->findData(booklet::option_text(PICK_SPREADS)));
    child<QPushButton>(*picker, "btn_select_all")->click();
    EXPECT_EQ(testutil::pdf_labels(export_as("doi.pdf").toStdString()),
              testutil::pdf_labels(PageSelectionProbe::processed_pdf_path(*picker).toStdString()));
}

TEST_F(Picker, AFailingReloadIsToldInABoxAndExportsFail)
{
    QFile::remove(input);
    const size_t reports = GLOBAL_LOGGER.history.size();
    child<QComboBox>(*picker, "cmb_view")->setCurrentIndex(child<QComboBox>(*picker, "cmb_view")->findData(booklet::option_text(PICK_SPREADS)));
    EXPECT_EQ(GLOBAL_LOGGER.history.size(), reports);   // nothing for the exception hook
    ASSERT_EQ(prompts.messages.size(), 1);
    EXPECT_EQ(prompts.messages[0].title, "Lỗi");
    EXPECT_EQ(prompts.messages[0].text, "Không thể xử lý file:\nInput PDF does not exist.");
    PageSelectionProbe::zoom_page(*picker, 0);   // no document: nothing to show
    export_as("x.pdf");
    ASSERT_FALSE(prompts.messages.isEmpty());
    EXPECT_EQ(prompts.messages.back().title, "Lỗi xuất file");
    EXPECT_TRUE(prompts.messages.back().text.startsWith("Không thể xuất file PDF:\n"));
    EXPECT_FALSE(QFileInfo::exists(dir.filePath("x_001.pdf")));
}

// From its minimum to its size on a 1366 x 768 screen, the picker cuts no text:
// the cards' bars in every look (before, at and after the numbering start) too.
class PickerAtSize : public Picker, public ::testing::WithParamInterface<QSize> {};

TEST_P(PickerAtSize, NoGlyphIsCut)
{
    // Under the main window's sheet, as the program opens it.
    QWidget window;
    window.setStyleSheet(STYLE_SHEET());
    booklet->setParent(&window, booklet->windowFlags());
    const auto release = qScopeGuard([&] { booklet->setParent(nullptr, booklet->windowFlags()); });   // the test owns it
    picker->show();
    picker->resize(GetParam());
    EXPECT_EQ(clipped_text_after_layout(picker.get()), QString()) << "no numbering";
    PageSelectionProbe::page_widgets(*picker)[2].top_bar->click();
    EXPECT_EQ(clipped_text_after_layout(picker.get()), QString()) << "numbered from the third card";
    EXPECT_EQ(picker->size(), GetParam());
}

INSTANTIATE_TEST_SUITE_P(Sizes, PickerAtSize, ::testing::Values(QSize(900, 520), QSize(1284, 706)));

namespace {

QAccessibleInterface *face_of(QWidget *widget) { return QAccessible::queryAccessibleInterface(widget); }

bool labelled_by(QWidget *widget, const QWidget *label)
{
    for (const auto &[other, relation] : face_of(widget)->relations(QAccessible::Label))
        if (other->object() == label)
            return true;
    return false;
}

}  // namespace

// What a screen reader hears on the cards: each card's page, whether it is
// selected and how often it was saved; each button with the page it acts on;
// the cards' area by its name, the view list by its label.
TEST_F(Picker, ScreenReaderHearsEachCardsPageAndState)
{
    picker->show();
    pump(20);
    const auto &cards = PageSelectionProbe::page_widgets(*picker);
    const struct {
        const char *what;
        QWidget *widget;
        QString name;
        QAccessible::Role role;
        bool checked = false;
    } cases[] = {
        {"card 1, selected at the start", cards[0].frame, "Trang đơn 1", QAccessible::CheckBox, true},
        {"card 3", cards[2].frame, "Trang đơn 3", QAccessible::CheckBox, false},
        {"card 3's numbering button", cards[2].top_bar, "📍 Đặt đây là Trang 1: Trang đơn 3", QAccessible::Button},
        {"card 3's magnifier", cards[2].zoom, "🔍 Phóng to Trang đơn 3", QAccessible::Button},
        {"the cards' area", child<QWidget>(*picker, "scroll_area"), "Danh sách trang để chọn", QAccessible::Client},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        QAccessibleInterface *face = face_of(c.widget);
        EXPECT_EQ(face->text(QAccessible::Name), c.name);
        EXPECT_EQ(face->role(), c.role);
        if (c.role == QAccessible::CheckBox) {
            EXPECT_TRUE(face->state().checkable);
            EXPECT_EQ(face->state().checked, c.checked);
        }
    }
    // The cards' own holder is named too (no unnamed filler).
    QWidget *holder = cards[0].frame->parentWidget();
    EXPECT_EQ(face_of(holder)->text(QAccessible::Name), "Các trang của file");

    // The card's own action selects it, as a Ctrl-click does; the tick is heard.
    face_of(cards[2].frame)->actionInterface()->doAction(QAccessibleActionInterface::toggleAction());
    ASSERT_TRUE(wait_until([&] { return selected().count(2) > 0; }));
    EXPECT_TRUE(face_of(cards[2].frame)->state().checked);
    EXPECT_TRUE(face_of(cards[0].frame)->state().checked);

    // Saved cards say so.
    export_as("ba_trang.pdf");
    EXPECT_EQ(face_of(cards[2].frame)->text(QAccessible::Name), "Trang đơn 3 • [Lưu 1 lần]");
    EXPECT_FALSE(face_of(cards[2].frame)->state().checked);

    // The view list is read with its label, not only by its value.
    auto *view = child<QComboBox>(*picker, "cmb_view");
    QLabel *caption = nullptr;
    for (QLabel *label : picker->findChildren<QLabel *>())
        if (label->text() == "Dạng hiển thị:")
            caption = label;
    ASSERT_NE(caption, nullptr);
    EXPECT_TRUE(labelled_by(view, caption));
}

// With a screen reader on while the cards are made (its bridge asks for each
// widget's interface at its first events, before the widget is a card), the
// cards still read as cards.
TEST_F(Picker, CardsMadeWhileAScreenReaderAsksReadAsCards)
{
    struct AsksAtOnce : QObject {
        bool eventFilter(QObject *watched, QEvent *) override
        {
            if (watched->isWidgetType())
                QAccessible::queryAccessibleInterface(watched);
            return false;
        }
    } reader;
    qApp->installEventFilter(&reader);
    open_picker();
    picker->show();
    pump(20);
    qApp->removeEventFilter(&reader);
    QAccessibleInterface *face = face_of(PageSelectionProbe::page_widgets(*picker)[2].frame);
    EXPECT_EQ(face->role(), QAccessible::CheckBox);
    EXPECT_EQ(face->text(QAccessible::Name), "Trang đơn 3");
}
