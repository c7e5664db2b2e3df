/*
 * Tests the page manager's blank-page sweep: detection over a seven-page PDF, the review dialog's
 * ticking, deletion as one undoable step, cancelling at the progress box or the review, and the
 * empty-list and nothing-found cases. The review is answered by a callback given to when_modal
 * before the call that opens it. Cards are clicked by sending mouse events straight to the grid's
 * viewport, so no event loop is needed for them.
 */
#include "support/pdf_builder.h"
#include "support_gui/page_manager_fixture.h"
#include "ui/booklet/blank_pages_preview_dialog.h"
#include "ui/booklet/page_manager_blank.h"
#include "ui/booklet/smooth_drag_list_widget.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QListWidget>
#include <QMouseEvent>
#include <QProgressDialog>
#include <QPushButton>
#include <QTimer>

using namespace guitest;

namespace {

class BlankPages : public PageManagerTest {
protected:
    // Pages: blank, "text", blank, a dark box, blank, blank, blank.
    QString scan()
    {
        PdfBuilder pdf;
        // Empty content leaves a page blank; "0 g ... re f" fills a black rectangle. So pages 1,
        // 3, 5, 6 and 7 (rows 0, 2, 4, 5, 6) are the blank ones.
        const std::vector<std::string> contents = {"", pdf_text_content("text", 20, 100, 24), "",
                                                   "0 g 20 20 150 200 re f", "", "", ""};
        for (const std::string &c : contents)
            pdf.add_page(200, 300, c, pdf_helvetica_resources());
        const QString path = dir.filePath("scan.pdf");
        testutil::write_file(path, pdf.build());
        return path;
    }

    static void click_card(QListWidget *grid, int row, bool on_tick_box)
    {
        const QRect r = grid->visualItemRect(grid->item(row));
        // The tick box is taken to lie 12 px in from the card's bottom-left corner; any other
        // click lands on the card's centre.
        const QPoint at = on_tick_box ? r.bottomLeft() + QPoint(12, -12) : r.center();
        for (QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
            // The press carries the left button as held and the release carries none, as a real
            // click does.
            QMouseEvent ev(type, at, grid->viewport()->mapToGlobal(at), Qt::LeftButton,
                           type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton, Qt::NoModifier);
            QApplication::sendEvent(grid->viewport(), &ev);
        }
    }
};

}  // namespace

TEST_F(BlankPages, ConfirmedPagesGoInOneUndoableStep)
{
    auto d = open({scan()});
    std::vector<int> reviewed_rows;
    QString header;
    when_modal<BlankPagesPreviewDialog>([&](BlankPagesPreviewDialog *review) {
        for (const BlankPageInfo &info : review->blank_items_info())
            reviewed_rows.push_back(info.row);
        header = review->findChildren<QLabel *>().first()->text();
        QListWidget *grid = child<QListWidget>(*review, "grid_list");
        QPushButton *confirm = child<QPushButton>(*review, "btn_confirm_delete");
        // Unticking grid items 1 and 3 (rows 2 and 5, pages 3 and 6) leaves rows 0, 4 and 6
        // ticked, so pages 2, 3, 4 and 6 remain after the delete.
        grid->item(1)->setCheckState(Qt::Unchecked);
        grid->item(3)->setCheckState(Qt::Unchecked);
        EXPECT_EQ(child<QLabel>(*review, "lbl_selected_info")->text(), "Đã chọn: 3 / 5 trang trắng");
        EXPECT_EQ(confirm->text(), "🗑️ XÓA 3 TRANG TRẮNG ĐÃ CHỌN");
        EXPECT_EQ(grid->item(0)->text(), "Trang 1\n[scan.pdf]\n(Trang trắng)");
        confirm->click();
    });
    d->delete_blank_pages();
    EXPECT_EQ(reviewed_rows, std::vector<int>({0, 2, 4, 5, 6}));
    EXPECT_EQ(header, "🔍 PHÁT HIỆN 5 TRANG TRẮNG TRONG TÀI LIỆU");
    EXPECT_EQ(items(*d), QStringList({"scan.pdf:2", "scan.pdf:3", "scan.pdf:4", "scan.pdf:6"}));
    EXPECT_EQ(toasts(*d).last(), "🗑️ Đã xóa 3 trang trắng thành công! (Nhấn Ctrl+Z để hoàn tác nếu cần)");
    // The three deletions form a single undo step, so one undo brings back all seven pages in
    // their order.
    ASSERT_EQ(PageManagerProbe::undo_steps(*d), 1u);
    d->undo_delete();
    EXPECT_EQ(items(*d).size(), 7);
    EXPECT_EQ(items(*d)[0], "scan.pdf:1");
    EXPECT_EQ(items(*d)[6], "scan.pdf:7");
}

TEST_F(BlankPages, CancelDeletesNothing)
{
    auto d = open({scan()});
    bool reviewed = false;
    // Pressed at the first page's pause for events.
    QTimer::singleShot(0, d.get(), [&] {
        auto *progress = d->findChild<QProgressDialog *>();
        ASSERT_NE(progress, nullptr);
        EXPECT_EQ(progress->windowTitle(), "🔍 Đang phát hiện trang trắng");
        EXPECT_EQ(progress->labelText(), "Đang kiểm tra trang 1 / 7...");
        progress->cancel();
    });
    // reviewed stays false only if cancelling the progress ends the sweep before the review opens.
    when_modal<BlankPagesPreviewDialog>([&](BlankPagesPreviewDialog *review) {
        reviewed = true;
        review->reject();
    });
    d->delete_blank_pages();
    EXPECT_FALSE(reviewed);
    EXPECT_EQ(items(*d).size(), 7);

    // Closing the review deletes nothing either.
    auto again = open({scan()});
    when_modal<BlankPagesPreviewDialog>([](BlankPagesPreviewDialog *review) { review->reject(); });
    again->delete_blank_pages();
    EXPECT_EQ(items(*again).size(), 7);
    // Rejecting the review leaves no undo step behind.
    EXPECT_TRUE(PageManagerProbe::undo_steps(*again) == 0);
}

TEST_F(BlankPages, NothingFoundOrNothingThere)
{
    // Both pages carry text, so the sweep finds nothing and shows a toast instead of the review.
    auto d = open({make_pdf("t.pdf", {"words", "more"})});
    d->delete_blank_pages();
    EXPECT_EQ(toasts(*d).last(), "🎉 Không tìm thấy trang trắng nào trong tài liệu!");
    auto empty = open({});
    empty->delete_blank_pages();
    // With no pages at all, a prompt is shown and no sweep runs.
    EXPECT_EQ(prompts.texts(), QStringList({"Danh sách đang trống, chưa có trang nào để kiểm tra."}));

    // A white image item is judged by its picture; a turn plays no part.
    auto image = open({make_image("white.png", 60, 80, Qt::white)});
    PageItemData r = record(*image, 0);
    EXPECT_TRUE(BlankPageSweep::is_page_blank(r));
    // The rotation is changed on a copy of the record; the item itself is left as it was.
    r.rotation = 90;
    EXPECT_TRUE(BlankPageSweep::is_page_blank(r));
}

TEST_F(BlankPages, ReviewCardsToggleOnceAClick)
{
    std::vector<BlankPageInfo> found(2);
    for (int i = 0; i < 2; ++i) {
        // The rows are 0 and 3. The first has an empty source name, which the card shows as
        // "[PDF]".
        found[static_cast<size_t>(i)].row = 3 * i;
        found[static_cast<size_t>(i)].data.source_name = i ? QStringLiteral("x.pdf") : QString();
    }
    BlankPagesPreviewDialog review(found);
    review.show();
    pump(20);
    QListWidget *grid = child<QListWidget>(review, "grid_list");
    QPushButton *confirm = child<QPushButton>(review, "btn_confirm_delete");
    EXPECT_EQ(grid->item(0)->text(), "Trang 1\n[PDF]\n(Trang trắng)");
    // Both cards start ticked. A click on the card body unticks the first (count 1), and a click
    // on its tick box ticks it again (count 2): each click toggles once.
    click_card(grid, 0, false);
    EXPECT_EQ(review.ticked_count(), 1);
    click_card(grid, 0, true);
    EXPECT_EQ(review.ticked_count(), 2);
    click_card(grid, 1, true);
    EXPECT_EQ(review.ticked_count(), 1);
    // The unselect-all button is found by its text.
    for (QPushButton *b : review.findChildren<QPushButton *>())
        if (b->text() == "❌ Bỏ Chọn Tất Cả")
            b->click();
    EXPECT_EQ(child<QLabel>(review, "lbl_selected_info")->text(), "Đã chọn: 0 / 2 trang trắng");
    // With nothing ticked, the confirm button is disabled.
    EXPECT_FALSE(confirm->isEnabled());
    grid->item(1)->setCheckState(Qt::Checked);
    confirm->click();
    ASSERT_EQ(review.confirmed_items().size(), 1u);
    // A confirmed item keeps the row it was given, here 3.
    EXPECT_EQ(review.confirmed_items()[0].row, 3);
    EXPECT_EQ(review.result(), QDialog::Accepted);
}
