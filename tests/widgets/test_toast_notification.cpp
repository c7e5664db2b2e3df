/*
 * These tests check show_toast through the widgets it leaves under a parent window. newest_toast
 * picks the last direct ToastNotification child, and each test then asserts on that child: its
 * place, size, named labels and fonts, the icon chosen from the message, the optional file line,
 * focus, self-closing and stacking. Labels are found by object name, so the names "toast_icon",
 * "toast_message" and "toast_file" are part of what is tested.
 */
#include "support_gui/gui_helpers.h"
#include "widgets/toast_notification.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QTemporaryDir>
#include <QVBoxLayout>

#include <memory>

using namespace guitest;

namespace {

std::unique_ptr<QWidget> shown_window(int width, int height)
{
    auto w = std::make_unique<QWidget>();
    w->resize(width, height);
    w->show();
    return w;
}

ToastNotification *newest_toast(QWidget *parent)
{
    // Only direct children are searched; the last one is the newest because Qt lists children in
    // the order they were added.
    const auto toasts = parent->findChildren<ToastNotification *>(QString(), Qt::FindDirectChildrenOnly);
    return toasts.isEmpty() ? nullptr : toasts.last();
}

QLabel *label(ToastNotification *toast, const char *name) { return toast->findChild<QLabel *>(name); }

}  // namespace

TEST(Toast, WithoutParentShowsNothing)
{
    // Counting all application widgets shows that a null parent creates no widget of any kind, not
    // just no toast.
    const int before = QApplication::allWidgets().size();
    show_toast(nullptr, "✅ Xong");
    EXPECT_EQ(QApplication::allWidgets().size(), before);
}

TEST(Toast, SitsTopRightInsideParentWithItsStyle)
{
    auto window = shown_window(800, 600);
    show_toast(window.get(), "❌ Lỗi: không ghi được tệp");
    ToastNotification *toast = newest_toast(window.get());
    ASSERT_NE(toast, nullptr);
    EXPECT_EQ(toast->objectName(), "ToastFrame");
    EXPECT_FALSE(toast->isWindow());
    EXPECT_TRUE(toast->isVisible());
    // The toast sits top-right with 20 px margins: in an 800-wide window, x = 800 - width - 20 and
    // y = 20.
    EXPECT_EQ(toast->pos(), QPoint(800 - toast->width() - 20, 20));
    EXPECT_EQ(toast->size(), toast->sizeHint());

    QLabel *message = label(toast, "toast_message");
    ASSERT_NE(message, nullptr);
    EXPECT_EQ(message->text(), "❌ Lỗi: không ghi được tệp");
    EXPECT_DOUBLE_EQ(message->font().pointSizeF(), 10.0);
    EXPECT_TRUE(message->font().bold());
    EXPECT_TRUE(message->font().families().contains("Noto Color Emoji"));
    EXPECT_EQ(label(toast, "toast_file"), nullptr);

    // Placed once: a later resize of the parent leaves it where it was.
    const QPoint placed = toast->pos();
    window->resize(1200, 600);
    pump();
    EXPECT_EQ(toast->pos(), placed);
}

// The icon says what the message says: a failure, a refusal or a stop is never
// shown under the check of a success.
TEST(Toast, IconFollowsTheMessagesOwnMark)
{
    struct Case {
        QString message;
        QString icon;
    };
    // The expected icon is the message's own leading mark for ❌, ⚠️, ⏹ and ⛔, even after leading
    // spaces. Any other start, including an ❌ later in the text, gives ✅. The message label always
    // keeps the full text.
    const Case cases[] = {
        {"❌ Lỗi cắt ghép Sổ Lý Lịch: Output directory does not exist.", "❌"},
        {"❌ Lỗi lưu đè file gốc: ổ đĩa đầy", "❌"},
        {"⚠️ Vui lòng chọn 1 trang PDF để crop!", "⚠️"},
        {"⏹ Đã dừng: đã cắt xuất 6/30 tệp ảnh thẻ 3x4 (24 tệp chưa xử lý).", "⏹"},
        {"⛔ Đã dừng trích xuất: 34 ảnh đã ghi vẫn còn trong thư mục.", "⛔"},
        {"  ⛔ Đã hủy tạo file PDF: không có file nào được ghi.", "⛔"},
        {"🎉 Đã cắt & ghép Sổ Lý Lịch thành công!", "✅"},
        {"↩️ Đã khôi phục 3 trang vừa xóa!", "✅"},
        {"Đã khôi phục 2 file gốc.", "✅"},
        {"✂️ Đã crop vùng chọn cho Trang 2! (không ❌ nào ở đầu)", "✅"},
    };
    auto window = shown_window(800, 600);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.message.toStdString());
        show_toast(window.get(), c.message);
        ToastNotification *toast = newest_toast(window.get());
        ASSERT_NE(toast, nullptr);
        ASSERT_NE(label(toast, "toast_icon"), nullptr);
        EXPECT_EQ(label(toast, "toast_icon")->text(), c.icon);
        EXPECT_EQ(label(toast, "toast_message")->text(), c.message);
    }
}

TEST(Toast, NarrowParentPutsItAtTen)
{
    auto window = shown_window(120, 300);
    show_toast(window.get(), "⚠️ Vui lòng chọn ít nhất một trang để tiếp tục xử lý");
    ToastNotification *toast = newest_toast(window.get());
    ASSERT_NE(toast, nullptr);
    // The toast plus a 20 px right margin and a 10 px left margin does not fit. For example, a
    // 120-wide window leaves under 90 px, so x falls back to 10.
    EXPECT_GT(toast->width() + 30, window->width());
    EXPECT_EQ(toast->pos(), QPoint(10, 20));
}

TEST(Toast, SecondLineNamesOnlyAnExistingPath)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    ASSERT_TRUE(QDir(dir.path()).mkdir("Chi_bo_01"));
    QFile file(dir.filePath("Hồ sơ.pdf"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();

    struct Case {
        QString path;
        QString expected;  // empty: no second line
    };
    // An empty or missing path gives no second line. An existing file or folder shows only its
    // last name, and a trailing slash makes no difference.
    const Case cases[] = {
        {"", ""},
        {dir.filePath("khong_co.pdf"), ""},
        {dir.filePath("Hồ sơ.pdf"), "Hồ sơ.pdf"},
        {dir.filePath("Chi_bo_01"), "Chi_bo_01"},
        {dir.filePath("Chi_bo_01") + "/", "Chi_bo_01"},
    };
    auto window = shown_window(800, 600);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.path.toStdString());
        show_toast(window.get(), "✅ Đã lưu", c.path);
        ToastNotification *toast = newest_toast(window.get());
        ASSERT_NE(toast, nullptr);
        QLabel *second = label(toast, "toast_file");
        if (c.expected.isEmpty()) {
            EXPECT_EQ(second, nullptr);
        } else {
            ASSERT_NE(second, nullptr);
            EXPECT_EQ(second->text(), c.expected);
        }
    }
}

TEST(Toast, ClosesItselfAndTakesNoFocus)
{
    auto window = shown_window(800, 600);
    auto *edit = new QLineEdit(window.get());
    edit->show();
    QApplication::setActiveWindow(window.get());
    edit->setFocus();
    ASSERT_TRUE(wait_until([&] { return edit->hasFocus(); }));

    show_toast(window.get(), "✅ Xong", {}, 30);
    QPointer<ToastNotification> toast = newest_toast(window.get());
    ASSERT_FALSE(toast.isNull());
    // Focus must still be on the line edit right after the toast appears. The QPointer turns null
    // once the toast has deleted itself.
    EXPECT_TRUE(edit->hasFocus());
    EXPECT_TRUE(wait_until([&] { return toast.isNull(); }));
}

// A second note sits below the one still showing, never over it; once the
// parent has no room below them, a new note takes their place. The parent
// takes its notes along.
TEST(Toast, NewerSitsBelowTheOneShowingAndParentTakesThemAlong)
{
    // A height of 170 is meant to leave room for two stacked toasts but not a third.
    auto window = shown_window(800, 170);
    show_toast(window.get(), "✅ Một");
    QPointer<ToastNotification> first = newest_toast(window.get());
    show_toast(window.get(), "✅ Hai");
    QPointer<ToastNotification> second = newest_toast(window.get());
    ASSERT_NE(first, second);
    EXPECT_EQ(first->pos(), QPoint(800 - first->width() - 20, 20));
    EXPECT_EQ(second->x(), 800 - second->width() - 20);
    EXPECT_GT(second->y(), first->geometry().bottom());
    EXPECT_TRUE(window->rect().contains(second->geometry()));

    show_toast(window.get(), "✅ Ba");   // no room below the second
    QPointer<ToastNotification> third = newest_toast(window.get());
    EXPECT_EQ(third->pos(), QPoint(800 - third->width() - 20, 20));
    // The older toasts count as gone whether they were deleted or only hidden.
    EXPECT_TRUE(first.isNull() || !first->isVisible());
    EXPECT_TRUE(second.isNull() || !second->isVisible());

    // Destroying the window deletes its child toasts, so the QPointer to the third becomes null.
    window.reset();
    EXPECT_TRUE(third.isNull());
}
