/*
 * Builds the main window and checks what the user sees first: the window's title and visibility, a
 * minimum width of at least 980, five tabs in a fixed order with the rename tab current, the
 * header's title label and frame, and the success line logged at startup.
 */
#include "base/version.h"
#include "ui/services/log_console.h"
#include "support_gui/window_fixture.h"
#include "ui/main/main_window.h"

#include <gtest/gtest.h>

#include <QFrame>
#include <QLabel>
#include <QTabWidget>

using namespace guitest;

TEST(MainWindowShell, TitleTabsHeaderAndStartLine)
{
    TempHome home;
    // The log is emptied before the window is built, so the last entry checked below is the one
    // written while the window was built.
    GLOBAL_LOGGER.history.clear();
    MainWindow w;
    EXPECT_EQ(w.windowTitle(),
              QStringLiteral("📕 VELMORAN v" VELMORAN_VERSION
                             " – Giải pháp tự động hóa quy trình số hóa Hồ sơ Đảng viên theo Công văn 7402-CV/BTCTW"));
    EXPECT_TRUE(w.isVisible());
    EXPECT_GE(w.minimumWidth(), 980);
    auto *tabs = named<QTabWidget>(&w, "tab_widget");
    ASSERT_EQ(tabs->count(), 5);
    // In a Qt tab label "&&" stands for one literal ampersand, and tabText returns the label with
    // the escape as it was set.
    const QStringList labels = {"XEM TRƯỚC && ĐỔI TÊN", "QUẢN LÝ BỘ QUY TẮC", "HƯỚNG DẪN SỬ DỤNG",
                                "LỊCH SỬ PHIÊN BẢN", "THÔNG TIN && LIÊN HỆ"};
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(tabs->tabText(i), labels[i]);
    EXPECT_EQ(tabs->currentWidget(), &w.rename_tab());
    EXPECT_EQ(w.findChild<QLabel *>("AppTitle")->text(), "VELMORAN v" VELMORAN_VERSION);
    EXPECT_NE(w.findChild<QFrame *>("HeaderFrame"), nullptr);
    ASSERT_FALSE(GLOBAL_LOGGER.history.empty());
    EXPECT_EQ(GLOBAL_LOGGER.history.back().level, "SUCCESS");
    EXPECT_EQ(GLOBAL_LOGGER.history.back().message,
              "🚀 Đã khởi động thành công Phần mềm Quản lý & Chuẩn hóa Velmoran v" VELMORAN_VERSION ".");
}
