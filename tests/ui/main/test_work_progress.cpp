// The rename tab's progress display: steps by the thousand cost one repaint a
// frame and lose no log line; the dialog keeps one width and cuts long names.

#include "support_gui/gui_helpers.h"
#include "support_gui/text_clipping.h"
#include "ui/main/work_progress.h"
#include "ui/services/theme.h"
#include "widgets/widget_style.h"

#include <QLabel>
#include <QProgressBar>
#include <QPlainTextEdit>
#include <QVBoxLayout>
#include <QWidget>

#include <gtest/gtest.h>

using namespace guitest;

namespace {

struct Pane {
    explicit Pane(int frame_ms) : bar(new QProgressBar), log(new QPlainTextEdit)
    {
        window.setGeometry(100, 80, 1000, 700);
        auto *layout = new QVBoxLayout(&window);
        layout->addWidget(bar);
        layout->addWidget(log);
        progress = new WorkProgress(bar, log, &window, frame_ms);
        window.show();
    }
    QStringList log_lines() const { return log->toPlainText().split(u'\n', Qt::SkipEmptyParts); }

    QWidget window;
    QProgressBar *bar;
    QPlainTextEdit *log;
    WorkProgress *progress;
};

WorkProgress::Look scan_look(int minimum_duration_ms)
{
    WorkProgress::Look look;
    look.dialog_title = QStringLiteral("🔍 PHÂN TÍCH VÀ ĐỔI TÊN HÀNG LOẠT");
    look.dialog_label = QStringLiteral("⏳ Đang phân tích danh sách tệp tin trong thư mục...");
    look.minimum_duration_ms = minimum_duration_ms;
    look.step_label = [](int current, int maximum, const QString &message) {
        return QStringLiteral("⏳ Đang phân tích (%1/%2):\n").arg(current).arg(maximum) + message;
    };
    look.log_every = 15;
    look.log_prefix = QStringLiteral("🔍 ");
    return look;
}

}  // namespace

TEST(WorkProgress, StepsInAFloodRepaintOnceAndKeepEveryLogLine)
{
    Pane pane(60 * 60 * 1000);   // no second frame within the test
    pane.progress->begin_run(scan_look(60 * 60 * 1000), [] {});
    pump();
    int bar_changes = 0;
    QObject::connect(pane.bar, &QProgressBar::valueChanged, [&] { ++bar_changes; });

    constexpr int kSteps = 3000;
    for (int i = 1; i <= kSteps; ++i)
        pane.progress->step(i, kSteps, QStringLiteral("file %1").arg(i));
    EXPECT_EQ(bar_changes, 1);   // the first step, at once; the rest waits for the next frame
    EXPECT_EQ(pane.bar->value(), 1);

    pane.progress->end_run();   // the display catches up with the last step
    EXPECT_EQ(pane.bar->maximum(), kSteps);
    EXPECT_EQ(pane.bar->value(), kSteps);
    const QStringList log = pane.log_lines();
    ASSERT_EQ(log.size(), kSteps / 15);
    for (int i = 0; i < log.size(); ++i)
        EXPECT_EQ(log[i], QStringLiteral("🔍 file %1").arg((i + 1) * 15));
}

TEST(WorkProgress, TheDialogFollowsTheLatestStepAtItsFrameRate)
{
    Pane pane(10);
    pane.progress->begin_run(scan_look(0), [] {});
    pump();   // on screen with its first label, of one line
    for (int i = 1; i < 50; ++i)
        pane.progress->step(i, 100, QStringLiteral("🔍 Đang phân tích file (%1/100): 95 scan tài liệu hồ sơ đảng viên.pdf").arg(i));
    ASSERT_TRUE(wait_until([&] { return pane.bar->value() == 49; }));
    EXPECT_EQ(pane.progress->run_dialog()->label_text(),
              "⏳ Đang phân tích (49/100):\n🔍 Đang phân tích file (49/100): 95 scan tài liệu hồ sơ đảng viên.pdf");
    EXPECT_EQ(pane.progress->run_dialog()->value(), 49);
    EXPECT_EQ(describe(find_clipped_text(pane.progress->run_dialog())), QString());

    // A folder's last step shows at once, and Qt's dialog closes at its maximum.
    pane.progress->step(100, 100, QStringLiteral("file 100"));
    EXPECT_FALSE(pane.progress->run_dialog()->isVisible());
}

TEST(WorkProgress, DialogOpensCentredAndKeepsOneWidthWhateverTheNames)
{
    Pane pane(0);
    WorkProgress::Look look = scan_look(0);
    look.dialog_title = QStringLiteral("🚀 ĐỔI TÊN HÀNG LOẠT");
    look.step_label = [](int, int, const QString &message) { return QStringLiteral("🚀 ") + message; };
    pane.progress->begin_run(look, [] {});
    WorkerProgressDialog *dialog = pane.progress->run_dialog();
    pump();
    ASSERT_TRUE(dialog->isVisible());
    EXPECT_EQ(dialog->windowTitle(), "🚀 ĐỔI TÊN HÀNG LOẠT");
    EXPECT_LE((dialog->frameGeometry().center() - pane.window.frameGeometry().center()).manhattanLength(), 4);

    const int width = dialog->width();
    for (int i = 1; i <= 4; ++i) {
        const QString name = QStringLiteral("Chi bo %1/").arg(i) + QString(40 * i, u'x') +
                             QStringLiteral("/03.Phieu_dang_vien_ban_goc_%1.pdf").arg(i);
        pane.progress->step(i, 5, QStringLiteral("⏳ Đang đổi tên (%1/5): ").arg(i) + name);
        pump(5);
        EXPECT_EQ(dialog->width(), width);
        EXPECT_EQ(dialog->label_text(), QStringLiteral("🚀 ⏳ Đang đổi tên (%1/5): ").arg(i) + name);
        EXPECT_EQ(describe(find_clipped_text(dialog)), QString());
        // Its cancel button stays inside it.
        for (QWidget *child : dialog->findChildren<QWidget *>())
            EXPECT_TRUE(dialog->rect().contains(child->geometry())) << child->metaObject()->className();
    }
    const auto labels = dialog->findChildren<QLabel *>();
    ASSERT_EQ(labels.size(), 1);
    EXPECT_TRUE(labels[0]->text().contains(QStringLiteral("…")));
    EXPECT_TRUE(labels[0]->text().endsWith(QStringLiteral("_4.pdf")));
}

// In a window of the program's font and style sheet, a label of two lines after
// one of one line shows whole, its marks and descenders too ("dung lượng").
TEST(WorkerProgressDialogLabel, ALabelOfMoreLinesShowsWhole)
{
    QWidget window;
    window.setFont(ui_font());
    window.setStyleSheet(STYLE_SHEET());
    window.setGeometry(100, 80, 1000, 700);
    window.show();
    WorkerProgressDialog dialog(&window, QStringLiteral("📊 KIỂM TRA ALL-IN-ONE CẢ ĐẢNG BỘ"),
                                QStringLiteral("📊 Đang thực hiện kiểm tra All-in-One toàn bộ hồ sơ..."), 30, 0);
    dialog.setValue(1);   // shown, sized to its label of one line
    ASSERT_TRUE(dialog.isVisible());
    EXPECT_EQ(clipped_text_after_layout(&dialog), QString());
    for (const QString &second : {QStringLiteral("🔍 Đang rà soát All-in-One (3/30): [Chi bo 01] 100000000001_Nguyen Van 1"),
                                  QStringLiteral("⚡ Đang nén giảm dung lượng PDF: 05 QD ket nap.pdf (trang 3/10)")}) {
        dialog.set_label(QStringLiteral("📊 Đang rà soát (3/30):\n") + second);
        dialog.setValue(3);
        EXPECT_EQ(clipped_text_after_layout(&dialog), QString()) << second.toStdString();
    }
}
