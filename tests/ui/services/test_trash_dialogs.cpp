/*
 * Drives the two trash dialogs against a real AppTrashManager in a temporary home.
 * InvalidSyntaxFilesDialog lists PreviewItems with tick boxes and moves the ticked files into the
 * trash. TrashBinDialog lists the trash manifest and opens, restores or permanently deletes its
 * entries. Buttons and tables are found by object name and clicked directly, while ScriptedPrompts
 * supplies the queued message-box answers in order and records each message and opened path. The
 * helpers read cells, headers and selections so each test can compare whole columns at once.
 */
#include "ui/services/trash_dialogs.h"

#include "services/app_trash_manager.h"
#include "support_gui/gui_helpers.h"
#include "support_gui/text_clipping.h"

#include <gtest/gtest.h>

#include <QCloseEvent>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QPushButton>
#include <QScreen>
#include <QTableWidget>

using guitest::ScriptedPrompts;
using guitest::TempHome;
using testutil::write_file;

namespace {

// A missing table is reported as a non-fatal failure and nullptr is returned, which is why callers
// that go on to dereference it assert first.
QTableWidget *table_of(QDialog &dialog, const char *name)
{
    auto *table = dialog.findChild<QTableWidget *>(QString::fromLatin1(name));
    EXPECT_NE(table, nullptr) << name;
    return table;
}

// ASSERT_NE inside a void helper returns only from this function, so a missing button fails the
// test but nothing is clicked and the caller carries on.
void press(QDialog &dialog, const char *name)
{
    auto *button = dialog.findChild<QPushButton *>(QString::fromLatin1(name));
    ASSERT_NE(button, nullptr) << name;
    button->click();
}

QString cell(const QTableWidget *table, int row, int column)
{
    const QTableWidgetItem *item = table->item(row, column);
    return item ? item->text() : QStringLiteral("<none>");
}

QStringList column_texts(const QTableWidget *table, int column)
{
    QStringList out;
    for (int row = 0; row < table->rowCount(); ++row)
        out << cell(table, row, column);
    return out;
}

QStringList headers(const QTableWidget *table)
{
    QStringList out;
    // Assumes every column has a header item; a column without one would be dereferenced as null.
    for (int c = 0; c < table->columnCount(); ++c)
        out << table->horizontalHeaderItem(c)->text();
    return out;
}

// Selects one cell in each given row, leaving the rows' other cells unselected.
void select_cells(QTableWidget *table, const std::vector<std::pair<int, int>> &cells)
{
    // Clearing first makes each call replace the previous selection. Selecting single cells rather
    // than whole rows checks that the dialogs map any selected cell back to its row.
    table->clearSelection();
    for (const auto &[row, column] : cells)
        table->selectionModel()->select(table->model()->index(row, column), QItemSelectionModel::Select);
}

// The dialog shown: every text drawn whole, and each named control visible within the window.
void expect_shown_whole(QDialog &dialog, const QStringList &controls)
{
    // The dialog is shown and events are pumped so that layout has run before anything is
    // measured.
    dialog.show();
    guitest::pump(50);
    EXPECT_EQ(clipped_text_after_layout(&dialog), QString());
    EXPECT_EQ(squeezed_widgets(&dialog), QStringList());
    for (const QString &name : controls) {
        auto *control = dialog.findChild<QWidget *>(name);
        ASSERT_NE(control, nullptr) << name.toStdString();
        EXPECT_TRUE(control->isVisible()) << name.toStdString();
        // The control's rectangle, mapped into dialog coordinates, must lie entirely inside the
        // dialog, not merely overlap it.
        EXPECT_TRUE(dialog.rect().contains(QRect(control->mapTo(&dialog, QPoint(0, 0)), control->size())))
            << name.toStdString();
    }
}

// Members initialise in declaration order, so home exists before work and trash are built from it.
class TrashDialogTest : public ::testing::Test {
protected:
    TempHome home;
    ScriptedPrompts prompts;
    QString work = home.path() + "/work";
    AppTrashManager trash{QStringLiteral("system")};

    // Writes data under the work folder, whose subfolders the tests rely on write_file to create,
    // and returns the absolute path.
    QString make(const QString &rel, const QByteArray &data = "content")
    {
        const QString path = work + "/" + rel;
        write_file(path, data);
        return path;
    }
    // Fills only the name and path; every other PreviewItem field keeps its default value.
    PreviewItem item(const QString &path)
    {
        PreviewItem p;
        p.original_name = QFileInfo(path).fileName();
        p.original_path = path;
        return p;
    }
    // Returns the record filenames in manifest order, which the tests below show is newest first.
    QStringList trashed_names() const
    {
        QStringList out;
        for (const TrashRecord &r : trash.manifest)
            out << r.filename;
        return out;
    }
};

// ---------------------------------------------------------------------------
// Invalid-name dialog

class InvalidNameDialogTest : public TrashDialogTest {
protected:
    std::vector<PreviewItem> items;
    void SetUp() override
    {
        // Row 0 holds 1536 bytes, row 1 holds 4 bytes, and row 2 names a file that does not exist
        // on disk.
        items = {item(make("a/scan 1.pdf", QByteArray(1536, 'x'))), item(make("b/ghi chú.pdf", "tiny")),
                 item(work + "/gone/missing.pdf")};
    }
};

TEST_F(InvalidNameDialogTest, ListsEveryItemTickedWithItsFolderAndCurrentSize)
{
    InvalidSyntaxFilesDialog dialog(items, trash);
    EXPECT_EQ(dialog.windowTitle(), "🗑️ Xử Lý File Không Đạt Chuẩn Cú Pháp");
    EXPECT_EQ(dialog.size(), QSize(880, 530));
    QTableWidget *table = table_of(dialog, "table_invalid_files");
    ASSERT_NE(table, nullptr);
    EXPECT_EQ(table->objectName(), "table_invalid_files");
    EXPECT_FALSE(table->verticalHeader()->isVisible());
    EXPECT_EQ(table->selectionBehavior(), QAbstractItemView::SelectRows);
    EXPECT_EQ(headers(table), (QStringList{"STT", "Chọn", "Tên File Gốc", "Đường Dẫn Thư Mục", "Dung Lượng"}));
    EXPECT_EQ(table->columnWidth(2), 240);
    EXPECT_EQ(table->horizontalHeader()->sectionResizeMode(3), QHeaderView::Stretch);

    EXPECT_EQ(column_texts(table, 0), (QStringList{"1", "2", "3"}));
    EXPECT_EQ(column_texts(table, 2), (QStringList{"scan 1.pdf", "ghi chú.pdf", "missing.pdf"}));
    EXPECT_EQ(column_texts(table, 3), (QStringList{work + "/a", work + "/b", work + "/gone"}));
    // 1536 / 1024 gives "1.5 KB". Four bytes round to "0.0 KB", and a missing file also reads as
    // "0.0 KB".
    EXPECT_EQ(column_texts(table, 4), (QStringList{"1.5 KB", "0.0 KB", "0.0 KB"}));
    for (int row = 0; row < 3; ++row) {
        const QTableWidgetItem *tick = table->item(row, 1);
        EXPECT_EQ(tick->checkState(), Qt::Checked);
        EXPECT_TRUE(tick->flags() & Qt::ItemIsUserCheckable);
        // The tick cell can be checked by the user but is neither editable nor selectable.
        EXPECT_FALSE(tick->flags() & (Qt::ItemIsEditable | Qt::ItemIsSelectable));
        for (int c : {0, 2, 3, 4})
            EXPECT_FALSE(table->item(row, c)->flags() & Qt::ItemIsEditable) << row << "," << c;
    }
    EXPECT_EQ(table->item(0, 0)->textAlignment(), Qt::AlignCenter);
    EXPECT_EQ(table->item(0, 4)->textAlignment(), Qt::AlignCenter);
}

TEST_F(InvalidNameDialogTest, ConfirmedMoveTrashesTheTickedFilesAndAccepts)
{
    InvalidSyntaxFilesDialog dialog(items, trash);
    dialog.show();
    // Unticking row 1 leaves rows 0 and 2 ticked, so the question counts 2 files even though row
    // 2's file is missing.
    table_of(dialog, "table_invalid_files")->item(1, 1)->setCheckState(Qt::Unchecked);
    prompts.answer_standard(QMessageBox::Yes);
    press(dialog, "btn_move_to_trash");

    ASSERT_EQ(prompts.messages.size(), 1);
    EXPECT_EQ(prompts.messages[0].title, "Xác nhận xóa");
    EXPECT_EQ(prompts.messages[0].text, "Xóa 2 file vào Thùng Rác?");
    EXPECT_EQ(prompts.messages[0].standard_buttons, QMessageBox::Yes | QMessageBox::No);
    // The missing file is passed over silently; the unticked one stays.
    EXPECT_EQ(trashed_names(), (QStringList{"scan 1.pdf"}));
    // Every file moved from this dialog is recorded with this fixed reason.
    EXPECT_EQ(trash.manifest[0].reason, "Không có mã số");
    EXPECT_FALSE(QFileInfo::exists(items[0].original_path));
    EXPECT_TRUE(QFileInfo::exists(items[1].original_path));
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_FALSE(dialog.isVisible());
}

// A file that cannot be moved stays, and the box names it before the dialog closes;
// a name too long for the trash's id moves like any other.
TEST_F(InvalidNameDialogTest, FilesThatCouldNotBeMovedAreNamed)
{
    // 241 characters plus ".pdf" make a 245-character name.
    const QString long_name = QString(241, u'a') + ".pdf";
    items = {item(make("x/" + long_name)), item(work + "/gone/missing.pdf")};
    {
        InvalidSyntaxFilesDialog dialog(items, trash);
        prompts.answer_standard(QMessageBox::Yes);
        press(dialog, "btn_move_to_trash");
        EXPECT_EQ(trashed_names(), QStringList{long_name});
        EXPECT_EQ(prompts.messages.size(), 1) << "only the question: the missing file is not named";
    }

    prompts.messages.clear();
    items = {item(make("y/first.pdf")), item(make("y/second.pdf"))};
    // The manifest file is removed first so that mkpath can create a folder at its path.
    QFile::remove(trash.manifest_path());
    QDir().mkpath(trash.manifest_path() + "/blocked");   // the manifest can no longer be written
    InvalidSyntaxFilesDialog dialog(items, trash);
    prompts.answer_standard(QMessageBox::Yes);
    // The second queued answer dismisses the warning that lists the files left in place.
    prompts.answer_standard(QMessageBox::Ok);
    press(dialog, "btn_move_to_trash");
    ASSERT_EQ(prompts.messages.size(), 2);
    const prompts::Message &told = prompts.messages[1];
    EXPECT_EQ(told.icon, QMessageBox::Warning);
    EXPECT_EQ(told.title, "Chưa chuyển được vào Thùng Rác");
    EXPECT_EQ(told.text, "⚠️ Không chuyển được 2 file vào Thùng Rác; các file này vẫn ở chỗ cũ:\n• first.pdf\n• second.pdf");
    // The detailed text holds the full original paths, one per line in row order, while the main
    // text gives only the file names.
    EXPECT_EQ(told.detailed_text, items[0].original_path + "\n" + items[1].original_path);
    EXPECT_TRUE(QFileInfo::exists(items[0].original_path));
    // The dialog still accepts even though no file could be moved.
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
}

TEST_F(InvalidNameDialogTest, MovesInRowOrder)
{
    items = {item(make("x/first.pdf")), item(make("x/second.pdf"))};
    InvalidSyntaxFilesDialog dialog(items, trash);
    prompts.answer_standard(QMessageBox::Yes);
    press(dialog, "btn_move_to_trash");
    // Rows are moved top to bottom, and each new record goes first in the manifest, so the last
    // file moved heads the list.
    EXPECT_EQ(trashed_names(), (QStringList{"second.pdf", "first.pdf"}));  // newest first
}

TEST_F(InvalidNameDialogTest, DeclinedOrEmptyTickListLeavesEverythingAndStaysOpen)
{
    struct Case {
        const char *name;
        bool untick_all;
    };
    // Each case builds its own ScriptedPrompts and dialog, and the checks read that case's
    // scripted record.
    for (const Case c : {Case{"declined", false}, Case{"nothing ticked", true}}) {
        ScriptedPrompts scripted;
        InvalidSyntaxFilesDialog dialog(items, trash);
        dialog.show();
        if (c.untick_all)
            press(dialog, "btn_deselect_all");
        else
            scripted.answer_standard(QMessageBox::No);
        press(dialog, "btn_move_to_trash");

        // With nothing ticked, no question is asked at all; a declined question is the only
        // message.
        EXPECT_EQ(scripted.messages.size(), c.untick_all ? 0 : 1) << c.name;
        EXPECT_TRUE(trash.manifest.empty()) << c.name;
        EXPECT_TRUE(QFileInfo::exists(items[0].original_path)) << c.name;
        EXPECT_TRUE(dialog.isVisible()) << c.name;
        // Hiding the dialog before the next case means each case's visibility check sees only its
        // own dialog.
        dialog.hide();
    }
}

TEST_F(InvalidNameDialogTest, TickAllAndUntickAll)
{
    InvalidSyntaxFilesDialog dialog(items, trash);
    QTableWidget *table = table_of(dialog, "table_invalid_files");
    const auto states = [&] {
        QList<Qt::CheckState> out;
        for (int row = 0; row < table->rowCount(); ++row)
            out << table->item(row, 1)->checkState();
        return out;
    };
    press(dialog, "btn_deselect_all");
    EXPECT_EQ(states(), (QList<Qt::CheckState>{Qt::Unchecked, Qt::Unchecked, Qt::Unchecked}));
    // One row is ticked by hand before select-all, to show that select-all sets every row whatever
    // its prior state.
    table->item(2, 1)->setCheckState(Qt::Checked);
    press(dialog, "btn_select_all");
    EXPECT_EQ(states(), (QList<Qt::CheckState>{Qt::Checked, Qt::Checked, Qt::Checked}));
}

TEST_F(InvalidNameDialogTest, CloseRejects)
{
    InvalidSyntaxFilesDialog dialog(items, trash);
    dialog.show();
    press(dialog, "btn_close");
    EXPECT_EQ(dialog.result(), QDialog::Rejected);
    // Closing rejects and moves nothing.
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_TRUE(trash.manifest.empty());
}

TEST_F(InvalidNameDialogTest, OpenShowsTheTopmostSelectedFileWhenItExists)
{
    struct Case {
        const char *name;
        std::vector<std::pair<int, int>> cells;
        QStringList opened;
    };
    const std::vector<Case> cases = {
        {"nothing selected", {}, {}},
        {"topmost of two rows", {{1, 3}, {0, 2}}, {items[0].original_path}},
        {"missing file", {{2, 0}}, {}},
    };
    for (const Case &c : cases) {
        ScriptedPrompts scripted;
        InvalidSyntaxFilesDialog dialog(items, trash);
        select_cells(table_of(dialog, "table_invalid_files"), c.cells);
        press(dialog, "btn_open_file");
        EXPECT_EQ(scripted.opened_paths, c.opened) << c.name;
    }
}

TEST_F(InvalidNameDialogTest, EmptyListAndEmptyPathDoNotCrash)
{
    {
        InvalidSyntaxFilesDialog dialog({}, trash);
        // With no rows, both actions return without asking anything.
        press(dialog, "btn_move_to_trash");
        press(dialog, "btn_open_file");
        EXPECT_TRUE(prompts.messages.empty());
    }
    // A default PreviewItem has an empty path: its folder cell is empty and its size is "0.0 KB".
    // Moving it trashes nothing, yet the dialog still accepts.
    InvalidSyntaxFilesDialog dialog({PreviewItem{}}, trash);
    QTableWidget *table = table_of(dialog, "table_invalid_files");
    EXPECT_EQ(cell(table, 0, 3), "");
    EXPECT_EQ(cell(table, 0, 4), "0.0 KB");
    prompts.answer_standard(QMessageBox::Yes);
    press(dialog, "btn_move_to_trash");
    EXPECT_TRUE(trash.manifest.empty());
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
}

TEST_F(InvalidNameDialogTest, ShownWholeWithARowUnticked)
{
    // 2 × 1048576 bytes shows as "2.00 MB", with two decimals, unlike the one-decimal KB format.
    items.push_back(item(make("c/hồ sơ không mã.pdf", QByteArray(2 * 1048576, 'y'))));
    InvalidSyntaxFilesDialog dialog(items, trash);
    QTableWidget *table = table_of(dialog, "table_invalid_files");
    table->item(1, 1)->setCheckState(Qt::Unchecked);
    expect_shown_whole(dialog, {"table_invalid_files", "btn_select_all", "btn_deselect_all", "btn_open_file",
                                "btn_move_to_trash", "btn_close"});
    EXPECT_EQ(cell(table, 3, 2), "hồ sơ không mã.pdf");
    EXPECT_EQ(cell(table, 3, 4), "2.00 MB");
    // Every row in sight, the unticked one as it was left.
    for (int row = 0; row < table->rowCount(); ++row)
        EXPECT_TRUE(table->viewport()->rect().contains(table->visualItemRect(table->item(row, 2)))) << row;
    // Showing and laying out the dialog must not reset a tick the user cleared.
    EXPECT_EQ(table->item(1, 1)->checkState(), Qt::Unchecked);
}

// ---------------------------------------------------------------------------
// Trash dialog

class TrashBinDialogTest : public TrashDialogTest {
protected:
    // Three files trashed in order; the manifest lists them newest first.
    void SetUp() override
    {
        // Every move must succeed, leaving the manifest as three, two, one.
        for (const char *name : {"one.pdf", "two.pdf", "three.pdf"})
            ASSERT_TRUE(trash.move_to_trash(make(QString::fromLatin1("docs/") + name), QStringLiteral("Xóa file")));
    }
    QTableWidget *table(TrashBinDialog &dialog) { return table_of(dialog, "table_trash"); }
};

TEST_F(TrashBinDialogTest, ShowsTheManifestInItsOrder)
{
    TrashBinDialog dialog(trash);
    EXPECT_EQ(dialog.windowTitle(), "🗑️ THÙNG RÁC VELMORAN — Lịch Sử & Khôi Phục File Rác");
    EXPECT_EQ(dialog.minimumSize(), QSize(980, 520));
    const QSize area = QGuiApplication::primaryScreen()->availableGeometry().size();
    // The width is 84% of the available screen width, clamped to 1080–1280. For example, a
    // 1920-wide area gives 1612, which is clamped to 1280.
    EXPECT_EQ(dialog.width(), std::clamp(static_cast<int>(0.84 * area.width()), 1080, 1280));
    // The height uses the same 0.84 factor, clamped to 600–780. For example, a 1040-high area
    // gives 873, which is clamped to 780.
    EXPECT_EQ(dialog.height(), std::clamp(static_cast<int>(0.84 * area.height()), 600, 780));
    EXPECT_FALSE(dialog.has_restored);

    QTableWidget *t = table(dialog);
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->objectName(), "table_trash");
    EXPECT_FALSE(t->verticalHeader()->isVisible());
    EXPECT_EQ(t->textElideMode(), Qt::ElideMiddle);
    EXPECT_FALSE(t->wordWrap());
    EXPECT_EQ(t->editTriggers(), QAbstractItemView::NoEditTriggers);
    EXPECT_EQ(headers(t), (QStringList{"STT", "Thời Gian Xóa", "Tên File", "Đường Dẫn Ban Đầu", "Dung Lượng",
                                       "Lý Do Xóa"}));
    EXPECT_EQ(t->columnWidth(2), 180);
    EXPECT_EQ(t->columnWidth(5), 160);
    EXPECT_EQ(column_texts(t, 0), (QStringList{"1", "2", "3"}));
    EXPECT_EQ(column_texts(t, 2), (QStringList{"three.pdf", "two.pdf", "one.pdf"}));
    const TrashRecord &r = trash.manifest[0];
    EXPECT_EQ(cell(t, 0, 1), r.deleted_at);
    EXPECT_EQ(cell(t, 0, 3), r.orig_path);
    // The path tooltip adds a prefix, while the name and reason tooltips repeat their cell text as
    // it is.
    EXPECT_EQ(t->item(0, 3)->toolTip(), "Đường dẫn ban đầu: " + r.orig_path);
    EXPECT_EQ(t->item(0, 2)->toolTip(), "three.pdf");
    EXPECT_EQ(cell(t, 0, 4), r.file_size);
    EXPECT_EQ(cell(t, 0, 5), "Xóa file");
    EXPECT_EQ(t->item(0, 5)->toolTip(), "Xóa file");
    for (int c : {0, 1, 4})
        EXPECT_EQ(t->item(0, c)->textAlignment(), Qt::AlignCenter) << c;
}

TEST_F(TrashBinDialogTest, OriginalPathInNormalFormAndMissingKeysAsEmptyCells)
{
    // A hand-written manifest: the first record has a path that is not in normal form, and the
    // second has nothing but an id.
    write_file(trash.manifest_path(),
               QByteArray(R"([{"id": "1", "filename": "a.pdf", "orig_path": "/x/./y//z/../a.pdf"}, {"id": "2"}])"));
    // A fresh manager is built after the write, so it loads this manifest rather than the three
    // records from SetUp.
    AppTrashManager reread{QStringLiteral("system")};
    TrashBinDialog dialog(reread);
    QTableWidget *t = table(dialog);
    // "/x/./y//z/../a.pdf" becomes "/x/y/a.pdf": the "." and the doubled slash drop out, and
    // "z/.." cancels.
    EXPECT_EQ(cell(t, 0, 3), "/x/y/a.pdf");
    EXPECT_EQ(t->item(0, 3)->toolTip(), "Đường dẫn ban đầu: /x/y/a.pdf");
    EXPECT_EQ(cell(t, 0, 1), "");
    for (int c = 1; c < 6; ++c)
        EXPECT_EQ(cell(t, 1, c), "") << c;
}

TEST_F(TrashBinDialogTest, RestoreActsOnTheTopmostSelectedRowAndRenumbers)
{
    TrashBinDialog dialog(trash);
    const TrashRecord two = trash.manifest[1];
    // Rows 2 and 1 are selected through single cells; the restore acts on row 1, the upper one,
    // which holds two.pdf.
    select_cells(table(dialog), {{2, 1}, {1, 4}});
    press(dialog, "btn_restore");

    EXPECT_TRUE(dialog.has_restored);
    ASSERT_EQ(prompts.messages.size(), 1);
    EXPECT_EQ(prompts.messages[0].icon, QMessageBox::Information);
    EXPECT_EQ(prompts.messages[0].title, "Thành công");
    EXPECT_EQ(prompts.messages[0].text, "🎉 Đã khôi phục file 'two.pdf'!");
    EXPECT_TRUE(QFileInfo::exists(two.orig_path));
    // The restored row leaves the table, and the remaining rows are numbered again from 1.
    EXPECT_EQ(column_texts(table(dialog), 0), (QStringList{"1", "2"}));
    EXPECT_EQ(column_texts(table(dialog), 2), (QStringList{"three.pdf", "one.pdf"}));
}

TEST_F(TrashBinDialogTest, RestoreOfAFileRemovedByHandShowsNothingAndKeepsTheRow)
{
    TrashBinDialog dialog(trash);
    // The newest record's trashed copy is deleted directly, while the manifest still lists it.
    ASSERT_TRUE(QFile::remove(trash.manifest[0].trash_path));
    select_cells(table(dialog), {{0, 0}});
    press(dialog, "btn_restore");
    EXPECT_FALSE(dialog.has_restored);
    EXPECT_TRUE(prompts.messages.empty());
    // The restore fails quietly, and the table keeps all three rows in their order.
    EXPECT_EQ(column_texts(table(dialog), 2), (QStringList{"three.pdf", "two.pdf", "one.pdf"}));
}

TEST_F(TrashBinDialogTest, ActionsWithNothingSelectedDoNothing)
{
    TrashBinDialog dialog(trash);
    for (const char *button : {"btn_open_trashed", "btn_restore", "btn_delete_permanently"})
        press(dialog, button);
    EXPECT_TRUE(prompts.messages.empty());
    EXPECT_TRUE(prompts.opened_paths.empty());
    EXPECT_EQ(trash.manifest.size(), 3u);
}

TEST_F(TrashBinDialogTest, DeleteForGoodAsksFirst)
{
    TrashBinDialog dialog(trash);
    const TrashRecord two = trash.manifest[1];
    select_cells(table(dialog), {{1, 2}});
    // The first attempt is declined, so both the file and its record must stay.
    prompts.answer_standard(QMessageBox::No);
    press(dialog, "btn_delete_permanently");
    ASSERT_EQ(prompts.messages.size(), 1);
    EXPECT_EQ(prompts.messages[0].title, "Xóa vĩnh viễn");
    EXPECT_EQ(prompts.messages[0].text, "Xóa VĨNH VIỄN 'two.pdf'?");
    EXPECT_EQ(trash.manifest.size(), 3u);
    EXPECT_TRUE(QFileInfo::exists(two.trash_path));

    // The selection is set again before the second, confirmed attempt.
    select_cells(table(dialog), {{1, 2}});
    prompts.answer_standard(QMessageBox::Yes);
    press(dialog, "btn_delete_permanently");
    EXPECT_FALSE(QFileInfo::exists(two.trash_path));
    EXPECT_EQ(column_texts(table(dialog), 2), (QStringList{"three.pdf", "one.pdf"}));
    // Permanent deletion does not count as a restore.
    EXPECT_FALSE(dialog.has_restored);
}

TEST_F(TrashBinDialogTest, EmptyingKeepsTheRowWhoseFileCouldNotBeDeleted)
{
    TrashBinDialog dialog(trash);
    const TrashRecord locked = trash.manifest[1];
    // A folder where the trashed file should be cannot be unlinked.
    QFile::remove(locked.trash_path);
    // Writing "keep" inside that path makes a non-empty folder at the place where the trashed file
    // was.
    write_file(locked.trash_path + "/keep", QByteArray("keep"));

    // Declining the clear keeps all three records.
    prompts.answer_standard(QMessageBox::No);
    press(dialog, "btn_clear_all");
    EXPECT_EQ(trash.manifest.size(), 3u);

    prompts.answer_standard(QMessageBox::Yes);
    press(dialog, "btn_clear_all");
    ASSERT_EQ(prompts.messages.size(), 2);
    EXPECT_EQ(prompts.messages[1].title, "Dọn sạch thùng rác");
    EXPECT_EQ(prompts.messages[1].text, "XÓA VĨNH VIỄN toàn bộ file trong Thùng Rác?");
    // Only the record whose file could not be removed survives, and it is numbered 1.
    EXPECT_EQ(column_texts(table(dialog), 2), (QStringList{"two.pdf"}));
    EXPECT_EQ(column_texts(table(dialog), 0), (QStringList{"1"}));
}

TEST_F(TrashBinDialogTest, EmptyingAnEmptyTrashAsksNothing)
{
    // The trash filled in SetUp is emptied before the dialog is built, so the dialog starts with
    // no rows.
    ASSERT_TRUE(trash.clear_all());
    TrashBinDialog dialog(trash);
    press(dialog, "btn_clear_all");
    EXPECT_TRUE(prompts.messages.empty());
    EXPECT_EQ(table(dialog)->rowCount(), 0);
}

TEST_F(TrashBinDialogTest, OpenShowsTheTrashedFileWhenItExists)
{
    TrashBinDialog dialog(trash);
    // Of the two selected cells, row 0 is topmost, so its trashed path is the one opened.
    select_cells(table(dialog), {{2, 3}, {0, 5}});
    press(dialog, "btn_open_trashed");
    EXPECT_EQ(prompts.opened_paths, (QStringList{trash.manifest[0].trash_path}));

    // Row 2's trashed file is deleted, so trying to open it adds nothing to the opened paths.
    ASSERT_TRUE(QFile::remove(trash.manifest[2].trash_path));
    select_cells(table(dialog), {{2, 0}});
    press(dialog, "btn_open_trashed");
    EXPECT_EQ(prompts.opened_paths.size(), 1);
}

// In this dialog the close button accepts, whereas the invalid-name dialog's close button rejects;
// closing the window rejects.
TEST_F(TrashBinDialogTest, CloseButtonAcceptsWindowCloseRejects)
{
    {
        TrashBinDialog dialog(trash);
        dialog.show();
        press(dialog, "btn_close");
        EXPECT_EQ(dialog.result(), QDialog::Accepted);
    }
    TrashBinDialog dialog(trash);
    dialog.show();
    dialog.close();
    EXPECT_EQ(dialog.result(), QDialog::Rejected);
}

TEST_F(TrashBinDialogTest, ShownWholeWithALongPathSelected)
{
    // Adds a 3 MB file with a long nested path, which becomes the newest record and so the first
    // row.
    ASSERT_TRUE(trash.move_to_trash(make("Chi bo 1/012345678901_Nguyen Van A/hồ sơ rất dài cần xem.pdf",
                                         QByteArray(3 * 1048576, 'z')),
                                    QStringLiteral("Không có mã số")));
    TrashBinDialog dialog(trash);
    QTableWidget *list = table(dialog);
    select_cells(list, {{1, 0}});
    expect_shown_whole(dialog, {"table_trash", "btn_open_trashed", "btn_restore", "btn_delete_permanently",
                                "btn_clear_all", "btn_close"});
    // Each row's first cell must lie inside the viewport, so no row is hidden behind scrolling.
    for (int row = 0; row < list->rowCount(); ++row)
        EXPECT_TRUE(list->viewport()->rect().contains(list->visualItemRect(list->item(row, 0)))) << row;
}

}  // namespace
