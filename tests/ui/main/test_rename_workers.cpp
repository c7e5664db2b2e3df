// The rename tab's workers on real folders: every progress step in order, their
// own rules, cooperative cancel; and dismissing a progress dialog is no cancel.

#include "engine/ruleset_manager.h"
#include "support_gui/gui_helpers.h"
#include "ui/main/rename_worker.h"
#include "ui/main/scan_worker.h"
#include "ui/main/work_progress.h"

#include <QDir>
#include <QProgressDialog>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <optional>

using namespace guitest;

namespace {

// Runs the scan and rename workers on their own threads against folders of generated PDFs and
// checks what reaches the GUI thread. Receiver collects each progress step and each finished
// payload, and these only arrive once wait_until or pump spins the event loop. The cancel tests
// instead connect progress with Qt::DirectConnection, so the handler runs on the worker thread and
// calls request_cancel during the first step, which pins down exactly how far the worker got.
// RenameWorkerTest scans twelve files in SetUp, under a TempHome, before each rename. The last
// test checks that dismiss_progress_dialog hides a dialog without emitting canceled, while close
// emits it once.
struct Step {
    int current;
    int total;
    QString message;
};

// Writes files numbered 1 up to files, each holding its own number, with a two-digit code that
// cycles 02..99 then 01: i=1 gives "02 scan 1.pdf", i=98 gives "99 scan 98.pdf" and i=99 gives "01
// scan 99.pdf".
QString folder_of(QTemporaryDir &root, int files)
{
    for (int i = 1; i <= files; ++i)
        testutil::write_file(root.filePath(QStringLiteral("%1 scan %2.pdf").arg(i % 99 + 1, 2, 10, QChar(u'0')).arg(i)),
                             QByteArray::number(i));
    return root.path();
}

// Receives a worker's signals on the GUI thread.
struct Receiver : QObject {
    // steps grows on every progress signal; items and counts stay empty until the matching
    // finished signal arrives, which is what the waits poll for.
    std::vector<Step> steps;
    std::optional<PreviewItemList> items;
    std::optional<std::pair<int, int>> counts;
    QStringList logs;

    void watch(RunWorker *worker)
    {
        // Appends each step as it is delivered; the tests read steps only after the worker has
        // finished and the event loop has been spun.
        worker->on_progress(this, [this](int c, int t, const QString &m) { steps.push_back({c, t, m}); });
    }
};

}  // namespace

TEST(ScanWorker, DeliversEveryStepInOrderThenTheItems)
{
    QTemporaryDir root;
    const QString folder = folder_of(root, 300);
    RenamerEngine engine(RulesetManager::get_builtin_rules());
    ScanWorker worker(engine, folder, {".pdf"}, false, false);
    Receiver receiver;
    receiver.watch(&worker);
    QObject::connect(&worker, &ScanWorker::finished_signal, &receiver,
                     [&](const PreviewItemList &items) { receiver.items = items; });
    worker.start();
    // Nothing is received while the worker runs, so it has to hold back without losing a step.
    ASSERT_TRUE(worker.wait(20000));
    // wait() has returned but the finished signal may still be queued; spinning the loop until
    // items is set delivers it.
    ASSERT_TRUE(wait_until([&] { return receiver.items.has_value(); }));

    // One step per file: 300 files must give exactly 300 steps numbered 1..300 against a total of
    // 300, so none was dropped or merged.
    ASSERT_EQ(receiver.steps.size(), 300u);
    for (int i = 0; i < 300; ++i) {
        EXPECT_EQ(receiver.steps[static_cast<size_t>(i)].current, i + 1);
        EXPECT_EQ(receiver.steps[static_cast<size_t>(i)].total, 300);
    }
    EXPECT_TRUE(receiver.steps.back().message.startsWith(QStringLiteral("🔍 ")));
    // The worker's items must match a direct engine scan of the same folder, name for name and in
    // the same order.
    const std::vector<PreviewItem> direct = engine.scan_directory(folder, {".pdf"});
    ASSERT_EQ(receiver.items->size(), direct.size());
    for (size_t i = 0; i < direct.size(); ++i)
        EXPECT_EQ((*receiver.items)[i].new_name, direct[i].new_name);
}

TEST(ScanWorker, ScansWithTheRulesItWasGivenNotLaterEdits)
{
    QTemporaryDir root;
    testutil::touch(root.filePath("01 scan.pdf"));
    auto rules = std::make_shared<RuleMap>(RuleMap{{"01", "01.Ly_lich"}});
    RenamerEngine engine(rules);
    // The worker is built before the edit below, so the expected 01.Ly_lich.pdf shows it scans
    // with the rules as they stood at construction.
    ScanWorker worker(engine, root.path(), {".pdf"}, false, false);
    rules->set("01", "01.Da_sua");   // the catalogue edited in place after the scan began
    std::optional<PreviewItemList> items;
    QObject::connect(&worker, &ScanWorker::finished_signal, &worker, [&](const PreviewItemList &r) { items = r; });
    worker.start();
    // Waits for both the payload and the thread's end, so nothing is still running when the locals
    // go away.
    ASSERT_TRUE(wait_until([&] { return items.has_value() && worker.isFinished(); }));
    ASSERT_EQ(items->size(), 1u);
    EXPECT_EQ(items->front().new_name, "01.Ly_lich.pdf");
}

TEST(ScanWorker, CancelEndsTheScanWithoutAResult)
{
    QTemporaryDir root;
    const QString folder = folder_of(root, 50);
    RenamerEngine engine(RulesetManager::get_builtin_rules());
    ScanWorker worker(engine, folder, {".pdf"}, false, false);
    int steps = 0;
    bool finished = false;
    // DirectConnection runs this handler on the worker thread inside the first progress emission,
    // so cancel is requested before a second file is reached.
    QObject::connect(
        &worker, &RunWorker::progress_signal, &worker,
        [&](int, int, const QString &) {
            ++steps;
            worker.request_cancel();
        },
        Qt::DirectConnection);
    QObject::connect(&worker, &ScanWorker::finished_signal, &worker, [&] { finished = true; });
    worker.start();
    ASSERT_TRUE(worker.wait(10000));
    // Gives any queued finished signal the chance to arrive before the test asserts that it never
    // came.
    pump(50);
    EXPECT_EQ(steps, 1);
    EXPECT_FALSE(finished);
}

class RenameWorkerTest : public ::testing::Test {
protected:
    // Each test starts from twelve freshly scanned items of the fixture's folder; only READY ones
    // are expected to be renamed.
    void SetUp() override
    {
        folder = folder_of(root, 12);
        items = engine.scan_directory(folder, {".pdf"});
    }
    // Counts READY items whose target now exists, and for each of them also checks that the
    // original is gone, so a copy would fail the test.
    int count_renamed() const
    {
        int renamed = 0;
        for (const PreviewItem &item : items)
            if (item.status == PreviewStatus::READY && QFileInfo::exists(item.new_path)) {
                EXPECT_FALSE(QFileInfo::exists(item.original_path));
                ++renamed;
            }
        return renamed;
    }

    TempHome home;   // the rename journal lives under HOME
    QTemporaryDir root;
    QString folder;
    RenamerEngine engine{RulesetManager::get_builtin_rules()};
    std::vector<PreviewItem> items;
};

TEST_F(RenameWorkerTest, RenamesThroughTheGivenEngineAndReportsCounts)
{
    const auto ready = std::count_if(items.begin(), items.end(),
                                     [](const PreviewItem &i) { return i.status == PreviewStatus::READY; });
    ASSERT_GT(ready, 0);
    // The worker gets the fixture's engine by pointer, so the renames and their undo history go
    // through that engine.
    RenameWorker worker(&engine, items);
    Receiver receiver;
    receiver.watch(&worker);
    QObject::connect(&worker, &RenameWorker::finished_signal, &receiver,
                     [&](int s, int e, const QStringList &logs) {
                         receiver.counts = {s, e};
                         receiver.logs = logs;
                     });
    worker.start();
    ASSERT_TRUE(wait_until([&] { return receiver.counts.has_value() && worker.isFinished(); }));
    EXPECT_EQ(receiver.counts->first, ready);
    EXPECT_EQ(receiver.counts->second, 0);
    // The step count must equal the READY count, so items that are not READY report no step.
    EXPECT_EQ(static_cast<long>(receiver.steps.size()), ready);
    EXPECT_EQ(count_renamed(), ready);
    // The undo history is the engine's, so the window can undo the batch.
    EXPECT_EQ(static_cast<long>(engine.last_history().size()), ready);
}

TEST_F(RenameWorkerTest, CancelStopsAtTheNextFileAndReportsWhatWasRenamed)
{
    RenameWorker worker(&engine, items);
    // Cancels from inside the first step on the worker thread; the file of that step is still
    // renamed, which is why one success is expected.
    QObject::connect(
        &worker, &RunWorker::progress_signal, &worker, [&](int, int, const QString &) { worker.request_cancel(); },
        Qt::DirectConnection);
    std::optional<std::pair<int, int>> counts;
    QStringList logs;
    QObject::connect(&worker, &RenameWorker::finished_signal, &worker, [&](int s, int e, const QStringList &l) {
        counts = {s, e};
        logs = l;
    });
    worker.start();
    ASSERT_TRUE(wait_until([&] { return counts.has_value() && worker.isFinished(); }));
    EXPECT_EQ(counts->first, 1);
    EXPECT_EQ(count_renamed(), 1);
    // The log must carry the worker's stop notice, which tells a cancelled batch from a complete
    // one.
    EXPECT_TRUE(logs.contains(QStringLiteral("⚠️ Tiến trình đổi tên đã được yêu cầu dừng lại an toàn.")));
}

TEST(ProgressDialogs, DismissingIsNoCancelUnlikeClose)
{
    QWidget parent;
    parent.show();
    // Runs the same dialog setup twice, dismissing on the first pass and closing on the second.
    for (const bool dismiss : {true, false}) {
        QPointer<WorkerProgressDialog> dialog = new WorkerProgressDialog(&parent, "t", "l", 10, 0);
        // A separate guard, so the final check holds whether the dialog was only hidden or already
        // deleted.
        const QPointer<WorkerProgressDialog> shown = dialog;
        dialog->show();
        int cancels = 0;
        QObject::connect(dialog, &QProgressDialog::canceled, [&] { ++cancels; });
        if (dismiss)
            dismiss_progress_dialog(dialog);
        else
            dialog->close();
        pump(10);
        // Dismissing must emit no canceled signal, while close emits it exactly once.
        EXPECT_EQ(cancels, dismiss ? 0 : 1) << (dismiss ? "dismiss" : "close");
        EXPECT_TRUE(!shown || !shown->isVisible());
    }
}
