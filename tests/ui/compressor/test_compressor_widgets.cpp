// The page-size chart, the spinner and the progress window of a compression run.

#include "ui/compressor/compressor_texts.h"
#include "support_gui/compressor_widgets_probe.h"
#include "support_gui/gui_helpers.h"
#include "ui/compressor/compressor_workers.h"
#include "ui/compressor/page_size_chart.h"
#include "ui/compressor/progress_window.h"

#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QAccessible>
#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>

#include <gtest/gtest.h>

#include <condition_variable>
#include <mutex>

using guitest::ScriptedPrompts;

namespace {

constexpr std::int64_t MiB = 1048576;

// Sends a synthetic mouse move with no button held straight to the widget, so hover tracking runs
// without a real pointer. The global position comes from the widget's own mapping, so both
// coordinates agree.
void move_mouse(QWidget *w, QPoint at)
{
    QMouseEvent move(QEvent::MouseMove, QPointF(at), QPointF(w->mapToGlobal(at)), Qt::NoButton, Qt::NoButton,
                     Qt::NoModifier);
    QApplication::sendEvent(w, &move);
}

// Both helpers look up a child by object name through guitest::child, typed so the assertions can
// read label text or click buttons.
QLabel *label(const QWidget &window, const char *name) { return guitest::child<QLabel>(window, name); }
QPushButton *button(const QWidget &window, const char *name) { return guitest::child<QPushButton>(window, name); }

// Delivers only the key press, with no release. The window's Escape handling in these tests reacts
// to the press alone.
void press_key(QWidget *w, int key)
{
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
    QApplication::sendEvent(w, &press);
}

TEST(PageSizeChart, BarsLimitLineAndTooltips)
{
    using Probe = PageSizeChartProbe;
    PageSizeChart chart;
    // 656 x 128 leaves a 600 x 100 plot, so the chart keeps 56 px of width and 28 px of height for
    // its margins. The figures below are computed against that plot.
    chart.resize(656, 128);   // plot 600 x 100
    ASSERT_EQ(Probe::plot_rect(chart).width(), 600);
    ASSERT_EQ(Probe::plot_rect(chart).height(), 100);

    chart.set_sizes({1000});
    const QRectF one = Probe::bar_rect(chart, 0);
    // A single bar is capped in width and centred in the plot, not stretched across all 600 px.
    EXPECT_LE(one.width(), 56);
    EXPECT_NEAR(one.center().x(), Probe::plot_rect(chart).center().x(), 0.5);
    // All pages small: the line at 1 / 1.3 of the height.
    EXPECT_NEAR(Probe::plot_rect(chart).bottom() - Probe::limit_y(chart), 100.0 * MiB / static_cast<int>(MiB * 1.3),
                0.01);

    // With every page under the limit, the expected scale top is MiB * 1.3 truncated to 1363148
    // bytes, so the line sits 100 * 1048576 / 1363148 ≈ 76.92 px up. Here the largest page, 2 MiB,
    // sets the top, so the line falls at 100 * 1 / 2 = 50 px.
    chart.set_sizes({MiB, MiB + 1, 2 * MiB});
    EXPECT_NEAR(Probe::plot_rect(chart).bottom() - Probe::limit_y(chart), 50.0, 0.01);
    // Exactly 1 MiB is not over the limit while one byte more is, though both print as "1.00 MB".
    // The flag is judged on bytes, not on the rounded text.
    EXPECT_EQ(Probe::bar_tooltip(chart, 0), "Trang 1: 1.00 MB");
    EXPECT_EQ(Probe::bar_tooltip(chart, 1), "Trang 2: 1.00 MB — vượt 1 MB");

    chart.set_sizes(std::vector<std::int64_t>(300, 1000));
    // 300 bars in 600 px give each bar a 2 px slot. At this density the bars fill their slots with
    // no gap, so bar 1 starts where bar 0 ends.
    EXPECT_DOUBLE_EQ(Probe::slot(chart), 2.0);
    EXPECT_DOUBLE_EQ(Probe::bar_rect(chart, 0).width(), 2.0);
    EXPECT_DOUBLE_EQ(Probe::bar_rect(chart, 1).left(), Probe::bar_rect(chart, 0).right());

    // The hover follows the pointer and clears when it leaves.
    chart.set_sizes({MiB, 2 * MiB});
    chart.show();
    // Two pages split the plot into 300 px slots. With the plot's left edge at x = 46, x = 496 is
    // 450 px in, which is inside the second slot, so index 1 is hovered.
    move_mouse(&chart, QPoint(46 + 450, 60));
    EXPECT_EQ(chart.hovered(), 1);
    // A Leave event resets the hover to -1, the value for no bar.
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(&chart, &leave);
    EXPECT_EQ(chart.hovered(), -1);
    // With no pages there is no bar under any point, so the hover stays -1 instead of indexing an
    // empty list.
    chart.set_sizes({});
    move_mouse(&chart, QPoint(100, 60));
    EXPECT_EQ(chart.hovered(), -1);
}

TEST(ModernSpinnerWidget, TurnsUntilStopped)
{
    // The second argument sets the side of the square. The spinner turns from construction, with
    // no start call.
    ModernSpinnerWidget spinner(nullptr, 44);
    EXPECT_EQ(spinner.size(), QSize(44, 44));
    EXPECT_TRUE(spinner.is_running());
    // Waits until the angle has advanced at least twice. The angle is expected to move in steps
    // that keep it a multiple of 8.
    ASSERT_TRUE(guitest::wait_until([&] { return spinner.angle() >= 16; }));
    EXPECT_EQ(spinner.angle() % 8, 0);
    spinner.stop_spinning();
    EXPECT_FALSE(spinner.is_running());
}

// A worker whose run waits until released, so the window sees it running.
class HeldWorker : public CompressWorker {
public:
    HeldWorker() : CompressWorker(nullptr) {}
    // The flag is set under the mutex before notifying, so a run() that has not yet reached its
    // wait still sees released_ and returns. The wake-up therefore cannot be lost.
    void release()
    {
        const std::lock_guard lock(mutex_);
        released_ = true;
        cv_.notify_all();
    }

protected:
    // Blocks the worker thread until release(), and the predicate form rechecks released_ after a
    // spurious wake-up. Nothing is compressed and no signal is sent, so the tests drive the window
    // by calling its slots themselves.
    void run() override
    {
        std::unique_lock lock(mutex_);
        cv_.wait(lock, [this] { return released_; });
    }

private:
    std::mutex mutex_;
    std::condition_variable cv_;
    // Guarded by mutex_. The GUI thread writes it and the worker thread reads it.
    bool released_ = false;
};

// A fixed run result: 2 of 3 PDFs done at -40.0%, 1000 bytes in and 600 out. Callers differ only
// in the cancelled flag.
CompressionRunSummary summary(bool cancelled)
{
    CompressionRunSummary s;
    s.target_root = QStringLiteral("/tmp/Ho so");
    s.success_count = 2;
    s.total_pdf = 3;
    s.overall_ratio_str = QStringLiteral("-40.0%");
    s.total_orig_success = 1000;
    s.total_new_all = 600;
    s.was_cancelled = cancelled;
    return s;
}

TEST(ProgressWindow, ShowsProgressAndStats)
{
    HeldWorker worker;
    // The last argument is the PDF count, shown as the denominator in "0/4". The target folder is
    // shown by its last name only.
    BranchProgressLoadingDialog window(&worker, QStringLiteral("/tmp/Ho so"), 4);
    EXPECT_EQ(label(window, "lbl_file")->text(), "Thư mục đích: Ho so");
    EXPECT_FALSE(label(window, "lbl_other_count")->isVisibleTo(&window));   // no other files
    EXPECT_EQ(label(window, "lbl_pdf_count")->text(), "📄 PDF: 0/4");

    // The bar counts in tenths of a percent: 33.333 shows as "33.3%" and sets the value 333, out
    // of the 1000 reached at the end of a run.
    window.on_progress(33.333, "Đang nén tệp (1/4)", "a.pdf", "Dung lượng gốc: 1.00 MB");
    EXPECT_EQ(label(window, "lbl_percent")->text(), "33.3%");
    EXPECT_EQ(guitest::child<QProgressBar>(window, "progress_bar")->value(), 333);
    EXPECT_EQ(guitest::child<QProgressBar>(window, "progress_bar")->format(), "33.3%");
    EXPECT_EQ(label(window, "lbl_file")->text(), "📄 a.pdf");
    // The percent is clamped to 0..100. Empty texts leave the previous status, file and detail in
    // place instead of blanking them.
    window.on_progress(120, "", "", "");
    EXPECT_EQ(label(window, "lbl_percent")->text(), "100.0%");
    EXPECT_EQ(label(window, "lbl_status")->text(), "Đang nén tệp (1/4)");
    EXPECT_EQ(label(window, "lbl_file")->text(), "📄 a.pdf");
    EXPECT_EQ(label(window, "lbl_detail")->text(), "Dung lượng gốc: 1.00 MB");
    window.on_progress(-5, "", "", "");
    EXPECT_EQ(label(window, "lbl_percent")->text(), "0.0%");

    // The second and third values become the PDF count "2/4", and the last is the saved bytes, so
    // 3 * MiB prints as "3.00 MB".
    window.on_stats(0, 2, 4, 3 * MiB);
    EXPECT_EQ(label(window, "lbl_pdf_count")->text(), "📄 PDF: 2/4");
    EXPECT_EQ(label(window, "lbl_saved")->text(), "💾 Tiết kiệm: 3.00 MB");

    // Each tick is one second, so 75 ticks read as 01:15.
    for (int i = 0; i < 75; ++i)
        ProgressWindowProbe::tick_clock(window);
    EXPECT_EQ(label(window, "lbl_clock")->text(), "⏱️ 01:15");

    // A nonzero count of other files makes their label visible; with none the label stays hidden.
    BranchProgressLoadingDialog branch(&worker, QStringLiteral("/tmp/C_1MB"), 2, 5);
    EXPECT_TRUE(label(branch, "lbl_other_count")->isVisibleTo(&branch));
    EXPECT_EQ(label(branch, "lbl_other_count")->text(), "📷 Tệp khác: 5");
}

TEST(ProgressWindow, StaysUntilTheWorkerHasEnded)
{
    // ScriptedPrompts answers the message boxes the window opens and records their text, so no
    // dialog blocks the test.
    ScriptedPrompts prompts;
    HeldWorker worker;
    BranchProgressLoadingDialog window(&worker, QStringLiteral("/tmp/Ho so"), 3, 0, 1);
    // The worker is started and held in run(), so the window sees a live thread throughout.
    worker.start();
    window.show();

    // Escape during the run asks; No keeps the run and the window.
    prompts.answer_standard(QMessageBox::No);
    // Escape during a run opens the stop question instead of closing the window. The scripted No
    // leaves the worker uncancelled.
    press_key(&window, Qt::Key_Escape);
    ASSERT_EQ(prompts.messages.size(), 1);
    EXPECT_EQ(prompts.messages[0].text, "Tiến trình đang nén PDF. Bạn có muốn dừng lại không?");
    EXPECT_TRUE(window.isVisible());
    EXPECT_FALSE(worker.is_cancelled());

    // The stop button asks, then waits for the summary.
    prompts.answer_standard(QMessageBox::Yes);
    // After Yes the worker is cancelled and the button disabled, but the window only changes its
    // status. It then waits for on_finished to say how the run ended.
    button(window, "btn_stop")->click();
    EXPECT_TRUE(worker.is_cancelled());
    EXPECT_FALSE(button(window, "btn_stop")->isEnabled());
    EXPECT_EQ(label(window, "lbl_status")->text(), "⏳ Đang dừng an toàn...");

    // A stopped run: "Đã dừng", only "Đóng", no closing by itself.
    window.on_finished(summary(true));
    EXPECT_EQ(label(window, "lbl_percent")->text(), "Đã dừng");
    EXPECT_FALSE(button(window, "btn_stop")->isVisibleTo(&window));
    EXPECT_FALSE(button(window, "btn_finish")->isVisibleTo(&window));
    EXPECT_TRUE(button(window, "btn_close")->isVisibleTo(&window));
    EXPECT_FALSE(guitest::child<ModernSpinnerWidget>(window, "spinner")->is_running());

    // "Đóng" while the thread still runs: the window stays until it has ended.
    button(window, "btn_close")->click();
    guitest::pump(20);
    EXPECT_TRUE(window.isVisible());
    worker.release();
    ASSERT_TRUE(guitest::wait_until([&] { return !window.isVisible(); }));
    EXPECT_EQ(window.result(), QDialog::Accepted);
}

// A stop asked for through the stop button or Escape stays shown while the
// worker finishes its file: the status keeps saying so, the stop button looks
// disabled; the summary then tells how the run ended.
TEST(ProgressWindow, AStopAskedForStaysShownUntilTheSummary)
{
    // The same checks run for both ways of asking to stop, and each pass builds its own worker and
    // window.
    for (const bool by_escape : {false, true}) {
        SCOPED_TRACE(by_escape ? "Escape" : "stop button");
        ScriptedPrompts prompts;
        HeldWorker worker;
        BranchProgressLoadingDialog window(&worker, QStringLiteral("/tmp/Ho so"), 3, 0, 0);
        worker.start();
        window.show();
        window.on_progress(10, "Đang nén tệp (1/3)", "a.pdf", "Đang xử lý trang 1/4");
        // Samples the stop button's background near its left edge at mid height. This detects the
        // disabled look from pixels, not from the enabled flag.
        const auto background = [&] {
            const QImage shot = button(window, "btn_stop")->grab().toImage();
            return shot.pixelColor(10, shot.height() / 2);
        };
        const QColor enabled = background();

        prompts.answer_standard(QMessageBox::Yes);
        if (by_escape)
            press_key(&window, Qt::Key_Escape);
        else
            button(window, "btn_stop")->click();
        ASSERT_TRUE(worker.is_cancelled());
        EXPECT_NE(background(), enabled);
        // Progress after the stop still updates the percent and the detail, but the status keeps
        // the stopping text.
        window.on_progress(20, "Đang nén tệp (1/3)", "a.pdf", "Đang xử lý trang 2/4");
        EXPECT_EQ(label(window, "lbl_status")->text(), "⏳ Đang dừng an toàn...");
        EXPECT_EQ(label(window, "lbl_percent")->text(), "20.0%");
        EXPECT_EQ(label(window, "lbl_detail")->text(), "Đang xử lý trang 2/4");

        // A summary that is not cancelled wins: the window reports a completed run even though a
        // stop was asked.
        window.on_finished(summary(false));
        EXPECT_EQ(label(window, "lbl_status")->text(), "🎉 ĐÃ NÉN XONG!");
        // Releasing and then waiting lets the thread end before the worker is destroyed at the end
        // of the pass. Destroying a QThread that is still running is fatal in Qt.
        worker.release();
        worker.wait();
    }

    // The run ends while the stop question is open: a Yes then stops nothing and
    // leaves the finished window as it is.
    ScriptedPrompts prompts;
    HeldWorker worker;
    BranchProgressLoadingDialog window(&worker, QStringLiteral("/tmp/Ho so"), 3, 0, 0);
    int stops = 0;
    QObject::connect(&window, &BranchProgressLoadingDialog::stop_requested, [&] { ++stops; });
    worker.start();
    window.show();
    // The prompt hook finishes the run while the question is open and then answers Yes,
    // reproducing a run that ends under the question.
    prompts.on_message = [&](const prompts::Message &, prompts::Answer &answer) {
        window.on_finished(summary(false));
        answer = {QMessageBox::Yes, -1};
        return true;
    };
    // Because the run ended first, the Yes neither emits stop_requested nor cancels the worker,
    // and the completed status stays.
    button(window, "btn_stop")->click();
    EXPECT_EQ(label(window, "lbl_status")->text(), "🎉 ĐÃ NÉN XONG!");
    EXPECT_EQ(stops, 0);
    EXPECT_FALSE(worker.is_cancelled());
    worker.release();
    worker.wait();
}

TEST(ProgressWindow, ACompletedRunClosesItselfAndAnErrorWaits)
{
    ScriptedPrompts prompts;
    {
        HeldWorker worker;
        BranchProgressLoadingDialog window(&worker, QStringLiteral("/tmp/Ho so"), 3, 0, 10);
        worker.start();
        window.show();
        // A completed summary fills the window: the bar at 1000, the ratio shown without its sign
        // and the folder by its name.
        window.on_finished(summary(false));
        EXPECT_EQ(label(window, "lbl_percent")->text(), "100.0%");
        EXPECT_EQ(guitest::child<QProgressBar>(window, "progress_bar")->value(), 1000);
        EXPECT_EQ(label(window, "lbl_status")->text(), "🎉 ĐÃ NÉN XONG!");
        EXPECT_EQ(label(window, "lbl_file")->text(), "Đã xử lý 2/3 tệp PDF • Tiết kiệm: 40.0%");
        EXPECT_EQ(label(window, "lbl_detail")->text(), "Thư mục: Ho so");
        EXPECT_EQ(label(window, "lbl_countdown")->text(), "Tự động đóng và cập nhật bảng sau 1.5s...");
        EXPECT_TRUE(button(window, "btn_finish")->isVisibleTo(&window));
        // Once the thread has ended, the window closes itself without any prompt.
        worker.release();
        ASSERT_TRUE(guitest::wait_until([&] { return !window.isVisible(); }));
        EXPECT_TRUE(prompts.messages.isEmpty());
    }
    {
        HeldWorker worker;
        BranchProgressLoadingDialog window(&worker, QStringLiteral("/tmp/Ho so"), 3, 0, 10);
        worker.start();
        window.show();
        // An error shows in the status with a prefix. Unlike a completed run, the window stays
        // after the worker ends until the close button is pressed.
        window.on_error(QStringLiteral("Không thể tạo thư mục đích: x"));
        EXPECT_EQ(label(window, "lbl_status")->text(), "❌ Lỗi: Không thể tạo thư mục đích: x");
        worker.release();
        worker.wait();
        guitest::pump(50);
        EXPECT_TRUE(window.isVisible());
        button(window, "btn_close")->click();
        EXPECT_FALSE(window.isVisible());
    }
}

}  // namespace

// A screen reader hears the chart by its name and the pages over the limit.
TEST(PageSizeChart, ReadsAsItsPagesOverTheLimit)
{
    // One chart is reused, so each case also checks that set_sizes replaces the accessible
    // description.
    PageSizeChart chart;
    const struct {
        std::vector<std::int64_t> sizes;
        const char *described;
    } cases[] = {
        {{}, "Chưa có trang nào"},
        {{1000, 2000}, "2 trang, không trang nào vượt 1 MB"},
        {{1000, MiB + MiB / 5, 3 * MiB}, "3 trang, 2 trang vượt 1 MB: trang 2 (1.20 MB), trang 3 (3.00 MB)"},
    };
    // Pages strictly over 1 MiB are listed with 1-based numbers and their sizes; MiB + MiB / 5 =
    // 1258291 bytes prints as 1.20 MB. A list with no page over the limit still states the page
    // count.
    for (const auto &c : cases) {
        chart.set_sizes(c.sizes);
        QAccessibleInterface *face = QAccessible::queryAccessibleInterface(&chart);
        EXPECT_EQ(face->text(QAccessible::Name), "Biểu đồ dung lượng từng trang");
        EXPECT_EQ(face->text(QAccessible::Description), QString::fromUtf8(c.described));
    }
}
