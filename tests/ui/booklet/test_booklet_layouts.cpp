// The page manager, the page picker and the booklet dialog as they open on a
// 1366 x 768 laptop and maximised there, under the main window's sheet: tool
// rows on their lines, labels that keep their page numbers and save counts,
// and toasts that never lie over each other.
#include "support_gui/booklet_dialog_fixture.h"
#include "support_gui/layout_checks.h"
#include "support_gui/page_manager_fixture.h"
#include "support_gui/text_clipping.h"
#include "ui/booklet/booklet_preview_dialog.h"
#include "ui/booklet/page_selection_dialog.h"
#include "ui/booklet/smooth_drag_list_widget.h"
#include "ui/services/theme.h"
#include "widgets/flow_layout.h"
#include "widgets/toast_notification.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QListWidgetItem>
#include <QPushButton>
#include <QScopeGuard>

#include <algorithm>
#include <set>
#include <string>

using namespace guitest;

namespace {

// Opening size (0.94 x 0.92 of the screen) and the size maximised under openbox.
const QSize kOpening(1284, 706);
const QSize kMaximised(1366, 740);

std::string size_name(const ::testing::TestParamInfo<QSize> &info)
{
    return info.param == kMaximised ? "maximised" : "opening";
}

// Whether the visible widgets under window showing these texts stand on one
// line: some height crosses them all.
bool on_one_line(QWidget &window, const QStringList &texts)
{
    int lowest_top = -1, highest_bottom = 1 << 20, found = 0;
    for (QWidget *w : window.findChildren<QWidget *>()) {
        QString text;
        if (auto *button = qobject_cast<QAbstractButton *>(w))
            text = button->text();
        else if (auto *label = qobject_cast<QLabel *>(w))
            text = label->text();
        if (!w->isVisibleTo(&window) || !texts.contains(text))
            continue;
        ++found;
        const QRect at(w->mapTo(&window, QPoint(0, 0)), w->size());
        lowest_top = std::max(lowest_top, at.top());
        highest_bottom = std::min(highest_bottom, at.bottom());
    }
    EXPECT_EQ(found, texts.size());
    return lowest_top < highest_bottom;
}

// The window under the main window's sheet, as the program opens it, at size.
class UnderMainSheet {
public:
    UnderMainSheet(QWidget *dialog, QSize size) : dialog_(dialog)
    {
        window_.setStyleSheet(STYLE_SHEET());
        dialog_->setParent(&window_, dialog_->windowFlags());
        dialog_->show();
        dialog_->resize(size);
        pump();
    }
    ~UnderMainSheet() { dialog_->setParent(nullptr, dialog_->windowFlags()); }   // the test owns it

private:
    QWidget window_;
    QWidget *dialog_;
};

// ---- page manager ----

const QStringList kToolbar1 = {"📂 Nạp File PDF", "➕ Chèn PDF", "🖼️ Chèn Ảnh", "❌ Xóa Trang Chọn",
                               "🗑️ Xóa Trang Trắng", "↩️ Hoàn Tác", "🧹 Xóa TẤT CẢ"};
const QStringList kToolbar2 = {"🔍 Phóng To", "✂️ Crop Trang", "📖 Gộp Trang Đôi", " ↔️ Sắp xếp:", "⬅️ Trái",
                               "➡️ Phải", "⏮️ Đầu", "⏭️ Cuối", " 🔄 Xoay & Lật:", "↶ Trái 90°", "🔄 180°",
                               "↷ Phải 90°", "↔️ Lật Ngang", "↕️ Lật Đứng"};

class PageManagerOnALaptop : public PageManagerTest, public ::testing::WithParamInterface<QSize> {};

TEST_P(PageManagerOnALaptop, ToolbarsKeepTheirLinesAndLabelsKeepPageAndSaves)
{
    std::vector<std::string> pages;
    for (int i = 1; i <= 20; ++i)
        pages.push_back("P" + std::to_string(i));
    // Portrait pages of a file named as scans are.
    std::unique_ptr<PdfPageManagerDialog> d = open({make_pdf("HoSo_DangVien_NguyenVanAn_ChiBo03_2024.pdf", pages)});
    UnderMainSheet shown(d.get(), GetParam());
    for (int i = 0; i < 2; ++i) {
        list(*d)->selectAll();
        prompts.files.push_back({dir.filePath("chon.pdf")});
        d->export_selected_pages();
    }
    // A page that stays portrait with every mark.
    select_rows(*d, {1});
    d->rotate_selected_pages(180);
    d->flip_selected_pages(true, true);
    list(*d)->clearSelection();
    ASSERT_EQ(list(*d)->count(), 20);
    ASSERT_TRUE(labels(*d)[1].contains("(180°) [Lật Cả 2]")) << labels(*d)[1].toStdString();
    ASSERT_TRUE(labels(*d)[3].endsWith("[Lưu 2 lần]")) << labels(*d)[3].toStdString();
    pump();

    EXPECT_TRUE(on_one_line(*d, QStringList(kToolbar1) << child<QLabel>(*d, "lbl_page_count")->text()))
        << "the first toolbar and the page count";
    EXPECT_TRUE(on_one_line(*d, kToolbar2)) << "the second toolbar";
    EXPECT_EQ(clipped_text_after_layout(d.get()), QString());

    // Every page shown whole in the list reads its place, its page and its saves.
    SmoothDragListWidget *grid = list(*d);
    QStringList runs = drawn_texts(d.get());
    runs.erase(std::remove_if(runs.begin(), runs.end(), [](const QString &run) { return !run.contains(u'[') && !run.startsWith("Trang "); }), runs.end());
    const QString drawn = runs.join(u'|') + u'|';
    int whole = 0;
    for (int row = 0; row < grid->count(); ++row) {
        if (!grid->viewport()->rect().contains(grid->visualItemRect(grid->item(row))))
            continue;
        ++whole;
        EXPECT_TRUE(drawn.contains(QStringLiteral("Trang %1|").arg(row + 1))) << row;
        EXPECT_TRUE(drawn.contains(QStringLiteral(" p.%1]").arg(row + 1))) << row << ": " << drawn.toStdString();
        EXPECT_TRUE(row != 1 || drawn.contains("[Lật Cả 2]")) << drawn.toStdString();
    }
    EXPECT_GE(whole, 4);
    EXPECT_GE(drawn.count(QStringLiteral("[Lưu 2 lần]")), whole) << drawn.toStdString();
}

INSTANTIATE_TEST_SUITE_P(Sizes, PageManagerOnALaptop, ::testing::Values(kOpening, kMaximised), size_name);

// Two notes in a row: the second lies below the first, never over it.
TEST_F(PageManagerTest, ToastsInARowDoNotLieOverEachOther)
{
    std::unique_ptr<PdfPageManagerDialog> d = open({make_pdf("a.pdf", {"A", "B"})});
    UnderMainSheet shown(d.get(), kOpening);
    d->undo_delete();   // nothing to undo: a toast
    list(*d)->selectAll();
    d->delete_selected_pages();
    d->undo_delete();   // a second toast
    const QList<ToastNotification *> notes = d->findChildren<ToastNotification *>(QString(), Qt::FindDirectChildrenOnly);
    ASSERT_EQ(notes.size(), 2);
    EXPECT_FALSE(notes[0]->geometry().intersects(notes[1]->geometry()))
        << notes[0]->y() << " " << notes[1]->y();
    EXPECT_TRUE(d->rect().contains(notes[1]->geometry()));
}

// ---- page picker ----

class PickerOnALaptop : public BookletDialogTest, public ::testing::WithParamInterface<QSize> {};

TEST_P(PickerOnALaptop, CardLabelsShowWhole)
{
    make_input(6);   // 11 cards: the cover and 10 halves
    BookletPreviewDialog booklet(input);
    child<QCheckBox>(booklet, "chk_keep_first")->setChecked(false);   // 12 cards
    PageSelectionDialog picker(temp.filePath("_selection_temp_t.pdf"), dir.filePath("chon.pdf"),
                               PageSelectionProbe::picker_input(booklet), &booklet);
    ASSERT_EQ(PageSelectionProbe::total_pages(picker), 12);
    UnderMainSheet shown(&picker, GetParam());
    // Numbered from the third card, everything saved once.
    PageSelectionProbe::page_widgets(picker)[2].top_bar->click();
    child<QPushButton>(picker, "btn_select_all")->click();
    prompts.files.push_back({dir.filePath("chon.pdf")});
    child<QPushButton>(picker, "btn_export")->click();
    pump();

    for (const auto &card : PageSelectionProbe::page_widgets(picker)) {
        const QLabel *number = card.number;
        ASSERT_TRUE(number->text().endsWith("[Lưu 1 lần]")) << number->text().toStdString();
        // Each of its lines fits the label's width, and all its lines its height.
        const QFontMetrics metrics(number->font());
        const QStringList words = number->text().split(u' ', Qt::SkipEmptyParts);
        for (const QString &word : words)
            EXPECT_LE(metrics.horizontalAdvance(word), number->contentsRect().width()) << word.toStdString();
        if (!number->wordWrap()) {
            EXPECT_LE(metrics.horizontalAdvance(number->text()), number->contentsRect().width())
                << number->text().toStdString();
        }
        EXPECT_GE(number->height(), number->heightForWidth(number->width())) << number->text().toStdString();
    }
    EXPECT_EQ(elided_labels(&picker), QStringList());
    EXPECT_EQ(clipped_text_after_layout(&picker), QString());
}

INSTANTIATE_TEST_SUITE_P(Sizes, PickerOnALaptop, ::testing::Values(kOpening, kMaximised), size_name);

// Options it cannot process are told in a box; nothing escapes to the event loop.
TEST_F(BookletDialogTest, PickerToldOptionsThatDoNotFitSaysSo)
{
    make_input(3);
    BookletPreviewDialog booklet(input);
    PickerInput unfit{input, {}, true};   // 5 content pages: not a multiple of four
    std::unique_ptr<PageSelectionDialog> picker;
    EXPECT_NO_THROW(picker = std::make_unique<PageSelectionDialog>(temp.filePath("_selection_temp_t.pdf"),
                                                                    dir.filePath("chon.pdf"), unfit, &booklet));
    ASSERT_EQ(prompts.messages.size(), 1);
    EXPECT_EQ(prompts.messages[0].title, "Lỗi");
    EXPECT_EQ(prompts.messages[0].text,
              "Không thể xử lý file:\nBooklet content page count must be a multiple of four.");
    EXPECT_EQ(picker->exec(), QDialog::Rejected);   // it does not open
    EXPECT_FALSE(picker->isVisible());
}

// ---- booklet dialog ----

class BookletDialogOnALaptop : public BookletDialogTest, public ::testing::WithParamInterface<QSize> {};

TEST_P(BookletDialogOnALaptop, OptionsKeepOneLineAndTheTurnMovesNothing)
{
    BookletPreviewDialog dlg(input);
    UnderMainSheet shown(&dlg, GetParam());
    // The pieces of the row the options stand in (each with its caption) share one line.
    int lowest_top = -1, highest_bottom = 1 << 20;
    for (const char *name : {"chk_keep_first", "cmb_split_mode", "cmb_half_order", "cmb_output_mode", "chk_auto_rotate"}) {
        QWidget *piece = child<QWidget>(dlg, name);
        while (piece->parentWidget() && !dynamic_cast<FlowLayout *>(piece->parentWidget()->layout()))
            piece = piece->parentWidget();
        ASSERT_NE(piece->parentWidget(), nullptr) << name;
        lowest_top = std::max(lowest_top, piece->y());
        highest_bottom = std::min(highest_bottom, piece->geometry().bottom());
    }
    EXPECT_LT(lowest_top, highest_bottom) << "the options on one line";

    QLabel *turn = child<QLabel>(dlg, "lbl_rotation");
    QCheckBox *open = child<QCheckBox>(dlg, "chk_auto_open");
    const int x = open->mapTo(&dlg, QPoint(0, 0)).x();
    for (const char *button : {"btn_rotate_right", "btn_rotate_right", "btn_rotate_right", "btn_rotate_right"}) {
        child<QPushButton>(dlg, button)->click();
        pump();
        EXPECT_EQ(open->mapTo(&dlg, QPoint(0, 0)).x(), x) << turn->text().toStdString();
        EXPECT_LE(turn->fontMetrics().horizontalAdvance(turn->text()), turn->contentsRect().width())
            << turn->text().toStdString();
    }
    EXPECT_EQ(clipped_text_after_layout(&dlg), QString());
    EXPECT_EQ(dlg.size(), GetParam());
}

INSTANTIATE_TEST_SUITE_P(Sizes, BookletDialogOnALaptop, ::testing::Values(kOpening, kMaximised), size_name);

}  // namespace
