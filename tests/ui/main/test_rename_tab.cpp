// The rename tab on a real folder: scan, preview, name edits, the batch through the
// confirmation dialog and the worker, the result, the journal record, the rescan and undo.

#include "services/naming_exclusion_store.h"
#include "support_gui/text_clipping.h"
#include "support_gui/window_fixture.h"
#include "ui/main/batch_rename_confirm_dialog.h"
#include "ui/main/file_table_actions.h"
#include "ui/main/rename_worker.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QProgressDialog>
#include <QSettings>
#include <QPushButton>
#include <QBrush>
#include <QTableWidget>
#include <QTimer>

#include <tuple>
#include <utility>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

using namespace guitest;
using testutil::list_dir;
using testutil::read_file;

namespace {

// Google Test UI tests that drive the rename tab of a real main window through the WindowTest
// fixture, using folders of files made on disk whose content the checks expect to equal their own
// name. Each test scans a folder into the preview table, reads cells by the column indices of this
// enum, and edits the new-name column to reach the tab's items. A batch is started by queueing a
// zero-delay callback that accepts the modal confirmation dialog and then clicking execute; the
// test then waits for the result box that prompts records. Checks then cover the files on disk,
// the log lines, the journal record, the rescan that follows, and undo.
enum { COL_STT, COL_ORIGINAL, COL_CODE, COL_RULE, COL_NEW, COL_STATUS };

// Titles of the boxes shown when a batch or an undo ends; wait_for_box and box look these up among
// the recorded prompts.
const QString kResultTitle = QStringLiteral("Kết quả đổi tên");
const QString kUndoTitle = QStringLiteral("Kết quả Hoàn tác");

using Filtered = std::pair<std::vector<PreviewItem>, std::vector<PreviewItem>>;

// Helpers shared by every test below; the window, prompts, folders and scan helpers come from the
// WindowTest base.
class RenameTabTest : public WindowTest {
protected:
    QTableWidget *table() const { return find<QTableWidget>("table_preview"); }
    // Finds the row by a linear search of the tab's preview items, so it relies on table rows
    // being in the same order as items(); returns -1 when no item has that original name.
    int row_of(const QString &original_name) const
    {
        for (size_t i = 0; i < items().size(); ++i)
            if (items()[i].original_name == original_name)
                return static_cast<int>(i);
        return -1;
    }
    // Writing the cell's text goes through the tab's own cell-change handling, which the tests
    // check feeds the name back into the item or refuses it.
    void edit_new_name(const QString &original_name, const QString &text)
    {
        const int row = row_of(original_name);
        // A fatal assertion in a helper only returns from the helper, so the calling test goes on
        // after a missing row.
        ASSERT_GE(row, 0) << original_name.toStdString();
        table()->item(row, COL_NEW)->setText(text);
    }
    // Starts the batch, accepting the confirmation dialog as it opens; returns
    // what the dialog handed over.
    Filtered start_batch()
    {
        // The click runs the modal dialog in its own event loop and returns only after it closes,
        // so the callback must be queued before the click; it runs inside that loop and fills
        // filtered before the click returns.
        Filtered filtered;
        QTimer::singleShot(0, [&] {
            auto *dialog = qobject_cast<BatchRenameConfirmDialog *>(QApplication::activeModalWidget());
            ASSERT_NE(dialog, nullptr);
            filtered = dialog->get_filtered_items();
            dialog->accept();
        });
        find<QPushButton>("btn_execute")->click();
        return filtered;
    }
    // The tab rescans after a batch or undo, so waiting only for the title could leave the rescan
    // running; requiring that the tab is neither scanning nor renaming makes the later item checks
    // see the rescanned list.
    bool wait_for_box(const QString &title)
    {
        return wait_until([&] { return prompts.titles().contains(title) && !tab().is_scanning() && !tab().is_renaming(); });
    }
    // Returns the first recorded message with that title, or nullptr; the pointer points into
    // prompts.messages.
    const prompts::Message *box(const QString &title) const
    {
        for (const prompts::Message &m : prompts.messages)
            if (m.title == title)
                return &m;
        return nullptr;
    }
    // Sorts a copy of the expected names because list_dir is compared as an ordered list; then
    // each file must still hold its own name as content, which proves no two files swapped names.
    void expect_original_files(const QString &folder, const QStringList &names)
    {
        QStringList sorted = names;
        sorted.sort();
        EXPECT_EQ(list_dir(folder), sorted);
        for (const QString &name : names)
            EXPECT_EQ(read_file(QDir(folder).filePath(name)), name.toUtf8());
    }
};

// Six files covering each preview state in the first test: three that need a new name, one already
// named to its rule, and two that the summary counts as having no rule.
const QStringList kNames = {"01 scan.pdf", "07 scan.pdf", "22 bang khen.pdf", "37 Don xin vao Dang.pdf",
                            "105 khac.pdf", "anh the.pdf"};

}  // namespace

TEST_F(RenameTabTest, WholeRoadScanEditConfirmRenameRecordRescanUndo)
{
    const QString folder = make_folder(kNames);
    scan(folder);

    // Preview: headers, one row per file, the tab's own status words, summary and log.
    QStringList headers;
    // Header texts are read in column order, so this also checks the COL_ indices used throughout.
    for (int c = 0; c < table()->columnCount(); ++c)
        headers << table()->horizontalHeaderItem(c)->text();
    EXPECT_EQ(headers, QStringList({"STT", "Tên File Gốc", "Mã Số", "Quy Tắc Khớp Tương Ứng", "Tên File Mới Dự Kiến",
                                    "Trạng Thái"}));
    ASSERT_EQ(table()->rowCount(), 6);
    EXPECT_EQ(column(table(), COL_STT), QStringList({"1", "2", "3", "4", "5", "6"}));
    const int r01 = row_of("01 scan.pdf");
    EXPECT_EQ(table()->item(r01, COL_CODE)->text(), "01");
    EXPECT_EQ(table()->item(r01, COL_STATUS)->text(), "Cần đổi tên");
    EXPECT_EQ(table()->item(row_of("37 Don xin vao Dang.pdf"), COL_STATUS)->text(), "Đã đúng tên");
    EXPECT_EQ(table()->item(row_of("105 khac.pdf"), COL_STATUS)->text(), "Không khớp");
    EXPECT_EQ(table()->item(row_of("anh the.pdf"), COL_STATUS)->text(), "Không khớp");
    EXPECT_EQ(find<QLabel>("lbl_summary")->text(), "Tổng số: 6 file | Đã khớp: 4 | Chưa có quy tắc: 2");
    EXPECT_EQ(log_lines().last(), "✅ Hoàn tất phân tích 6 file.");
    // Only the new-name column is open to editing; the original name is fixed.
    EXPECT_FALSE(table()->item(r01, COL_ORIGINAL)->flags() & Qt::ItemIsEditable);
    EXPECT_TRUE(table()->item(r01, COL_NEW)->flags() & Qt::ItemIsEditable);
    // The look: number, code and status centred; the code amber, a new name green only when ready.
    const int r105 = row_of("105 khac.pdf");
    // Each entry is row, column, whether centred, and the foreground colour name; an empty colour
    // means no foreground was set, as for the row with no proposal.
    const std::vector<std::tuple<int, int, bool, QString>> looks = {
        {r01, COL_STT, true, ""},       {r01, COL_ORIGINAL, false, ""}, {r01, COL_CODE, true, "#d97706"},
        {r01, COL_RULE, false, ""},     {r01, COL_NEW, false, "#16a34a"}, {r01, COL_STATUS, true, ""},
        {r105, COL_CODE, true, "#d97706"}, {r105, COL_NEW, false, ""}};
    for (const auto &[row, col, centred, colour] : looks) {
        const QTableWidgetItem *cell = table()->item(row, col);
        EXPECT_EQ(cell->textAlignment() == Qt::AlignCenter, centred) << row << "," << col;
        const QVariant fg = cell->data(Qt::ForegroundRole);
        // An unset foreground role gives an invalid variant, mapped to an empty string so it can
        // be compared with "".
        EXPECT_EQ(fg.isValid() ? fg.value<QBrush>().color().name() : QString(), colour) << row << "," << col;
    }

    // The user names one file himself.
    edit_new_name("07 scan.pdf", "07.Quyet_dinh_rieng.pdf");
    // An edit updates both the name and the full path, joined with the scanned folder.
    EXPECT_EQ(item_named("07 scan.pdf")->new_name, "07.Quyet_dinh_rieng.pdf");
    EXPECT_EQ(item_named("07 scan.pdf")->new_path, QDir(folder).filePath("07.Quyet_dinh_rieng.pdf"));

    const Filtered filtered = start_batch();
    const auto &[to_rename, excluded] = filtered;
    ASSERT_FALSE(to_rename.empty());
    // While the batch runs nothing may touch its engine or its files.
    EXPECT_TRUE(tab().is_renaming());
    EXPECT_FALSE(find<QPushButton>("btn_execute")->isEnabled());
    EXPECT_FALSE(find<QPushButton>("btn_undo")->isEnabled());
    EXPECT_FALSE(find<QPushButton>("btn_refresh")->isEnabled());
    EXPECT_FALSE(find<QCheckBox>("chk_recursive")->isEnabled());
    EXPECT_FALSE(find<QLineEdit>("txt_rule_code")->isEnabled());
    EXPECT_FALSE(find<QPushButton>("btn_reset_rules")->isEnabled());
    for (const char *name : {"btn_auto_delete_invalid", "btn_temp_recovery", "btn_rotate_right"})
        EXPECT_FALSE(find<QPushButton>(name)->isEnabled()) << name;
    EXPECT_TRUE(tab().table_actions().files_locked());
    // The default exclusion settings may leave nothing excluded; only when files were excluded
    // must the log list each one by code and name.
    if (!excluded.empty()) {
        EXPECT_TRUE(log_lines().contains(
            QStringLiteral("🚫 Danh sách %1 file bị loại trừ (giữ nguyên tên gốc):").arg(excluded.size())));
        for (const PreviewItem &item : excluded)
            EXPECT_TRUE(log_lines().contains(QStringLiteral("   • [%1] %2 -> BỎ QUA").arg(item.code, item.original_name)));
    }
    // Counts the recorded prompts so that the undo click below can be shown to add none.
    const qsizetype asked = prompts.messages.size();
    find<QPushButton>("btn_undo")->click();   // refused while the batch runs: not even asked
    EXPECT_EQ(prompts.messages.size(), asked);

    ASSERT_TRUE(wait_for_box(kResultTitle));
    const int n = static_cast<int>(to_rename.size());
    EXPECT_EQ(box(kResultTitle)->text,
              QStringLiteral("Đã thực hiện xong!\n- Thành công: %1 file\n- Lỗi/Bỏ qua: 0 file").arg(n));
    // Each renamed file must be gone under its old path and hold its old content under the new
    // one.
    for (const PreviewItem &item : to_rename) {
        EXPECT_FALSE(QFileInfo::exists(item.original_path)) << item.original_name.toStdString();
        EXPECT_EQ(read_file(item.new_path), item.original_name.toUtf8());
    }
    for (const PreviewItem &item : excluded)
        EXPECT_TRUE(QFileInfo::exists(item.original_path));
    EXPECT_TRUE(QFileInfo::exists(QDir(folder).filePath("07.Quyet_dinh_rieng.pdf")));
    // The log holds one success line for each file of the batch.
    EXPECT_EQ(log_lines().filter(QStringLiteral("THÀNH CÔNG:")).size(), n);

    // One journal record, then a rescan of the renamed folder with the actions back.
    ASSERT_EQ(w->activity_logger->logs.size(), 1u);
    const ActivityRecord &record = w->activity_logger->logs.front();
    EXPECT_EQ(record.event_type, ActivityType::RENAME);
    EXPECT_EQ(record.description, QStringLiteral("Đã chuẩn hóa thành công %1 tệp PDF tại: %2").arg(n).arg(folder));
    EXPECT_EQ(record.count, n);
    EXPECT_TRUE(read_file(home.path() + "/.velmoran_activity/activity_shared.json").contains("\"RENAME\""));
    ASSERT_NE(item_named("07.Quyet_dinh_rieng.pdf"), nullptr);
    // After the rescan the file first named with code 01 shows under its proposed name and is
    // already correct.
    EXPECT_EQ(item_named("01.Ly_lich_nguoi_xin_vao_Dang.pdf")->status, PreviewStatus::SAME_NAME);
    // The last log line is the rescan's completion line, which shows the rescan has finished.
    EXPECT_EQ(log_lines().last(), "✅ Hoàn tất phân tích 6 file.");
    EXPECT_TRUE(find<QPushButton>("btn_execute")->isEnabled());
    EXPECT_TRUE(find<QPushButton>("btn_undo")->isEnabled());
    EXPECT_TRUE(find<QGroupBox>("grp_source")->isEnabled());
    EXPECT_TRUE(find<QLineEdit>("txt_rule_code")->isEnabled());
    for (const char *name : {"btn_auto_delete_invalid", "btn_temp_recovery", "btn_rotate_right"})
        EXPECT_TRUE(find<QPushButton>(name)->isEnabled()) << name;
    EXPECT_FALSE(tab().table_actions().files_locked());

    // Undo puts every file back under its old name and content, and records nothing.
    prompts.answer_standard(QMessageBox::Yes);
    find<QPushButton>("btn_undo")->click();
    ASSERT_TRUE(wait_for_box(kUndoTitle));
    EXPECT_EQ(box(kUndoTitle)->text, QStringLiteral("Hoàn tác xong!\n- Phục hồi: %1 file\n- Lỗi: 0 file").arg(n));
    expect_original_files(folder, kNames);
    // Undo leaves the journal at its single record.
    EXPECT_EQ(w->activity_logger->logs.size(), 1u);
    EXPECT_NE(item_named("01 scan.pdf"), nullptr);
}

// Codes stored as excluded keep their files out of the batch and are listed in the log.
TEST_F(RenameTabTest, StoredExclusionsKeepTheirFilesAndAreListed)
{
    {
        // The settings object is scoped and synced so the stored mode and codes are on disk before
        // the scan reads them.
        std::unique_ptr<QSettings> settings(open_exclusion_settings());
        settings->setValue("mode", "EXCLUDE");
        settings->setValue("excluded_codes", "01,07");
        settings->sync();
    }
    const QString folder = make_folder(kNames);
    scan(folder);
    const Filtered filtered = start_batch();
    ASSERT_EQ(filtered.second.size(), 2u);
    const QStringList log = log_lines();
    EXPECT_TRUE(log.contains("🚫 Danh sách 2 file bị loại trừ (giữ nguyên tên gốc):"));
    EXPECT_TRUE(log.contains("   • [01] 01 scan.pdf -> BỎ QUA"));
    EXPECT_TRUE(log.contains("   • [07] 07 scan.pdf -> BỎ QUA"));
    ASSERT_TRUE(wait_for_box(kResultTitle));
    EXPECT_TRUE(QFileInfo::exists(QDir(folder).filePath("01 scan.pdf")));
    EXPECT_TRUE(QFileInfo::exists(QDir(folder).filePath("07 scan.pdf")));
    // A file whose code is not excluded is still renamed.
    EXPECT_FALSE(QFileInfo::exists(QDir(folder).filePath("22 bang khen.pdf")));
}

TEST_F(RenameTabTest, CancelledScanKeepsThePreviousTable)
{
    scan(make_folder({"01 a.pdf", "02 b.pdf"}, "first"));
    const QStringList shown = column(table(), COL_ORIGINAL);
    const QString summary = find<QLabel>("lbl_summary")->text();

    // Starts a second scan and cancels it through its progress dialog; the tab must stop scanning
    // at once.
    set_folder(make_folder({"03 c.pdf", "04 d.pdf", "05 e.pdf"}, "second"));
    tab().update_preview();
    emit find<QProgressDialog>("scan_progress_dialog")->canceled();
    EXPECT_FALSE(tab().is_scanning());
    // Gives the event loop time for any results the stopped scan had queued, which must not reach
    // the table.
    pump(200);   // whatever the stopped scan had sent is ignored

    // The table, the items and the summary still show the first folder.
    EXPECT_EQ(column(table(), COL_ORIGINAL), shown);
    EXPECT_EQ(items().size(), 2u);
    EXPECT_EQ(find<QLabel>("lbl_summary")->text(), summary);
    EXPECT_EQ(log_lines().last(), "⚠️ Đã hủy đợt phân tích danh sách tệp tin.");
    EXPECT_TRUE(find<QPushButton>("btn_execute")->isEnabled());
}

TEST_F(RenameTabTest, FinishedScanLogsEveryFifteenthStepAndClosesItsDialogWithoutCancelling)
{
    QStringList names;
    // Names 01 to 31 padded to two digits, so the log lines below carry the same padded names.
    for (int i = 1; i <= 31; ++i)
        names << QStringLiteral("%1 scan.pdf").arg(i, 2, 10, QChar(u'0'));
    scan(make_folder(names));
    // Progress is logged at steps 15 and 30 and at the last step, 31, then the completion line;
    // the other 28 steps log nothing.
    EXPECT_EQ(log_lines(), QStringList({"🔍 🔍 Đang phân tích file (15/31): 15 scan.pdf",
                                        "🔍 🔍 Đang phân tích file (30/31): 30 scan.pdf",
                                        "🔍 🔍 Đang phân tích file (31/31): 31 scan.pdf",
                                        "✅ Hoàn tất phân tích 31 file."}));
    // Once the scan ends its progress dialog no longer exists, and the progress bar stands at its
    // maximum.
    EXPECT_EQ(w->findChild<QProgressDialog *>("scan_progress_dialog"), nullptr);
    EXPECT_EQ(table()->rowCount(), 31);
    EXPECT_EQ(find<QProgressBar>("progress_bar")->value(), find<QProgressBar>("progress_bar")->maximum());
}

TEST_F(RenameTabTest, CancelledBatchStillReportsWhatItRenamed)
{
    QStringList names;
    for (int i = 1; i <= 60; ++i)
        names << QStringLiteral("%1 scan.pdf").arg(i, 2, 10, QChar(u'0'));
    // Three subfolders of 60 files give 180 items, enough that the batch is still running when the
    // first progress arrives.
    for (const char *sub : {"a", "b", "c"})
        make_folder(names, QLatin1String(sub));
    {
        // The blocker keeps toggled from firing, so checking the box runs none of its handlers
        // before scan() is called.
        const QSignalBlocker block(find<QCheckBox>("chk_recursive"));
        find<QCheckBox>("chk_recursive")->setChecked(true);
    }
    scan(root.path());
    ASSERT_EQ(items().size(), 180u);

    const Filtered filtered = start_batch();
    ASSERT_TRUE(tab().is_renaming());
    QProgressDialog *dialog = find<QProgressDialog>("rename_progress_dialog");
    // The user cancels once the first progress has shown.
    bool cancelled = false;
    // Connects to the running worker's progress; std::exchange returns the previous value, so
    // canceled is emitted only on the first progress.
    QObject::connect(find<RenameWorker>(QString()), &RunWorker::progress_signal, w.get(), [&] {
        if (!std::exchange(cancelled, true))
            emit dialog->canceled();
    });
    // On a loaded machine the worker may report its last progress before the connection.
    ASSERT_TRUE(wait_until([&] { return cancelled || !tab().is_renaming(); }));
    if (tab().is_renaming()) {
        EXPECT_FALSE(find<QPushButton>("btn_execute")->isEnabled());
    }
    ASSERT_TRUE(wait_for_box(kResultTitle));

    int renamed = 0, untouched = 0;
    // Each file of the batch must be under exactly one of its two paths with its content
    // unchanged; the moved ones are counted against the result box.
    for (const PreviewItem &item : filtered.first) {
        const bool moved = QFileInfo::exists(item.new_path);
        EXPECT_NE(moved, QFileInfo::exists(item.original_path)) << item.original_name.toStdString();
        EXPECT_EQ(read_file(moved ? item.new_path : item.original_path), item.original_name.toUtf8());
        (moved ? renamed : untouched)++;
    }
    // A stopped batch reports only what it renamed and counts the files it left as neither errors
    // nor skipped.
    EXPECT_EQ(box(kResultTitle)->text,
              QStringLiteral("Đã thực hiện xong!\n- Thành công: %1 file\n- Lỗi/Bỏ qua: 0 file").arg(renamed));
    if (untouched > 0) {
        EXPECT_TRUE(log_lines().contains(QStringLiteral("⚠️ Tiến trình đổi tên đã được yêu cầu dừng lại an toàn.")));
    }
    if (renamed > 0) {
        // The journal record counts only the files the stopped batch actually renamed.
        EXPECT_EQ(w->activity_logger->logs.front().count, renamed);
    }
    EXPECT_TRUE(find<QPushButton>("btn_execute")->isEnabled());
}

TEST_F(RenameTabTest, EditedNamesReachTheirItemsAndRefusedOnesShowTheProposalAgain)
{
    const QString folder = make_folder({"01 scan.pdf", "anh the.pdf"});
    scan(folder);
    const PreviewItem before = *item_named("01 scan.pdf");
    // A blank name and a path that climbs back out are refused: the item keeps its proposal and
    // the cell shows it again.
    for (const QString &refused : {QStringLiteral("   "), QStringLiteral("sub/..")}) {
        edit_new_name("01 scan.pdf", refused);
        EXPECT_EQ(item_named("01 scan.pdf")->new_name, before.new_name);
        EXPECT_EQ(table()->item(row_of("01 scan.pdf"), COL_NEW)->text(), before.display_new);
    }
    // Spaces around the typed name are trimmed, so it equals the current name and the file counts
    // as already correct.
    edit_new_name("01 scan.pdf", "  01 scan.pdf ");
    EXPECT_EQ(item_named("01 scan.pdf")->status, PreviewStatus::SAME_NAME);
    EXPECT_EQ(table()->item(row_of("01 scan.pdf"), COL_STATUS)->text(), "Đã đúng tên");

    // A file without a code joins the batch once it is given a name; other columns are not read back.
    edit_new_name("anh the.pdf", "99.Anh_the.pdf");
    EXPECT_EQ(item_named("anh the.pdf")->new_path, QDir(folder).filePath("99.Anh_the.pdf"));
    EXPECT_EQ(item_named("anh the.pdf")->status, PreviewStatus::READY);
    EXPECT_EQ(table()->item(row_of("anh the.pdf"), COL_STATUS)->text(), "Cần đổi tên");
    // Only the new-name column is read back; text written into the original-name cell leaves the
    // item alone.
    table()->item(row_of("anh the.pdf"), COL_ORIGINAL)->setText("khac.pdf");
    EXPECT_EQ(item_named("anh the.pdf")->original_name, "anh the.pdf");
}

// A name typed without its extension renames the PDF to that name with ".pdf",
// so it stays a PDF and stays in the list.
TEST_F(RenameTabTest, NameEditedWithoutAnExtensionKeepsTheFilesOwn)
{
    const QString folder = make_folder({"02 scan.pdf"});
    scan(folder);
    edit_new_name("02 scan.pdf", "02.Ban_sao_ly_lich");
    // The cell shows the name with ".pdf" appended.
    EXPECT_EQ(table()->item(row_of("02 scan.pdf"), COL_NEW)->text(), "02.Ban_sao_ly_lich.pdf");
    start_batch();
    ASSERT_TRUE(wait_for_box(kResultTitle));
    EXPECT_EQ(list_dir(folder), QStringList{"02.Ban_sao_ly_lich.pdf"});
    // The rescan lists the renamed file under its new name.
    ASSERT_EQ(items().size(), 1u);
    EXPECT_EQ(items()[0].original_name, "02.Ban_sao_ly_lich.pdf");
}

TEST_F(RenameTabTest, NameThatIsNotUtf8CannotBeGivenANewName)
{
    const QString folder = make_folder({"05 b.pdf"});
    // The file name is built as raw bytes and made with POSIX calls, because a QString path cannot
    // hold a name that is not valid UTF-8.
    const QByteArray raw = QFile::encodeName(folder) + "/01 h\xE0.pdf";
    ::close(::open(raw.constData(), O_CREAT | O_WRONLY, 0644));
    scan(folder);
    ASSERT_EQ(items().size(), 2u);
    // The raw name starts with "01", so it is the first item.
    const PreviewItem &item = items()[0];
    EXPECT_EQ(item.status, PreviewStatus::UNREADABLE_NAME);
    EXPECT_EQ(table()->item(0, COL_STATUS)->text(), "Tên file không phải UTF-8 hợp lệ, không thể đổi tên");
    EXPECT_FALSE(table()->item(0, COL_NEW)->flags() & Qt::ItemIsEditable);
    // Even text set by code is refused: the status stays and the cell goes back to its display
    // text.
    table()->item(0, COL_NEW)->setText("01.Moi.pdf");
    EXPECT_EQ(items()[0].status, PreviewStatus::UNREADABLE_NAME);
    EXPECT_EQ(table()->item(0, COL_NEW)->text(), item.display_new);
    ::unlink(raw.constData());
}

// Makes a file two folders deep, then scans the root recursively.
TEST_F(RenameTabTest, RecursiveScanShowsRelativePathsAndAnEditKeepsTheLastPart)
{
    make_folder({"01 scan.pdf"}, "Chi bo 1/100000000001_Nguyen Van Long Dai");
    {
        const QSignalBlocker block(find<QCheckBox>("chk_recursive"));
        find<QCheckBox>("chk_recursive")->setChecked(true);
    }
    scan(root.path());
    ASSERT_EQ(table()->rowCount(), 1);
    const QString member = QStringLiteral("Chi bo 1/100000000001_Nguyen Van Long Dai/");
    // Both name columns show the path relative to the scanned root.
    EXPECT_EQ(table()->item(0, COL_ORIGINAL)->text(), member + "01 scan.pdf");
    EXPECT_TRUE(table()->item(0, COL_NEW)->text().startsWith(member + "01."));
    // Cut short before its end, a path keeps its file name whole beside the end
    // of its member folder (the member's name), in both name columns, and shows
    // whole as a tip.
    w->showNormal();
    w->resize(1366, 705);
    table()->setColumnWidth(COL_ORIGINAL, 170);
    pump();
    const QString proposed = table()->item(0, COL_NEW)->text().section(u'/', -1);
    QStringList shown;
    for (const QString &text : drawn_texts(w.get()))
        if (text.endsWith("/01 scan.pdf") || text.endsWith(u'/' + proposed))
            shown << text;
    ASSERT_EQ(shown.size(), 2) << drawn_texts(w.get()).join(" | ").toStdString();
    // A cut path starts with an ellipsis and keeps the end of its member folder and the whole file
    // name.
    for (const QString &text : shown)
        EXPECT_TRUE(text.startsWith(u'…') && text.contains("Long Dai/")) << text.toStdString();
    for (const int col : {COL_ORIGINAL, COL_RULE, COL_NEW})
        EXPECT_EQ(table()->item(0, col)->toolTip(), table()->item(0, col)->text());
    // An edit typed as a full relative path keeps only its last part as the new name, and the new
    // path stays inside the member folder.
    edit_new_name("01 scan.pdf", member + "01.Rieng.pdf");
    EXPECT_EQ(items()[0].new_name, "01.Rieng.pdf");
    EXPECT_EQ(items()[0].new_path, root.filePath(member + "01.Rieng.pdf"));
}

TEST_F(RenameTabTest, ExtensionsFieldDecidesWhichFilesAreListed)
{
    const QString folder = make_folder({"01 a.pdf", "02 b.PDF", "03 c.jpg"});
    const struct {
        QString extensions;
        int rows;
    } cases[] = {{"", 0}, {"pdf", 0}, {".pdf", 2}, {" .pdf , .jpg ,", 3}, {"*", 3}};
    // Each case rescans the same folder after setting the field.
    for (const auto &c : cases) {
        find<QLineEdit>("txt_extensions")->setText(c.extensions);
        scan(folder);
        EXPECT_EQ(table()->rowCount(), c.rows) << c.extensions.toStdString();
    }
}

TEST_F(RenameTabTest, FolderFieldNamingAFileOrNothing)
{
    scan(make_folder({"01 a.pdf"}));
    ASSERT_EQ(table()->rowCount(), 1);

    // A path to a file rather than a folder runs a full scan of nothing, with a zero summary and a
    // completion line.
    scan(root.filePath("d/01 a.pdf"));   // a file: an empty scan
    EXPECT_EQ(table()->rowCount(), 0);
    EXPECT_EQ(find<QLabel>("lbl_summary")->text(), "Tổng số: 0 file | Đã khớp: 0 | Chưa có quy tắc: 0");
    EXPECT_EQ(log_lines().last(), "✅ Hoàn tất phân tích 0 file.");

    scan(make_folder({"01 a.pdf"}));
    const QStringList log = log_lines();
    // A folder that does not exist empties the list without starting a scan or writing to the log.
    set_folder(root.filePath("missing"));
    tab().update_preview();   // nothing there: emptied silently, no scan
    EXPECT_FALSE(tab().is_scanning());
    EXPECT_EQ(table()->rowCount(), 0);
    EXPECT_TRUE(items().empty());
    EXPECT_EQ(log_lines(), log);
}

TEST_F(RenameTabTest, StuckTemporaryNamesAreReported)
{
    // The older temporary names and the swap names a killed batch leaves count;
    // a name that only looks like a swap name does not.
    const struct {
        QStringList files;
        int stuck;
    } cases[] = {
        {{"__temp_rename_3_01.pdf", "01 a.pdf"}, 1},
        {{"__velmoran_swp_0_4242.pdf", "__velmoran_swp_1_4242.pdf", "__VELMORAN_SWP_12_7.PDF", "01 a.pdf"}, 3},
        {{"__temp_rename_3_01.pdf", "__velmoran_swp_0_4242.pdf"}, 2},
        {{"x__velmoran_swp_0_4242.pdf", "__velmoran_swp_0_4242.pdf.bak", "01 a.pdf"}, 0},
    };
    int n = 0;
    for (const auto &c : cases) {
        // Each case gets its own subfolder, stuck1 and so on, and "*" as extensions, so every file
        // name in the case is considered.
        SCOPED_TRACE(c.files.join(", ").toStdString());
        find<QLineEdit>("txt_extensions")->setText("*");
        scan(make_folder(c.files, QStringLiteral("stuck%1").arg(++n)));
        const QStringList log = log_lines();
        ASSERT_GE(log.size(), 2);
        // With nothing stuck, the scan ends on its completion line with no warning.
        if (c.stuck == 0) {
            EXPECT_TRUE(log.last().startsWith("✅ Hoàn tất phân tích")) << log.last().toStdString();
            continue;
        }
        // With stuck names, the second-to-last line warns with their count and the last line
        // points to the recovery tool.
        EXPECT_EQ(log[log.size() - 2],
                  QStringLiteral("⚠️ CẢNH BÁO: Phát hiện %1 tệp tên tạm (__temp_rename...) bị kẹt trong thư mục này "
                                 "do sự cố trước đó!")
                      .arg(c.stuck));
        EXPECT_EQ(log.last(), "👉 Bấm chuột phải vào bảng hoặc vào mục '📜 Nhật Ký && Thống Kê' để mở "
                              "'🚑 Cứu Hộ / Khôi Phục File Tên Tạm'.");
    }
}

TEST_F(RenameTabTest, ClearEmptiesTheWorkingList)
{
    scan(make_folder(kNames));
    // Clearing resets the folder field, the table, the items, the summary, the file info, the
    // progress bar, and logs one line.
    find<QPushButton>("btn_clear_folder")->click();
    EXPECT_TRUE(find<QLineEdit>("txt_folder")->text().isEmpty());
    EXPECT_EQ(table()->rowCount(), 0);
    EXPECT_TRUE(items().empty());
    EXPECT_EQ(find<QLabel>("lbl_summary")->text(), "Tổng số: 0 file | Đã khớp: 0 | Chưa có quy tắc: 0");
    EXPECT_EQ(find<QLabel>("lbl_pdf_info")->text(), "Chưa chọn file");
    EXPECT_EQ(find<QProgressBar>("progress_bar")->value(), 0);
    EXPECT_EQ(log_lines().last(), "🧹 Đã làm sạch danh sách làm việc.");
}

TEST_F(RenameTabTest, StartButtonWithNothingToRename)
{
    // With nothing scanned the click shows a notice instead of the confirmation dialog.
    find<QPushButton>("btn_execute")->click();
    ASSERT_EQ(prompts.messages.size(), 1);
    EXPECT_EQ(prompts.messages[0].title, "Thông báo");
    EXPECT_EQ(prompts.messages[0].text, "Không có file nào trong danh sách preview!");

    scan(make_folder({"37 Don xin vao Dang.pdf", "105 khac.pdf", "anh the.pdf"}));
    bool dialog_opened = false;
    // The callback notes any modal that opens; this folder has nothing to rename, so none should.
    QTimer::singleShot(0, [&] {
        if (QWidget *modal = QApplication::activeModalWidget()) {
            dialog_opened = true;
            modal->close();
        }
    });
    find<QPushButton>("btn_execute")->click();
    EXPECT_FALSE(dialog_opened);
    ASSERT_EQ(prompts.messages.size(), 2);
    EXPECT_EQ(prompts.messages[1].text, "Tất cả các file đều đã khớp tên hoặc chưa có quy tắc!");
    // No modal loop ran, so the queued callback has not fired yet; pumping lets it fire while
    // dialog_opened still exists.
    pump(10);
}

TEST_F(RenameTabTest, RejectedConfirmationRenamesNothing)
{
    const QString folder = make_folder(kNames);
    scan(folder);
    // Closing the confirmation dialog rejects it: no batch starts and no file changes.
    QTimer::singleShot(0, [] { QApplication::activeModalWidget()->close(); });
    find<QPushButton>("btn_execute")->click();
    EXPECT_FALSE(tab().is_renaming());
    EXPECT_TRUE(find<QPushButton>("btn_execute")->isEnabled());
    expect_original_files(folder, kNames);
}

TEST_F(RenameTabTest, BatchWhereEveryFileFailsRecordsNothing)
{
    const QString folder = make_folder({"01 scan.pdf", "07 scan.pdf"});
    scan(folder);
    // Deleting both files after the scan makes every rename of the batch fail.
    QFile::remove(QDir(folder).filePath("01 scan.pdf"));
    QFile::remove(QDir(folder).filePath("07 scan.pdf"));
    start_batch();
    ASSERT_TRUE(wait_for_box(kResultTitle));
    EXPECT_EQ(box(kResultTitle)->text, "Đã thực hiện xong!\n- Thành công: 0 file\n- Lỗi/Bỏ qua: 2 file");
    // A batch with no success writes no journal record, and the rescan finds an empty folder.
    EXPECT_TRUE(w->activity_logger->logs.empty());
    EXPECT_EQ(table()->rowCount(), 0);   // rescanned

    // The failed batch left no history to undo.
    prompts.answer_standard(QMessageBox::Yes);
    find<QPushButton>("btn_undo")->click();
    // Undo after a failed batch restores nothing and logs that there is no history.
    EXPECT_EQ(box(kUndoTitle)->text, "Hoàn tác xong!\n- Phục hồi: 0 file\n- Lỗi: 0 file");
    EXPECT_TRUE(log_lines().contains("Không có lịch sử để hoàn tác."));
    wait_idle();
}

// A folder whose new names reuse its old ones: the undo gives every file its
// old name back, also the one whose old name another file of the batch took.
TEST_F(RenameTabTest, UndoOfAFolderThatWentTheSwapWay)
{
    // The third name is the one the rule gives the first file, so the batch has to move a file
    // whose old name another file takes; the three end with suffixes .1, .2 and .3.
    const QStringList names = {"02 a.pdf", "02 b.pdf", "02.Ly_lich_dang_vien.1.pdf"};
    const QString folder = make_folder(names);
    scan(folder);
    start_batch();
    ASSERT_TRUE(wait_for_box(kResultTitle));
    EXPECT_EQ(box(kResultTitle)->text, "Đã thực hiện xong!\n- Thành công: 3 file\n- Lỗi/Bỏ qua: 0 file");
    EXPECT_EQ(list_dir(folder), QStringList({"02.Ly_lich_dang_vien.1.pdf", "02.Ly_lich_dang_vien.2.pdf",
                                             "02.Ly_lich_dang_vien.3.pdf"}));

    prompts.answer_standard(QMessageBox::Yes);
    find<QPushButton>("btn_undo")->click();
    ASSERT_TRUE(wait_for_box(kUndoTitle));
    EXPECT_EQ(box(kUndoTitle)->text, "Hoàn tác xong!\n- Phục hồi: 3 file\n- Lỗi: 0 file");
    // The file first named with suffix .1 had become .3, and undo moves it back.
    EXPECT_TRUE(log_lines().contains("HOÀN TÁC THÀNH CÔNG: '02.Ly_lich_dang_vien.3.pdf' -> '02.Ly_lich_dang_vien.1.pdf'"));
    expect_original_files(folder, names);
    EXPECT_NE(item_named("02 a.pdf"), nullptr);   // rescanned
}

TEST_F(RenameTabTest, UndoAnsweredNoChangesNothing)
{
    const QString folder = make_folder({"01 scan.pdf"});
    scan(folder);
    start_batch();
    ASSERT_TRUE(wait_for_box(kResultTitle));
    const QStringList after = list_dir(folder);
    // Answering No to the undo question leaves the folder as the batch left it.
    prompts.answer_standard(QMessageBox::No);
    find<QPushButton>("btn_undo")->click();
    EXPECT_EQ(prompts.titles().last(), "Hoàn tác");
    EXPECT_EQ(prompts.messages.last().text, "Bạn có muốn hoàn tác (Undo) đợt đổi tên gần nhất không?");
    EXPECT_EQ(list_dir(folder), after);
}

TEST_F(RenameTabTest, OptionsAreRestoredWithoutAScanAndStoredOnChange)
{
    // The window is destroyed first and the preference written in its own scope, so the new window
    // reads it when built.
    w.reset();
    {
        UserPreferencesManager prefs(QStringLiteral("system"));
        prefs.set(QStringLiteral("chk_recursive"), true);
    }
    w = std::make_unique<MainWindow>();
    // The restored option is applied without starting a scan.
    EXPECT_TRUE(find<QCheckBox>("chk_recursive")->isChecked());
    EXPECT_FALSE(find<QCheckBox>("chk_always_suffix")->isChecked());
    EXPECT_FALSE(tab().is_scanning());

    // A toggle during a scan stops it and scans again with the new option.
    const QString folder = make_folder({"01 scan.pdf"});
    set_folder(folder);
    tab().update_preview();
    // Toggling during the running scan stores the option at once and scans again with it; the
    // stopped scan logs no cancel line.
    find<QCheckBox>("chk_always_suffix")->setChecked(true);
    EXPECT_TRUE(w->prefs_manager->get("chk_always_suffix", false).toBool());
    ASSERT_TRUE(wait_idle());
    ASSERT_EQ(items().size(), 1u);
    // With the always-suffix option even a single file gets the .1 suffix.
    EXPECT_TRUE(items()[0].new_name.endsWith(".1.pdf"));
    EXPECT_TRUE(log_lines().filter(QStringLiteral("Đã hủy")).isEmpty());

    find<QCheckBox>("chk_recursive")->setChecked(false);
    // Reads with a default of true, so only a stored false makes this pass.
    EXPECT_FALSE(UserPreferencesManager(QStringLiteral("system")).get("chk_recursive", true).toBool());
    wait_idle();
}

TEST_F(RenameTabTest, BrowseScansTheChosenFolder)
{
    const QString folder = make_folder(kNames);
    // Each queued entry answers one folder dialog; an empty one acts as a cancel and leaves the
    // field empty.
    prompts.files.push_back({});   // cancelled
    find<QPushButton>("btn_browse")->click();
    EXPECT_TRUE(find<QLineEdit>("txt_folder")->text().isEmpty());
    prompts.files.push_back({folder});
    find<QPushButton>("btn_browse")->click();
    ASSERT_TRUE(wait_idle());
    EXPECT_EQ(prompts.file_requests.last().caption, "Chọn thư mục chứa file PDF");
    EXPECT_EQ(find<QLineEdit>("txt_folder")->text(), folder);
    EXPECT_EQ(table()->rowCount(), 6);
}

TEST_F(RenameTabTest, SelectedRowsAreDistinctAndAscending)
{
    scan(make_folder({"01 a.pdf", "02 b.pdf", "03 c.pdf"}));
    QTableWidget *t = table();
    // Selects single cells in rows 2, 0 and 2 again; the selected rows must come back once each
    // and in ascending order, and empty after clearing.
    t->setSelectionMode(QAbstractItemView::MultiSelection);
    t->setSelectionBehavior(QAbstractItemView::SelectItems);
    for (const auto &[row, col] : {std::pair{2, COL_NEW}, std::pair{0, COL_STT}, std::pair{2, COL_CODE}})
        t->item(row, col)->setSelected(true);
    EXPECT_EQ(tab().table_actions().selected_rows(), std::vector<int>({0, 2}));
    t->clearSelection();
    EXPECT_TRUE(tab().table_actions().selected_rows().empty());
}
