/*
 * Drives the page manager dialog through its fixture. open() builds the dialog from a list of
 * paths, items() lists each row as file:page (a picture by its name alone) and labels() gives each
 * row's caption. prompts supplies the scripted answers (files to pick, standard buttons) and
 * records every file request and message box. Each test calls the dialog's public actions or
 * clicks its buttons by their text, then compares rows, selection, page records, toasts and
 * prompts. The tests cover loading and its failures, moves, deletes with undo, inserts, turns and
 * mirrors, spreads, crops, zoom, closing with unsaved edits, and tool-button clipping at two
 * sizes.
 */
#include "support/damaged_fixtures.h"
#include "support/helpers.h"
#include "support_gui/page_manager_fixture.h"
#include "support_gui/text_clipping.h"
#include "ui/services/theme.h"
#include "ui/booklet/page_manager_transforms.h"
#include "ui/booklet/smooth_drag_list_widget.h"
#include "widgets/image_crop_dialog.h"
#include "widgets/image_zoom_dialog.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QApplication>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QScopeGuard>

#include <sys/stat.h>

using namespace guitest;

namespace {

// Returns the first push button anywhere under w whose text equals text exactly; when none matches
// it records a non-fatal failure naming the text and returns nullptr.
QPushButton *button(QWidget &w, const QString &text)
{
    for (QPushButton *b : w.findChildren<QPushButton *>())
        if (b->text() == text)
            return b;
    ADD_FAILURE() << "no button " << text.toStdString();
    return nullptr;
}

class PageManager : public PageManagerTest {
protected:
    // Pages A..E of one file.
    std::unique_ptr<PdfPageManagerDialog> five()
    {
        return open({make_pdf("e.pdf", {"A", "B", "C", "D", "E"})});
    }
    // Turns each row into the letter of its page number, page 1 as A, so "e.pdf:3" reads C; the
    // result only means something for rows that all come from one lettered file.
    static QString letters(const PdfPageManagerDialog &d)
    {
        QString out;
        for (const QString &item : items(d))
            out += QChar('A' + item.section(':', 1).toInt() - 1);
        return out;
    }
};

}  // namespace

TEST_F(PageManager, OpeningLoadsEveryExistingPathInOrder)
{
    const QString a = make_pdf("a.pdf", {"1", "2", "3"});
    const QString b = make_image("b.png", 40, 30);
    auto d = open({a, dir.filePath("gone.pdf"), b});
    // The missing gone.pdf is skipped without any message, and the other paths keep the order
    // given: a PDF adds one row per page and a picture a single row with no page number.
    EXPECT_EQ(items(*d), QStringList({"a.pdf:1", "a.pdf:2", "a.pdf:3", "b.png"}));
    EXPECT_EQ(labels(*d).first(), "Trang 1\n[a.pdf p.1]");
    EXPECT_EQ(labels(*d).last(), "Trang 4\n[b.png [Tệp Ảnh]]");
    EXPECT_EQ(child<QLabel>(*d, "lbl_page_count")->text(), "Tổng cộng: 4 trang");
    EXPECT_TRUE(prompts.messages.isEmpty());
    EXPECT_EQ(d->windowTitle(), "📄 QUẢN LÝ & CHỈNH SỬA TRANG PDF — Thêm, Xóa, Sắp Xếp & Xoay Trang");
    // Enter goes to exporting the selection: that button is the default, and export-all does not
    // take the default role when it gets focus.
    EXPECT_TRUE(child<QPushButton>(*d, "btn_export_selected")->isDefault());
    EXPECT_FALSE(child<QPushButton>(*d, "btn_export_all")->autoDefault());
}

TEST_F(PageManager, LoadFailuresSayWhatHappened)
{
    auto d = open({make_pdf("a.pdf", {"1", "2"})});
    // Adding a missing file reports its path and leaves the two listed pages untouched.
    d->load_pdf_file(dir.filePath("gone.pdf"));
    ASSERT_EQ(prompts.messages.size(), 1);
    EXPECT_EQ(prompts.messages[0].text, "Không tìm thấy file:\n" + dir.filePath("gone.pdf"));
    EXPECT_EQ(items(*d).size(), 2);

    const QString broken = dir.filePath("broken.pdf");
    testutil::write_file(broken, std::string("not a pdf at all"));
    d->load_pdf_file(broken);
    ASSERT_EQ(prompts.messages.size(), 2);
    EXPECT_EQ(prompts.messages[1].title, "Lỗi nạp file PDF");
    EXPECT_TRUE(prompts.messages[1].text.startsWith("Không thể đọc file PDF:\n")) << prompts.messages[1].text.toStdString();
    EXPECT_TRUE(items(*d).isEmpty());   // emptied first: the load was replacing

    const QString bad_image = dir.filePath("bad.png");
    testutil::write_file(bad_image, std::string("no picture"));
    d->load_image_file(bad_image);
    ASSERT_EQ(prompts.messages.size(), 3);
    EXPECT_EQ(prompts.messages[2].title, "Lỗi nạp tệp ảnh");

    // A FIFO named as a picture is never opened (it would wait for a writer).
    const QString pipe = dir.filePath("pipe.png");
    ASSERT_EQ(::mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
    d->load_image_file(pipe);
    ASSERT_EQ(prompts.messages.size(), 4);
    EXPECT_EQ(prompts.messages[3].title, "Lỗi nạp tệp ảnh");
    EXPECT_TRUE(prompts.messages[3].text.contains(pipe)) << prompts.messages[3].text.toStdString();
    // None of the failed pictures added a row, so the list that the broken PDF emptied stays
    // empty.
    EXPECT_TRUE(items(*d).isEmpty());
}

// A page MuPDF cannot load or draw whole is never listed as a white page: the
// load stops there naming it, the pages before it stay; a picture missing its
// pixels is refused the same way.
TEST_F(PageManager, DamagedPagesAndPicturesAreNamedNotShownWhite)
{
    const struct {
        const char *name;
        std::string pdf;
        const char *fault;
    } cases[] = {{"deep.pdf", damaged::deep_page_pdf(3, 2), "exception stack overflow!"},
                 {"lost.pdf", damaged::picture_lost_pdf(), "object out of range (8 0 R); xref size 8"}};
    auto d = open({});
    for (const auto &c : cases) {
        const QString path = dir.filePath(c.name);
        testutil::write_file(path, c.pdf);
        // Messages are cleared for each case so that each load is checked for exactly one box.
        prompts.messages.clear();
        d->load_pdf_file(path);
        // Only page 1 is listed because the load stops at the damaged page 2; the message names
        // that page, the file's path and MuPDF's own fault text.
        EXPECT_EQ(items(*d), QStringList{QString(c.name) + ":1"});
        ASSERT_EQ(prompts.messages.size(), 1);
        EXPECT_EQ(prompts.messages[0].title, "Lỗi nạp file PDF");
        EXPECT_EQ(prompts.messages[0].text, "Không thể đọc file PDF:\nKhông vẽ được trang 2 '" + path +
                                                "': trang bị hỏng: " + c.fault);
    }

    const QString png = dir.filePath("anh.png");
    testutil::write_file(png, damaged::cut_png(33));
    prompts.messages.clear();
    d->load_image_file(png);
    // Unlike a failed PDF load, the failed picture leaves the existing lost.pdf row in place and
    // adds nothing.
    EXPECT_EQ(items(*d), QStringList{"lost.pdf:1"});
    ASSERT_EQ(prompts.messages.size(), 1);
    EXPECT_EQ(prompts.messages[0].title, "Lỗi nạp tệp ảnh");
    EXPECT_EQ(prompts.messages[0].text, "Không thể đọc tệp hình ảnh:\nKhông vẽ được trang 1 '" + png +
                                            "': ảnh bị hỏng hoặc thiếu dữ liệu: missing pixel data in png image; possibly "
                                            "truncated");
}

TEST_F(PageManager, MovesKeepTheSelectedBlock)
{
    struct Case {
        std::vector<int> selected;
        void (PdfPageManagerDialog::*move)();
        const char *order;
    };
    // With B and D (rows 1 and 3) chosen, each move keeps their order relative to each other. A
    // block already at an edge, such as rows 0 and 2 moving left, leaves every page where it was,
    // and an empty selection changes nothing.
    const Case cases[] = {
        {{1, 3}, &PdfPageManagerDialog::move_selected_left, "BADCE"},
        {{1, 3}, &PdfPageManagerDialog::move_selected_right, "ACBED"},
        {{1, 3}, &PdfPageManagerDialog::move_selected_to_first, "BDACE"},
        {{1, 3}, &PdfPageManagerDialog::move_selected_to_last, "ACEBD"},
        {{0, 2}, &PdfPageManagerDialog::move_selected_left, "ABCDE"},
        {{2, 4}, &PdfPageManagerDialog::move_selected_right, "ABCDE"},
        {{}, &PdfPageManagerDialog::move_selected_to_first, "ABCDE"},
    };
    for (const Case &c : cases) {
        // Each case starts from a fresh five-page dialog so that the cases do not affect one
        // another.
        auto fresh = five();
        select_rows(*fresh, c.selected);
        const QString chosen = [&] {
            QString s;
            for (int row : c.selected)
                s += QChar('A' + row);
            return s;
        }();
        ((*fresh).*c.move)();
        EXPECT_EQ(letters(*fresh), QString::fromLatin1(c.order));
        // The selection must follow the moved pages: the letters now at the selected rows, once
        // sorted, must equal the letters chosen.
        QString still;
        for (int row : selected_rows(*fresh))
            still += letters(*fresh)[row];
        std::sort(still.begin(), still.end());
        EXPECT_EQ(still, chosen);
        // Captions are renumbered from the new order, so row 0 reads Trang 1 after every move.
        EXPECT_EQ(labels(*fresh)[0].section('\n', 0, 0), "Trang 1");
    }
}

TEST_F(PageManager, DeletesUndoGroupByGroup)
{
    auto d = five();
    // An undo with nothing deleted only shows a toast.
    d->undo_delete();
    EXPECT_EQ(toasts(*d), QStringList({"ℹ️ Không có thao tác xóa nào để hoàn tác!"}));

    select_rows(*d, {1, 3});
    d->delete_selected_pages();
    EXPECT_EQ(letters(*d), "ACE");
    select_rows(*d, {0});
    d->delete_selected_pages();
    prompts.answer_standard(QMessageBox::Yes);
    d->clear_all_pages();
    EXPECT_TRUE(items(*d).isEmpty());
    // Each delete and the clear-all count as one undo step, three in all, and they are undone
    // newest first.
    ASSERT_EQ(PageManagerProbe::undo_steps(*d), 3u);

    d->undo_delete();
    EXPECT_EQ(letters(*d), "CE");
    d->undo_delete();
    EXPECT_EQ(letters(*d), "ACE");
    // With nothing selected, the last undo puts B and D back at rows 1 and 3, selects them again,
    // and relabels and recounts the list.
    select_rows(*d, {});
    d->undo_delete();
    EXPECT_EQ(letters(*d), "ABCDE");
    EXPECT_EQ(selected_rows(*d), std::vector<int>({1, 3}));
    EXPECT_EQ(toasts(*d).last(), "↩️ Đã khôi phục 2 trang vừa xóa!");
    EXPECT_EQ(labels(*d)[1], "Trang 2\n[e.pdf p.2]");
    EXPECT_EQ(child<QLabel>(*d, "lbl_page_count")->text(), "Tổng cộng: 5 trang");
}

TEST_F(PageManager, UndoAfterLoadingOtherFilesClampsToTheNewList)
{
    auto d = five();
    select_rows(*d, {3, 4});
    d->delete_selected_pages();
    prompts.files.push_back({make_pdf("x.pdf", {"x1", "x2"})});
    button(*d, "📂 Nạp File PDF")->click();
    EXPECT_EQ(items(*d), QStringList({"x.pdf:1", "x.pdf:2"}));
    // D and E were deleted from rows 3 and 4, but the new list has only two rows, so they come
    // back at its end.
    d->undo_delete();
    EXPECT_EQ(items(*d), QStringList({"x.pdf:1", "x.pdf:2", "e.pdf:4", "e.pdf:5"}));
}

TEST_F(PageManager, InsertsFollowTheSelectionInTheOrderChosen)
{
    auto d = open({make_pdf("ab.pdf", {"A", "B"})});
    select_rows(*d, {0});
    prompts.files.push_back({make_pdf("x.pdf", {"x1", "x2"}), make_pdf("y.pdf", {"y1"})});
    button(*d, "➕ Chèn PDF")->click();
    // The chosen files go right after the selected row, in the order they were picked, with each
    // PDF's pages in order; with no selection, the pictures are put at the end.
    EXPECT_EQ(items(*d), QStringList({"ab.pdf:1", "x.pdf:1", "x.pdf:2", "y.pdf:1", "ab.pdf:2"}));

    prompts.files.push_back({make_image("p.jpg", 20, 10), make_image("q.png", 20, 10)});
    select_rows(*d, {});
    button(*d, "🖼️ Chèn Ảnh")->click();
    EXPECT_EQ(items(*d).mid(5), QStringList({"p.jpg", "q.png"}));
    EXPECT_EQ(prompts.file_requests.last().caption, "Chọn một hoặc nhiều file hình ảnh để chèn");
}

TEST_F(PageManager, TheFileDialogsStartInTheFirstSourcesFolder)
{
    const QString first = make_pdf(QStringLiteral("Chi bộ 1/ab.pdf"), {"A", "B"});
    auto d = open({first});
    // A later source elsewhere, put at the end, leaves the first source's folder the start.
    prompts.files.push_back({make_image("p.jpg", 20, 10)});
    button(*d, "🖼️ Chèn Ảnh")->click();
    // An empty answer cancels the file dialog, so only the folder it was asked to start in is
    // recorded.
    prompts.files.push_back({});
    button(*d, "➕ Chèn PDF")->click();
    prompts.files.push_back({});
    button(*d, "📂 Nạp File PDF")->click();
    ASSERT_EQ(prompts.file_requests.size(), 3);
    for (const prompts::FileRequest &request : prompts.file_requests)
        EXPECT_EQ(request.directory, dir.filePath("Chi bộ 1")) << request.caption.toStdString();

    // With no page left, the home folder.
    prompts.answer_standard(QMessageBox::Yes);
    // Clearing all pages needs the Yes answer set just before.
    d->clear_all_pages();
    prompts.files.push_back({});
    button(*d, "➕ Chèn PDF")->click();
    EXPECT_EQ(prompts.file_requests.last().directory, QDir::homePath());
}

TEST_F(PageManager, TurnsAndMirrorsAreRecordedAndLabelled)
{
    auto d = open({make_pdf("a.pdf", {"A", "B"})});
    // Turning with nothing selected only asks for a selection.
    d->rotate_selected_pages(90);
    EXPECT_EQ(prompts.texts(), QStringList({"Vui lòng chọn ít nhất 1 trang để xoay."}));

    select_rows(*d, {0});
    // Turns of 270 and then 90 add up to 360 and wrap to 0, and a zero turn leaves no angle in the
    // caption.
    d->rotate_selected_pages(270);
    d->rotate_selected_pages(90);
    EXPECT_EQ(record(*d, 0).rotation, 0);
    EXPECT_EQ(labels(*d)[0], "Trang 1\n[a.pdf p.1]");
    // Three more 270 turns make 810, which wraps to 90.
    for (int i = 0; i < 3; ++i)
        d->rotate_selected_pages(270);
    EXPECT_EQ(record(*d, 0).rotation, 90);
    // Mirrors are recorded per axis and named after the angle. With both set, the caption carries
    // a single both-axes tag, and mirroring each axis again clears both flags.
    d->flip_selected_pages(true, false);
    EXPECT_EQ(labels(*d)[0], "Trang 1\n[a.pdf p.1] (90°) [Lật Ngang]");
    d->flip_selected_pages(false, true);
    EXPECT_TRUE(labels(*d)[0].endsWith(" [Lật Cả 2]"));
    d->flip_selected_pages(true, false);
    d->flip_selected_pages(false, true);
    EXPECT_FALSE(record(*d, 0).flip_h || record(*d, 0).flip_v);
}

// Mirror first, then the clockwise turn, in the picture the zoom and spreads use.
TEST_F(PageManager, RenderedPictureIsMirroredThenTurned)
{
    QImage marked(40, 20, QImage::Format_RGB32);
    marked.fill(Qt::white);
    marked.setPixel(0, 0, qRgb(255, 0, 0));   // top-left
    const QString path = dir.filePath("m.png");
    ASSERT_TRUE(marked.save(path));
    auto d = open({path});
    PageItemData r = record(*d, 0);
    r.flip_h = true;
    r.rotation = 90;
    // rendered_pixmap builds the picture from the record's flips and turn; it is the same picture
    // the zoom and spreads use.
    const QImage shown = PageTransforms::rendered_pixmap(r).toImage();
    // A quarter turn swaps the 40 x 20 picture to 20 x 40.
    ASSERT_EQ(shown.size(), QSize(20, 40));
    // Left-right puts the mark top-right; a clockwise quarter turn takes it to the bottom-right.
    EXPECT_EQ(QColor(shown.pixel(19, 39)), QColor(255, 0, 0));
}

TEST_F(PageManager, SpreadsJoinPairsAtTheHeightOfTheHigherPage)
{
    auto d = open({make_image("a.png", 300, 400), make_image("b.png", 400, 300), make_image("c.png", 150, 200)});
    select_rows(*d, {0});
    // Joining needs at least two selected pages.
    d->merge_selected_pages();
    EXPECT_TRUE(prompts.texts().last().startsWith("Vui lòng chọn ít nhất 2 trang"));

    // With three pages selected the dialog asks first; on Yes only the first two are joined, and c
    // stays a row of its own.
    select_rows(*d, {0, 1, 2});
    prompts.answer_standard(QMessageBox::Yes);
    d->merge_selected_pages();
    EXPECT_TRUE(prompts.texts().last().startsWith("Bạn đang chọn 3 trang (số lẻ).\nHệ thống sẽ gộp 2 trang đầu thành 1"));
    ASSERT_EQ(items(*d), QStringList({"a.png+b.png", "c.png"}));
    const PageItemData spread = record(*d, 0);
    // Each page is scaled to the taller page's height of 400: a stays 300 wide, and b's 400 x 300
    // becomes 533 x 400, so the spread is 300 + 533 = 833 wide.
    EXPECT_EQ(spread.orig_pixmap.size(), QSize(833, 400));
    // The spread is a picture of its own with no document path behind it. Both rows stay selected,
    // so a second join takes the spread and c.
    EXPECT_TRUE(spread.is_merged_pixmap && spread.doc_path.isEmpty());
    EXPECT_EQ(selected_rows(*d), std::vector<int>({0, 1}));
    EXPECT_EQ(toasts(*d).last(), "📖 Đã gộp thành công 1 trang đôi!");

    d->merge_selected_pages();   // the spread (833 x 400) and c (150 x 200)
    // c, at 150 x 200, is scaled to 300 x 400, so the spread grows to 1133 x 400 and its name
    // gains +c.png.
    EXPECT_EQ(record(*d, 0).orig_pixmap.size(), QSize(833 + 300, 400));
    EXPECT_EQ(record(*d, 0).source_name, "a.png+b.png+c.png");
}

TEST_F(PageManager, CropsCutIntoTheLastCrop)
{
    auto d = open({make_pdf("a.pdf", {"A"})});
    // Cropping with no selection only shows a toast.
    d->crop_selected_page();
    EXPECT_EQ(toasts(*d), QStringList({"⚠️ Vui lòng chọn 1 trang PDF để crop!"}));
    select_rows(*d, {0});
    QList<QSize> offered;
    QStringList titles;
    for (int i = 0; i < 2; ++i) {
        // Both crops are accepted at once with the confirm button, without changing the offered
        // region.
        when_modal<ImageCropDialog>([&](ImageCropDialog *crop) {
            offered << crop->source_pixmap().size();
            titles << crop->windowTitle();
            for (QPushButton *b : crop->findChildren<QPushButton *>())
                if (b->text() == "✂️ XÁC NHẬN CẮT (CROP)")
                    b->click();
        });
        d->crop_selected_page();
    }
    // The page at 150 dpi (200 x 300 pt), then 90 % of that.
    ASSERT_EQ(offered.size(), 2);
    // 200 x 300 pt at 150 dpi is 416.7 x 625 pixels, offered as 417 x 625. The second crop is
    // offered the first result, 375 x 562, and keeping 90 % of that gives 337 x 505, which is the
    // stored cropped picture.
    EXPECT_EQ(offered[0], QSize(417, 625));
    EXPECT_EQ(offered[1], QSize(375, 562));
    EXPECT_EQ(titles[0], "✂️ CẮT CROP TRANG PDF 1");
    EXPECT_EQ(record(*d, 0).cropped_pixmap.size(), QSize(337, 505));
    EXPECT_TRUE(labels(*d)[0].endsWith(" [✂️Crop]"));
    EXPECT_EQ(toasts(*d).last(), "✂️ Đã crop vùng chọn cho Trang 1!");
}

TEST_F(PageManager, ZoomShowsThePageAsItIsNow)
{
    auto d = open({make_image("a.png", 300, 400), make_image("b.png", 300, 400)});
    // With no page selected, zoom only asks for one.
    PageManagerProbe::zoom_selected(*d);
    EXPECT_EQ(prompts.texts(), QStringList({"Vui lòng chọn 1 trang để xem phóng to."}));
    select_rows(*d, {0, 1});
    d->merge_selected_pages();
    QString title;
    when_modal<ImageZoomDialog>([&](ImageZoomDialog *zoom) {
        title = zoom->windowTitle();
        zoom->accept();
    });
    // The list's zoom request for row 0 opens the zoom on the spread, titled with its joined
    // source names and p.1.
    emit list(*d)->zoomRequested(0);
    EXPECT_EQ(title, "Xem Phóng To — a.png+b.png (p.1)");
}

// The magnifier of a landscape page and of a spread is pressed where it is
// drawn, at its thumbnail's bottom-right corner: the zoom opens on that page and
// the selection stays as it was.
TEST_F(PageManager, TheBadgeOfAnyPageShapeOpensItsZoom)
{
    auto d = open({make_pdf("ngang.pdf", {"N"}, 90), make_pdf("doc.pdf", {"P", "Q", "R"})});
    select_rows(*d, {2, 3});
    d->merge_selected_pages();   // rows: landscape page, portrait page, spread Q+R
    ASSERT_EQ(list(*d)->count(), 3);
    // Showing the dialog at a fixed size lays out and paints the thumbnails, so the viewport can
    // be grabbed.
    d->resize(1280, 700);
    d->show();
    list(*d)->clearSelection();   // a selected icon is drawn tinted
    pump(20);
    const QImage shot = list(*d)->viewport()->grab().toImage();
    // The badge is found from the pixels alone: every pixel in the row's rectangle within 11 of
    // RGB (37, 99, 235) on each channel is added to a bounding box.
    const auto badge_drawn = [&](int row) {
        const QRect rect = list(*d)->visualItemRect(list(*d)->item(row));
        QRect box;
        for (int y = rect.top(); y <= rect.bottom(); ++y)
            for (int x = rect.left(); x <= rect.right(); ++x) {
                const QColor c = shot.pixelColor(x, y);
                if (std::abs(c.red() - 37) < 12 && std::abs(c.green() - 99) < 12 && std::abs(c.blue() - 235) < 12)
                    box |= QRect(x, y, 1, 1);
            }
        return box;
    };
    struct Case {
        const char *name;
        int row;
        QString title;
    };
    const std::vector<Case> cases = {
        {"landscape page", 0, "Xem Phóng To — ngang.pdf (p.1)"},
        {"portrait page", 1, "Xem Phóng To — doc.pdf (p.1)"},
        {"spread", 2, "Xem Phóng To — doc.pdf+doc.pdf (p.1)"},
    };
    const auto press_at = [&](const QPoint &at) {
        QMouseEvent ev(QEvent::MouseButtonPress, at, list(*d)->viewport()->mapToGlobal(at), Qt::LeftButton,
                       Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(list(*d)->viewport(), &ev);
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const QRect badge = badge_drawn(c.row);
        ASSERT_FALSE(badge.isEmpty());
        // Another row is selected first, so a press that selected a row instead of zooming would
        // show up as a change.
        select_rows(*d, {(c.row + 1) % 3});
        const std::vector<int> selected = selected_rows(*d);
        QString title;
        when_modal<ImageZoomDialog>([&](ImageZoomDialog *zoom) {
            title = zoom->windowTitle();
            zoom->accept();
        });
        // The press is sent straight to the viewport at the middle of the drawn badge.
        press_at(badge.center());
        EXPECT_EQ(title, c.title);
        EXPECT_EQ(selected_rows(*d), selected);
    }
    // Below a landscape thumbnail, where a portrait page's badge would be, a press selects.
    const QRect landscape = list(*d)->visualItemRect(list(*d)->item(0));
    // The landscape badge ends above top + 180, so the point at top + 200 lies under the
    // thumbnail; badge_item_at finds no badge there, and the press selects row 0.
    ASSERT_LT(badge_drawn(0).bottom(), landscape.top() + 180);
    const QPoint below(landscape.right() - 30, landscape.top() + 200);
    ASSERT_EQ(list(*d)->badge_item_at(below), nullptr);
    press_at(below);
    EXPECT_EQ(selected_rows(*d), std::vector<int>{0});
}

// Esc (and the window's close button) closes the window at once while there
// is nothing to lose; with edits no save has written it asks first, and No
// keeps the window with its edits.
TEST_F(PageManager, EscAsksBeforeUnsavedEditsAreLost)
{
    struct Case {
        const char *name;
        std::function<void(PdfPageManagerDialog &)> act;
        bool asks;
    };
    // Saving answers the file dialog with a name in the test folder before exporting.
    const auto save_all = [this](PdfPageManagerDialog &d) {
        prompts.files.push_back({dir.filePath("ban_luu")});
        d.export_pdf();
    };
    const auto save_selected = [this](PdfPageManagerDialog &d, int row) {
        select_rows(d, {row});
        prompts.files.push_back({dir.filePath("trang_luu")});
        d.export_selected_pages();
    };
    const auto turn_page_2 = [](PdfPageManagerDialog &d) {
        select_rows(d, {1});
        d.rotate_selected_pages(90);
    };
    // Selecting alone counts as no change, while turning, mirroring, joining, moving and deleting
    // do. Saving all pages, saving the changed page alone, or an export that takes pages out
    // leaves nothing to lose, but saving an untouched page does not cover the turned one.
    const std::vector<Case> cases = {
        {"nothing done", [](PdfPageManagerDialog &) {}, false},
        {"pages only selected", [](PdfPageManagerDialog &d) { select_rows(d, {1, 2}); }, false},
        {"a page turned", turn_page_2, true},
        {"a page mirrored", [](PdfPageManagerDialog &d) { select_rows(d, {1}); d.flip_selected_pages(true); }, true},
        {"two pages joined", [](PdfPageManagerDialog &d) { select_rows(d, {0, 1}); d.merge_selected_pages(); }, true},
        {"a page moved", [](PdfPageManagerDialog &d) { select_rows(d, {1}); d.move_selected_left(); }, true},
        {"a page deleted", [](PdfPageManagerDialog &d) { select_rows(d, {1}); d.delete_selected_pages(); }, true},
        {"turned, then all saved", [&](PdfPageManagerDialog &d) { turn_page_2(d), save_all(d); }, false},
        {"the turned page saved", [&](PdfPageManagerDialog &d) { turn_page_2(d), save_selected(d, 1); }, false},
        {"another page saved", [&](PdfPageManagerDialog &d) { turn_page_2(d), save_selected(d, 2); }, true},
        {"pages saved and taken out",
         [this](PdfPageManagerDialog &d) {
             select_rows(d, {0, 1});
             prompts.files.push_back({dir.filePath("tach")});
             d.export_and_delete_selected();
         },
         false},
    };
    const QString question =
        "Danh sách trang có thay đổi chưa được lưu (gộp, xoay, lật, crop, xóa, sắp xếp trang...).\nĐóng cửa sổ sẽ bỏ "
        "toàn bộ các thay đổi này.\n\nBạn có chắc chắn muốn đóng mà không lưu không?";
    // Every case runs once for Esc and once for the close button, each time with a fresh dialog
    // shown.
    for (const bool by_close_button : {false, true}) {
        for (const Case &c : cases) {
            SCOPED_TRACE(std::string(c.name) + (by_close_button ? ", close button" : ", Esc"));
            auto d = five();
            d->show();
            c.act(*d);
            // The rows are kept so the test can check that a refused close leaves the edits as
            // they were.
            const QStringList shown_items = items(*d);
            prompts.messages.clear();
            const auto close = [&] {
                if (by_close_button)
                    d->close();
                else
                    press_key(list(*d), Qt::Key_Escape);
            };
            if (!c.asks) {
                close();
                EXPECT_TRUE(prompts.messages.isEmpty());
                EXPECT_FALSE(d->isVisible());
                continue;
            }
            // No keeps the window open with its rows unchanged, and No is the box's default
            // button; a second close answered Yes closes the window as rejected.
            prompts.answer_standard(QMessageBox::No);
            close();
            ASSERT_EQ(prompts.messages.size(), 1);
            EXPECT_EQ(prompts.messages[0].title, "Xác nhận đóng");
            EXPECT_EQ(prompts.messages[0].text, question);
            EXPECT_EQ(prompts.messages[0].default_standard, QMessageBox::No);
            EXPECT_TRUE(d->isVisible());
            EXPECT_EQ(items(*d), shown_items);
            prompts.answer_standard(QMessageBox::Yes);
            close();
            EXPECT_EQ(prompts.messages.size(), 2);
            EXPECT_FALSE(d->isVisible());
            EXPECT_EQ(d->result(), QDialog::Rejected);
        }
    }
}

// Esc in the zoom closes the zoom alone: the key's repeats, which reach the
// window once the zoom has gone, close nothing.
TEST_F(PageManager, EscInTheZoomClosesOnlyTheZoom)
{
    auto d = five();
    d->show();
    select_rows(*d, {2});
    bool zoom_closed = false;
    // The zoom's own Esc is pressed while the zoom is modal, and whether it closed is read before
    // control returns.
    when_modal<ImageZoomDialog>([&](ImageZoomDialog *zoom) {
        press_key(zoom, Qt::Key_Escape);
        zoom_closed = !zoom->isVisible();
    });
    PageManagerProbe::zoom_selected(*d);
    EXPECT_TRUE(zoom_closed);
    // Auto-repeated Esc presses (last argument true) reach the list after the zoom has gone, and
    // they must neither close the window nor ask anything.
    for (int i = 0; i < 5; ++i)
        press_key(list(*d), Qt::Key_Escape, Qt::NoModifier, true);
    EXPECT_TRUE(d->isVisible());
    EXPECT_TRUE(prompts.messages.isEmpty());
    press_key(list(*d), Qt::Key_Escape);   // a press of its own: nothing to lose, so it closes
    EXPECT_FALSE(d->isVisible());
}

// From its minimum to its size on a 1366 x 768 screen, under the main window's
// sheet as the program opens it, no tool button is cut.
class PageManagerAtSize : public PageManager, public ::testing::WithParamInterface<QSize> {};

TEST_P(PageManagerAtSize, NoGlyphIsCut)
{
    QWidget window;
    // The dialog is checked under the main window's style sheet, which it takes on by being
    // parented to a styled widget.
    window.setStyleSheet(STYLE_SHEET());
    std::unique_ptr<PdfPageManagerDialog> dialog = open({make_pdf("a.pdf", {"A", "B"})});
    // Passing its own window flags keeps the dialog a separate window while it inherits the sheet.
    dialog->setParent(&window, dialog->windowFlags());
    // The parent is dropped before window is destroyed, so window's destruction does not delete
    // the dialog and the unique_ptr stays its only owner.
    const auto release = qScopeGuard([&] { dialog->setParent(nullptr, dialog->windowFlags()); });
    dialog->show();
    dialog->resize(GetParam());
    // clipped_text_after_layout reports any text cut by the layout, and it must report none.
    EXPECT_EQ(clipped_text_after_layout(dialog.get()), QString());
    // The requested size must be kept, which shows that neither size is below the dialog's
    // minimum.
    EXPECT_EQ(dialog->size(), GetParam());
}

INSTANTIATE_TEST_SUITE_P(Sizes, PageManagerAtSize, ::testing::Values(QSize(1080, 560), QSize(1284, 706)));
