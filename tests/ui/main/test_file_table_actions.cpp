// The preview table's actions on a real folder of small PDFs: the context menu,
// turns from every trigger, arrow keys in the cell editor, the first-page
// picture, the trash road, opening files, the selection queries and the launchers.

#include "base/diagnostics.h"
#include "mupdf/mupdf_pages.h"
#include "services/app_trash_manager.h"
#include "support/pdf_builder.h"
#include "support_gui/layout_checks.h"
#include "support_gui/text_clipping.h"
#include "support_gui/window_fixture.h"
#include "ui/main/file_table_actions.h"
#include "ui/main/tool_launchers.h"
#include "ui/services/activity_log_dialog.h"
#include "ui/services/temp_recovery_tool.h"
#include "ui/services/trash_dialogs.h"
#include "widgets/scaled_image_label.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QTableWidget>
#include <QTimer>

#include <functional>

using namespace guitest;
using testutil::read_file;

namespace {

// Index of the preview table column that the cell-editor test edits and the long-name test checks
// for elided header labels.
enum { COL_NEW = 4 };

// The recovery entry is the only one in the menu when no row is selected.
const QString kRecovery = QStringLiteral("🚑 Cứu Hộ / Khôi Phục File Tên Tạm (__temp_rename...)");
// Expected context menu with a selection. "---" marks a separator, as texts() writes it. Tests
// trigger entries by position: 0 to 2 turn the files, 6 opens the folder and 8 moves files to the
// trash. "&&" is Qt's escape for one literal ampersand.
const QStringList kMenuWithSelection = {
    "🔄 Xoay sang phải 90° (Clockwise 90°)",
    "🔄 Xoay sang trái 90° (Counter-Clockwise 90°)",
    "🔄 Xoay lật ngược 180° (Flip 180°)",
    "---",
    "📰 Ghép Hồ Sơ A3 Cho File Này...",
    "📖 Cắt && Ghép Sổ Lý Lịch Cho File Này...",
    "📁 Mở thư mục chứa file",
    "---",
    "🗑️ Xóa file vào Thùng Rác",
    "---",
    kRecovery,
};

// Portrait pages (200 x 300 pt): the first at /Rotate 0, the second at 90.
std::string portrait_pdf()
{
    PdfBuilder pdf;
    pdf.add_page(200, 300, "0 g 0 0 50 50 re f");
    // The second page starts at 90, so a turn of t must leave the pages at t and 90 + t. This
    // shows that each page is turned from its own angle.
    pdf.add_page(200, 300, "", "", "/Rotate 90");
    return pdf.build();
}

// Opens the file with MuPDF and returns each page's rotation in page order. QFile::encodeName
// turns the path into the form the file system uses, so names with accents open.
std::vector<int> rotations(const QString &path)
{
    const mu::Document doc = mu::Document::open(QFile::encodeName(path).toStdString());
    std::vector<int> out;
    for (int page = 0; page < doc.page_count(); ++page)
        out.push_back(mu::page_rotation(doc, page));
    return out;
}

// Writes separators as "---" so a whole menu compares against kMenuWithSelection in one check.
QStringList texts(const QMenu &menu)
{
    QStringList out;
    for (const QAction *action : menu.actions())
        out << (action->isSeparator() ? QStringLiteral("---") : action->text());
    return out;
}

// While alive, hands every modal dialog that comes up to act, once each.
class ModalWatch {
public:
    // A 10 ms timer polls for the active modal widget. Each new one is recorded in seen and passed
    // to act once. The timer only fires while an event loop runs, such as inside a dialog's exec
    // or wait_idle. A watch must therefore exist before the trigger and outlive it.
    explicit ModalWatch(std::function<void(QWidget *)> act) : act_(std::move(act))
    {
        QObject::connect(&timer_, &QTimer::timeout, [this] {
            QWidget *modal = QApplication::activeModalWidget();
            if (modal && modal != last_) {
                last_ = modal;
                seen << QString::fromLatin1(modal->metaObject()->className());
                act_(modal);
            }
        });
        timer_.start(10);
    }
    // Class names of the handled dialogs in the order they came up; the launcher test compares
    // this to the expected single dialog.
    QStringList seen;

private:
    std::function<void(QWidget *)> act_;
    // A QPointer becomes null when its dialog is deleted, so the comparison with the next modal
    // widget never uses a dangling pointer.
    QPointer<QWidget> last_;
    QTimer timer_;
};

class FileTableActionsTest : public WindowTest {
protected:
    FileTableActions &actions() const { return tab().table_actions(); }
    QTableWidget *table() const { return find<QTableWidget>("table_preview"); }
    ScaledImageLabel *picture() const { return find<ScaledImageLabel>("lbl_pdf_preview"); }
    QString caption() const { return find<QLabel>("lbl_pdf_info")->text(); }

    // "01 a.pdf" and "02 b.pdf" (portrait_pdf) and the picture "03 anh.jpg", all listed.
    QString make_pdf_folder()
    {
        // The picture's bytes are later compared before and after turns, which proves the turn
        // actions leave non-PDF files alone.
        const QString folder = make_folder({"03 anh.jpg"});
        for (const char *name : {"01 a.pdf", "02 b.pdf"})
            testutil::write_file(QDir(folder).filePath(name), portrait_pdf());
        // The extension field is widened so the scan lists the picture beside the PDFs.
        find<QLineEdit>("txt_extensions")->setText(".pdf, .jpg");
        return folder;
    }
    static QString path_of(const QString &folder, const QString &name) { return QDir(folder).filePath(name); }
    // Position in items() is used as the table row; -1 means the name is not listed.
    int row_of(const QString &name) const
    {
        for (size_t i = 0; i < items().size(); ++i)
            if (items()[i].original_name == name)
                return static_cast<int>(i);
        return -1;
    }
    // Selects the rows of these files, one after the other.
    void select(const QStringList &names)
    {
        table()->clearSelection();
        for (const QString &name : names)
            table()->selectionModel()->select(table()->model()->index(row_of(name), 0),
                                              QItemSelectionModel::Select | QItemSelectionModel::Rows);
    }
    // Each finished scan logs one completion line. Comparing this count before and after an action
    // shows whether it started a rescan.
    int finished_scans() const { return log_lines().filter(QStringLiteral("✅ Hoàn tất phân tích")).size(); }
};

}  // namespace

TEST_F(FileTableActionsTest, ContextMenuEntriesFollowTheSelection)
{
    scan(make_pdf_folder());

    std::unique_ptr<QMenu> menu = actions().build_table_context_menu();
    // With no selection the menu holds only the recovery entry, and that entry is enabled.
    EXPECT_EQ(texts(*menu), QStringList{kRecovery});
    EXPECT_TRUE(menu->actions().last()->isEnabled());

    select({"02 b.pdf"});
    menu = actions().build_table_context_menu();
    EXPECT_EQ(texts(*menu), kMenuWithSelection);
    for (const QAction *action : menu->actions())
        if (action->data().canConvert<Tool>()) {
            EXPECT_TRUE(action->isEnabled()) << action->text().toStdString();
        }
    EXPECT_EQ(menu->actions()[0]->isEnabled(), true);

    // While a batch renames the listed files, only the folder may be opened.
    actions().set_files_locked(true);
    menu = actions().build_table_context_menu();
    for (const QAction *action : menu->actions())
        if (!action->isSeparator()) {
            EXPECT_EQ(action->isEnabled(), action->text() == "📁 Mở thư mục chứa file") << action->text().toStdString();
        }
    // The lock is released so the rest of the test runs on unlocked files.
    actions().set_files_locked(false);
}

// Right turns 90, left 270 and upside down 180, whatever the trigger. A held Right key, which
// sends auto-repeat presses, turns nothing, hence its 0. The picture in the selection is never
// changed.
TEST_F(FileTableActionsTest, EveryTriggerTurnsTheSelectedPdfsByItsAngle)
{
    const auto menu_entry = [this](int index) {
        return [this, index] { actions().build_table_context_menu()->actions()[index]->trigger(); };
    };
    const auto button = [this](const char *name) { return [this, name] { find<QPushButton>(name)->click(); }; };
    const auto key = [this](int k, bool repeat, bool to_window) {
        return [this, k, repeat, to_window] {
            table()->setFocus();
            press_key(to_window ? static_cast<QWidget *>(w.get()) : table(), k, Qt::NoModifier, repeat);
        };
    };
    const struct {
        const char *name;
        std::function<void()> trigger;
        int turn;
    } cases[] = {
        {"menu: right", menu_entry(0), 90},
        {"menu: left", menu_entry(1), 270},
        {"menu: upside down", menu_entry(2), 180},
        {"button: right", button("btn_rotate_right"), 90},
        {"button: left", button("btn_rotate_left"), 270},
        {"button: 180", button("btn_rotate_180"), 180},
        {"table key: Right", key(Qt::Key_Right, false, false), 90},
        {"table key: Left", key(Qt::Key_Left, false, false), 270},
        {"held Right repeats", key(Qt::Key_Right, true, false), 0},
        {"window key: Left", key(Qt::Key_Left, false, true), 270},
    };
    const QString folder = make_pdf_folder();
    const QByteArray picture_bytes = read_file(path_of(folder, "03 anh.jpg"));
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        for (const char *name : {"01 a.pdf", "02 b.pdf"})
            testutil::write_file(path_of(folder, name), portrait_pdf());
        scan(folder);
        select({"01 a.pdf", "02 b.pdf", "03 anh.jpg"});
        c.trigger();
        ASSERT_TRUE(wait_idle());
        for (const char *name : {"01 a.pdf", "02 b.pdf"})
            EXPECT_EQ(rotations(path_of(folder, name)), std::vector<int>({c.turn, 90 + c.turn})) << name;
        EXPECT_EQ(read_file(path_of(folder, "03 anh.jpg")), picture_bytes);
    }

    // Without a selection nothing turns.
    scan(folder);
    table()->clearSelection();
    const QByteArray before = read_file(path_of(folder, "01 a.pdf"));
    find<QPushButton>("btn_rotate_right")->click();
    press_key(table(), Qt::Key_Left);
    EXPECT_EQ(read_file(path_of(folder, "01 a.pdf")), before);
}

TEST_F(FileTableActionsTest, FourTurnsRightGiveTheFirstOrientationAndThePictureShowsEachTurn)
{
    const QString folder = make_pdf_folder();
    scan(folder);
    select({"01 a.pdf"});
    EXPECT_EQ(caption(), "📄 01 a.pdf");
    const QSize first = picture()->orig_pixmap.size();
    ASSERT_GT(first.height(), first.width());

    // Selected once, as a user does: the rescan after each turn keeps the row
    // selected and the picture showing it; the button and the key take turns.
    for (int turn = 1; turn <= 4; ++turn) {
        if (turn % 2)
            find<QPushButton>("btn_rotate_right")->click();
        else
            press_key(table(), Qt::Key_Right);
        // An odd number of quarter turns makes the portrait picture landscape, so its size is the
        // first size transposed.
        const QSize turned = turn % 2 ? first.transposed() : first;
        EXPECT_EQ(picture()->orig_pixmap.size(), turned) << "turn " << turn;
        // The picture is checked before the rescan and again after it, which proves the rescan
        // keeps the row selected and the picture in step.
        ASSERT_TRUE(wait_idle());
        EXPECT_EQ(actions().selected_rows(), std::vector<int>{row_of("01 a.pdf")}) << "turn " << turn;
        EXPECT_EQ(caption(), "📄 01 a.pdf") << "turn " << turn;
        EXPECT_EQ(picture()->orig_pixmap.size(), turned) << "turn " << turn;
    }
    std::vector<int> pages = rotations(path_of(folder, "01 a.pdf"));
    // Four right turns leave 360 and 450, so the angles are taken modulo 360 before comparing with
    // the starting 0 and 90.
    for (int &rotate : pages)
        rotate %= 360;
    EXPECT_EQ(pages, std::vector<int>({0, 90}));
}

TEST_F(FileTableActionsTest, ArrowKeysInTheCellEditorMoveTheCursorAndTurnNothing)
{
    const QString folder = make_pdf_folder();
    scan(folder);
    const QByteArray before = read_file(path_of(folder, "01 a.pdf"));
    const int row = row_of("01 a.pdf");
    select({"01 a.pdf"});
    // Key presses only reach the editor once the window is active and the editor has the focus, so
    // both are awaited.
    w->activateWindow();
    ASSERT_TRUE(wait_until([&] { return w->isActiveWindow(); }));
    table()->editItem(table()->item(row, COL_NEW));
    auto *editor = table()->viewport()->findChild<QLineEdit *>();
    ASSERT_NE(editor, nullptr);
    editor->setFocus();
    ASSERT_TRUE(wait_until([&] { return QApplication::focusWidget() == editor; }));
    // From position 3, Left gives 2 and two Rights give 4. The arrows only move the cursor.
    editor->setCursorPosition(3);

    press_key(editor, Qt::Key_Left);
    EXPECT_EQ(editor->cursorPosition(), 2);
    press_key(editor, Qt::Key_Right);
    press_key(editor, Qt::Key_Right);
    EXPECT_EQ(editor->cursorPosition(), 4);
    // The same keys reaching the window while the editor has the focus turn nothing either.
    press_key(w.get(), Qt::Key_Right);
    // No scan has started and the file is unchanged, so the Right key sent to the window did not
    // turn the file.
    EXPECT_FALSE(tab().is_scanning());
    EXPECT_EQ(read_file(path_of(folder, "01 a.pdf")), before);
}

TEST_F(FileTableActionsTest, ThePictureFollowsTheFirstSelectedRow)
{
    const QString folder = make_pdf_folder();
    // A file that starts like a PDF but cannot be read, to produce a diagnostic line.
    testutil::write_file(path_of(folder, "04 hong.pdf"), std::string("%PDF-1.7\nbroken"));
    testutil::write_file(path_of(folder, "05 mat.pdf"), portrait_pdf());
    scan(folder);
    // 05 is listed by the scan and then deleted, so selecting it points at a file that is gone.
    QFile::remove(path_of(folder, "05 mat.pdf"));
    QStringList lines;
    // Diagnostic lines are collected here for the duration of the cases; the old sink is put back
    // at the end.
    const DiagnosticSink old = set_diagnostic_sink([&](const QString &line) { lines << line; });

    const struct {
        QStringList selected;
        bool picture;
        QString caption;
        int diagnostic_lines;
    } cases[] = {
        {{}, false, "Chưa chọn file", 0},
        {{"02 b.pdf", "01 a.pdf"}, true, "📄 01 a.pdf", 0},
        {{"03 anh.jpg"}, false, "03 anh.jpg", 0},
        {{"04 hong.pdf"}, false, "04 hong.pdf", 1},
        {{"05 mat.pdf"}, false, "05 mat.pdf", 0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.caption.toStdString());
        // 01 is selected first so each case starts from a shown picture and must clear or replace
        // it.
        select({"01 a.pdf"});
        // Clearing after that selection keeps its lines out of the case's count.
        lines.clear();
        select(c.selected);
        // 02 was selected before 01, yet the caption shows 01: the picture follows the upper row.
        // The picture, the unreadable PDF and the missing PDF show no image, only the bare name.
        // Only the unreadable PDF logs a line, and that line names its path.
        EXPECT_EQ(!picture()->orig_pixmap.isNull(), c.picture);
        EXPECT_EQ(caption(), c.caption);
        ASSERT_EQ(lines.size(), c.diagnostic_lines) << lines.join('\n').toStdString();
        if (c.diagnostic_lines) {
            EXPECT_TRUE(lines[0].contains(path_of(folder, "04 hong.pdf"))) << lines[0].toStdString();
        }
    }
    set_diagnostic_sink(old);
}

TEST_F(FileTableActionsTest, TrashAsksForTheFilesStillThereAndTheTrashDialogBringsThemBack)
{
    const QString folder = make_pdf_folder();
    scan(folder);
    const QByteArray pdf_bytes = read_file(path_of(folder, "01 a.pdf"));
    select({"01 a.pdf", "02 b.pdf", "03 anh.jpg"});
    // The picture is deleted after selection, so the question counts only the two PDFs still on
    // disk.
    QFile::remove(path_of(folder, "03 anh.jpg"));

    prompts.answer_standard(QMessageBox::No);
    // Entry 8 is the trash entry. The No answer leaves every file in place.
    actions().build_table_context_menu()->actions()[8]->trigger();
    ASSERT_EQ(prompts.messages.size(), 1);
    EXPECT_EQ(prompts.messages[0].title, "Xóa file");
    EXPECT_EQ(prompts.messages[0].text, "Chuyển 2 file vào Thùng Rác?");
    EXPECT_TRUE(QFile::exists(path_of(folder, "01 a.pdf")));

    prompts.answer_standard(QMessageBox::Yes);
    // With Yes, both PDFs go to the trash. The rescan empties the table, and each manifest record
    // carries the reason given for deletions from the preview table.
    actions().delete_selected_files_to_recycle_bin(actions().selected_rows());
    ASSERT_TRUE(wait_idle());
    EXPECT_EQ(testutil::list_dir(folder), QStringList());
    EXPECT_EQ(table()->rowCount(), 0);
    ASSERT_EQ(w->trash_manager->manifest.size(), 2u);
    for (const TrashRecord &record : w->trash_manager->manifest)
        EXPECT_EQ(record.reason, "Xóa từ bảng xem trước");

    // The trash dialog restores one; the folder is scanned again and lists it.
    ModalWatch watch([](QWidget *modal) {
        auto *dialog = qobject_cast<TrashBinDialog *>(modal);
        ASSERT_NE(dialog, nullptr);
        auto *trash_table = dialog->findChild<QTableWidget *>("table_trash");
        trash_table->selectRow(0);
        dialog->findChild<QPushButton *>("btn_restore")->click();
        dialog->accept();
    });
    // Read before the dialog opens; the test expects this record to be the first row of the trash
    // table.
    const QString restored = w->trash_manager->manifest.front().filename;
    find<QPushButton>("btn_trash")->click();
    ASSERT_TRUE(wait_idle());
    EXPECT_EQ(testutil::list_dir(folder), QStringList{restored});
    EXPECT_EQ(read_file(path_of(folder, restored)), pdf_bytes);
    ASSERT_EQ(items().size(), 1u);
    EXPECT_EQ(items()[0].original_name, restored);
}

// The menu's move: a name of 245 characters moves like any other, and a file
// that cannot be moved is named in a warning.
TEST_F(FileTableActionsTest, FilesTheTrashCouldNotTakeAreNamed)
{
    // 3 + 238 + 4 = 245 characters. A name this long moves like any other, with only the question
    // shown.
    const QString long_name = "01." + QString(238, u'a') + ".pdf";
    const QString folder = make_folder({long_name, "02 b.pdf"});
    scan(folder);
    select({long_name});
    prompts.answer_standard(QMessageBox::Yes);
    actions().delete_selected_files_to_recycle_bin(actions().selected_rows());
    ASSERT_TRUE(wait_idle());
    EXPECT_EQ(prompts.messages.size(), 1) << "the question only";
    EXPECT_EQ(testutil::list_dir(folder), QStringList{"02 b.pdf"});
    ASSERT_EQ(w->trash_manager->manifest.size(), 1u);
    EXPECT_EQ(w->trash_manager->manifest.front().filename, long_name);

    const QString manifest = w->trash_manager->manifest_path();
    QFile::remove(manifest);
    // The manifest path becomes a non-empty folder, so the trash cannot write its manifest there
    // and the move of 02 fails.
    QDir().mkpath(manifest + "/blocked");
    select({"02 b.pdf"});
    prompts.messages.clear();
    prompts.answer_standard(QMessageBox::Yes);
    // The second queued answer closes the warning that lists the file left in place.
    prompts.answer_standard(QMessageBox::Ok);
    actions().delete_selected_files_to_recycle_bin(actions().selected_rows());
    ASSERT_TRUE(wait_idle());
    ASSERT_EQ(prompts.messages.size(), 2);
    EXPECT_EQ(prompts.messages[1].title, "Chưa chuyển được vào Thùng Rác");
    EXPECT_EQ(prompts.messages[1].text,
              "⚠️ Không chuyển được 1 file vào Thùng Rác; các file này vẫn ở chỗ cũ:\n• 02 b.pdf");
    EXPECT_EQ(testutil::list_dir(folder), QStringList{"02 b.pdf"});
}

// A listed PDF that is a link is never turned (the rewrite would replace the
// link by a file), and the user is told which.
TEST_F(FileTableActionsTest, LinksAreNotTurnedAndTheUserIsTold)
{
    const QString folder = make_pdf_folder();
    // The link's target lies outside the scanned folder, so turning through the link would change
    // a file that is not listed.
    const QString outside = root.filePath("goc.pdf");
    testutil::write_file(outside, portrait_pdf());
    ASSERT_TRUE(QFile::link(outside, path_of(folder, "04 lien ket.pdf")));
    scan(folder);
    select({"01 a.pdf", "04 lien ket.pdf"});
    prompts.answer_standard(QMessageBox::Ok);
    actions().quick_rotate_selected(90);
    ASSERT_TRUE(wait_idle());
    // The plain PDF is turned while the target keeps 0 and 90, and the listed entry stays a link.
    EXPECT_EQ(rotations(path_of(folder, "01 a.pdf")), (std::vector<int>{90, 180}));
    EXPECT_EQ(rotations(outside), (std::vector<int>{0, 90}));
    EXPECT_TRUE(QFileInfo(path_of(folder, "04 lien ket.pdf")).isSymLink());
    ASSERT_EQ(prompts.messages.size(), 1);
    EXPECT_EQ(prompts.messages[0].icon, QMessageBox::Warning);
    EXPECT_EQ(prompts.messages[0].title, "Không xoay liên kết");
    EXPECT_EQ(prompts.messages[0].text, "⚠️ 1 file là liên kết tượng trưng (link), không được xoay; hãy xoay chính "
                                        "tệp mà liên kết trỏ tới:\n• 04 lien ket.pdf");

    prompts.messages.clear();
    select({"01 a.pdf"});
    actions().quick_rotate_selected(270);
    ASSERT_TRUE(wait_idle());
    // A turn with no link in the selection shows no message.
    EXPECT_TRUE(prompts.messages.isEmpty()) << "no link, no word";
}

TEST_F(FileTableActionsTest, InvalidNameCleanupShowsTheToastWhenAllAreValidElseListsTheInvalidOnes)
{
    const QString folder = make_folder({"01 a.pdf", "37 Don xin vao Dang.pdf"});
    scan(folder);
    {
        // Rejects any dialog that appears; seen stays empty because all names are valid and only a
        // toast appears.
        ModalWatch watch([](QWidget *modal) { static_cast<QDialog *>(modal)->reject(); });
        find<QPushButton>("btn_auto_delete_invalid")->click();
        EXPECT_TRUE(watch.seen.isEmpty());
        EXPECT_EQ(toasts(*w), QStringList{"🎉 Tất cả các file đều hợp lệ!"});
    }

    // The make_folder call's result is not used; the scan after it still reads folder.
    make_folder({"anh the.pdf", "105 khac.pdf"});
    scan(folder);
    std::vector<PreviewItem> listed;
    ModalWatch invalid([&](QWidget *modal) {
        auto *dialog = qobject_cast<InvalidSyntaxFilesDialog *>(modal);
        ASSERT_NE(dialog, nullptr);
        listed = dialog->invalid_items;
        dialog->reject();
    });
    const int scans = finished_scans();
    find<QPushButton>("btn_auto_delete_invalid")->click();
    QStringList names;
    for (const PreviewItem &item : listed)
        names << item.original_name;
    // Sorted because the dialog's order is not part of this check.
    names.sort();
    EXPECT_EQ(names, QStringList({"105 khac.pdf", "anh the.pdf"}));
    ASSERT_TRUE(wait_idle());
    // The dialog was rejected, so nothing was moved and no completion line was added.
    EXPECT_EQ(finished_scans(), scans);   // closed without a move: no rescan
}

TEST_F(FileTableActionsTest, LaunchersOpenTheirDialogsAndRescanAsTheirToolsAsk)
{
    const QString folder = make_pdf_folder();
    scan(folder);
    // Builds a trigger that clicks the named button, so the case table can hold button triggers
    // beside the menu one.
    const auto click = [this](const char *name) { return [this, name] { find<QPushButton>(name)->click(); }; };
    const struct {
        const char *name;
        std::function<void()> trigger;
        const char *dialog;
        bool rescans;
    } cases[] = {
        {"recovery from the menu", [this] { actions().build_table_context_menu()->actions().last()->trigger(); },
         "TempRenameRecoveryDialog", true},
        {"recovery from the information tab", click("btn_temp_recovery"), "TempRenameRecoveryDialog", true},
        {"trash, nothing restored", click("btn_trash"), "TrashBinDialog", false},
        {"activity log", click("btn_activity_log"), "ActivityLogDialog", false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        QString recovery_folder;
        ModalWatch watch([&](QWidget *modal) {
            // Every launched dialog must have the main window as its parent.
            EXPECT_EQ(modal->parentWidget(), w.get());
            if (auto *recovery = qobject_cast<TempRenameRecoveryDialog *>(modal)) {
                recovery_folder = child<QLineEdit>(*recovery, "txt_folder")->text();
            }
            // Each dialog is rejected, so a rescan can only come from the launcher itself.
            static_cast<QDialog *>(modal)->reject();
        });
        const int scans = finished_scans();
        c.trigger();
        ASSERT_TRUE(wait_idle());
        EXPECT_EQ(watch.seen, QStringList{c.dialog});
        EXPECT_EQ(finished_scans(), scans + (c.rescans ? 1 : 0));
        if (c.rescans) {
            // The recovery dialog opens on the folder currently scanned.
            EXPECT_EQ(recovery_folder, folder);
        }
    }
}

TEST_F(FileTableActionsTest, OpeningGoesThroughTheSystemSeamAndSkipsWhatIsGone)
{
    const QString folder = make_pdf_folder();
    scan(folder);
    select({"02 b.pdf", "01 a.pdf"});
    // Entry 6 opens the folder holding the selection. The fixture's prompts record opened paths
    // instead of launching anything.
    actions().build_table_context_menu()->actions()[6]->trigger();
    find<QPushButton>("btn_open_pdf")->click();
    // Opening takes 01, the upper row, though 02 was selected first.
    EXPECT_EQ(prompts.opened_paths, QStringList({folder, path_of(folder, "01 a.pdf")}));

    QFile::remove(path_of(folder, "01 a.pdf"));
    find<QPushButton>("btn_open_pdf")->click();
    // A selected file that is gone is skipped: the list still has its two earlier entries.
    EXPECT_EQ(prompts.opened_paths.size(), 2);
}

TEST_F(FileTableActionsTest, SelectionQueriesTakeTheSelectedFilesElseAsk)
{
    const QString folder = make_pdf_folder();
    scan(folder);
    const QString a = path_of(folder, "01 a.pdf");
    const QString picture_file = path_of(folder, "03 anh.jpg");

    // Selected files come back without a dialog: the PDF of the first selected
    // cell for one path, pictures too (in row order) for the list.
    select({"01 a.pdf", "03 anh.jpg"});
    // With 01 selected first, its path comes back.
    EXPECT_EQ(actions().get_selected_pdf_path(), a);
    select({"03 anh.jpg", "01 a.pdf"});
    // The single-path query looks only at the first selected cell. Here that cell is the picture,
    // so it returns an empty string without a dialog. The list query returns PDFs and pictures in
    // row order.
    EXPECT_EQ(actions().get_selected_pdf_path(), QString());
    EXPECT_EQ(actions().get_selected_or_browse_pdf_paths(), QStringList({a, picture_file}));
    select({"03 anh.jpg"});
    EXPECT_EQ(actions().get_selected_or_browse_pdf_paths(), QStringList{picture_file});
    EXPECT_TRUE(prompts.file_requests.isEmpty());

    // Otherwise a dialog starting in the folder; what comes back must exist.
    prompts.files = {{a}, {path_of(folder, "gone.pdf")}, {}};
    EXPECT_EQ(actions().get_selected_or_browse_pdf_path("📰 Chọn file PDF scan Hồ Sơ A3"), a);
    // The selection is still the picture alone, so this call asks. The returned path does not
    // exist, so the result is empty. The caption falls back to the default.
    EXPECT_EQ(actions().get_selected_or_browse_pdf_path(), QString());
    table()->clearSelection();
    EXPECT_EQ(actions().get_selected_or_browse_pdf_path(), QString());
    ASSERT_EQ(prompts.file_requests.size(), 3);
    EXPECT_EQ(prompts.file_requests[0].caption, "📰 Chọn file PDF scan Hồ Sơ A3");
    EXPECT_EQ(prompts.file_requests[1].caption, "Chọn file PDF");
    for (const prompts::FileRequest &request : prompts.file_requests) {
        EXPECT_EQ(request.kind, prompts::FileDialogKind::OpenFile);
        EXPECT_EQ(request.directory, folder);
        EXPECT_EQ(request.filter, "File PDF (*.pdf)");
    }

    // With no folder set, the dialog starts in the home directory.
    set_folder(QString());
    prompts.files = {{a, path_of(folder, "gone.pdf"), picture_file}};
    // The multi-file dialog's missing file is dropped and the others keep their order.
    EXPECT_EQ(actions().get_selected_or_browse_pdf_paths(), QStringList({a, picture_file}));
    const prompts::FileRequest &many = prompts.file_requests.last();
    EXPECT_EQ(many.kind, prompts::FileDialogKind::OpenFiles);
    EXPECT_EQ(many.caption, "Chọn (các) file PDF");
    EXPECT_EQ(many.directory, QDir::homePath());
    EXPECT_EQ(many.filter,
              "Tất cả tệp hỗ trợ (*.pdf *.png *.jpg *.jpeg *.bmp *.webp *.tiff *.tif);;File PDF (*.pdf);;"
              "Hình ảnh (*.png *.jpg *.jpeg *.bmp *.webp *.tiff *.tif);;Tất cả tệp (*.*)");
}

TEST_F(FileTableActionsTest, ThePictureFillsThePaneWidthAtLaptopSize)
{
    w->resize(1366, 740);
    w->show();
    scan(make_pdf_folder());
    select({"01 a.pdf"});
    QApplication::processEvents();
    const QPixmap shown = picture()->pixmap();
    ASSERT_FALSE(shown.isNull());
    const QWidget *pane = picture()->parentWidget()->parentWidget();   // the scroll area's viewport, then the area
    // Dividing by the device pixel ratio gives the width in the same units as the pane's width on
    // high-density screens.
    const double width = shown.width() / shown.devicePixelRatio();
    // A portrait page held to the pane's height was a third of its width.
    EXPECT_GE(width, 0.9 * pane->width()) << width << " of " << pane->width();
    const double aspect = double(shown.height()) / shown.width();
    const QSize page = picture()->orig_pixmap.size();
    // The shown picture keeps the page's proportions within 0.02.
    EXPECT_NEAR(aspect, double(page.height()) / page.width(), 0.02);
}

// A PDF named by the catalogue's long standard name, or by 245 characters
// without a blank: selected on a 1366 x 768 screen, its caption wraps inside
// the picture pane, which keeps its width; the window stays on the screen with
// its buttons in view and the table's columns keep their labels.
TEST_F(FileTableActionsTest, ALongFileNameWrapsInsideThePicturePane)
{
    const QString standard = QStringLiteral("61.Ban_tu_kiem_diem_hang_nam_3_nam_gan_nhat_va_khi_chuyen_sinh_hoat_dang.pdf");
    const QString unbroken = QStringLiteral("02.") + QString(238, u'A') + QStringLiteral(".pdf");
    // 3 + 238 + 4 characters.
    ASSERT_EQ(unbroken.size(), 245);
    w->showNormal();
    w->resize(1366, 740);
    const QString folder = make_folder({});
    for (const QString &name : {standard, unbroken, QStringLiteral("03 a.pdf")})
        testutil::write_file(path_of(folder, name), portrait_pdf());
    scan(folder);
    select({"03 a.pdf"});
    pump();
    const QWidget *pane = find<QLabel>("lbl_pdf_info")->parentWidget();
    // Measured with a short name selected, as the width every long caption must leave unchanged.
    const int pane_width = pane->width();
    for (const QString &name : {standard, unbroken}) {
        SCOPED_TRACE(name.left(20).toStdString());
        select({name});
        pump();
        EXPECT_EQ(caption(), QStringLiteral("📄 ") + name);
        EXPECT_LE(w->width(), 1366);
        EXPECT_LE(w->minimumSizeHint().width(), 1366);
        EXPECT_EQ(pane->width(), pane_width);
        for (const char *button : {"btn_browse", "btn_clear_folder", "btn_refresh", "btn_rotate_left", "btn_rotate_180",
                                   "btn_rotate_right", "btn_open_pdf", "btn_auto_delete_invalid"}) {
            const auto *b = find<QPushButton>(QLatin1String(button));
            // A button counts as in view only when its visible region covers its whole rectangle.
            EXPECT_TRUE(b->isVisible() && b->visibleRegion() == QRegion(b->rect())) << button;
        }
        // Elided cells whose description mentions the header are collected, and the list must stay
        // empty.
        EXPECT_EQ(elided_cells(table(), COL_NEW).filter(QStringLiteral("header")), QStringList());
        EXPECT_EQ(clipped_text_after_layout(w.get()), QString());
    }
}
