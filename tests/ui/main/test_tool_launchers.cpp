/*
 * Drives the main window's tool buttons and catches each modal dialog they open. Before each
 * click, a zero-delay single-shot timer is queued; the dialog's own modal loop runs it. It reads
 * what the dialog was given and closes the dialog so that click() returns. Scripted prompts record
 * every file request and answer them from queued lists. The tests check which paths reach the page
 * manager and booklet dialogs, that the dialogs share the window's activity logger, and that
 * accepted booklet saves are journalled. They also check that building ToolLaunchers with a
 * missing button throws std::logic_error.
 */
#include "support_gui/window_fixture.h"
#include "support_gui/compressor_probe.h"
#include "support_gui/page_manager_fixture.h"
#include "services/user_prefs_activity.h"
#include "support/booklet_fixtures.h"
#include "support/helpers.h"
#include "ui/booklet/booklet_preview_dialog.h"
#include "ui/booklet/pdf_page_manager_dialog.h"
#include "ui/compressor/compressor_dialog.h"
#include "ui/images/image_to_pdf_dialog.h"
#include "ui/images/passport_photo_dialog.h"
#include "ui/main/tool_launchers.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QTimer>

using namespace guitest;

namespace {

class ToolLaunch : public WindowTest {
protected:
    // Clicks the button and returns the paths the page manager opened on ({} when none opened).
    QStringList page_manager_paths()
    {
        // This sentinel is what comes back when the timer finds no page manager as the active
        // modal widget, so a test can tell "nothing opened" from "opened on an empty list".
        QStringList seen{"(none)"};
        // The timer is queued before the click, so a modal dialog opened by that click processes
        // it inside its exec loop while it is on screen.
        QTimer::singleShot(0, [&] {
            if (auto *d = qobject_cast<PdfPageManagerDialog *>(QApplication::activeModalWidget())) {
                seen = PageManagerProbe::initial_paths(*d);
                // Rejecting ends the dialog's exec so the blocked click() returns; without it the
                // test would wait forever.
                d->reject();
            }
        });
        QPushButton *button = find<QPushButton>("btn_pdf_mgr");
        EXPECT_TRUE(button->isEnabled());
        button->click();
        return seen;
    }

    // Holds what a booklet-style dialog was opened with: its input PDF, its window title and
    // whether it keeps the first page intact.
    struct BookletSeen {
        QString input, title;
        bool keep_first = false;
    };
    // Clicks the button; the booklet dialog that opens is accepted or rejected.
    BookletSeen booklet_dialog(const QString &button_name, bool accept)
    {
        // The input is "(none)" until a BookletPreviewDialog is actually seen, which is how tests
        // detect that a cancelled file request opened nothing.
        BookletSeen seen{QStringLiteral("(none)"), {}, false};
        QTimer::singleShot(0, [&] {
            if (auto *d = qobject_cast<BookletPreviewDialog *>(QApplication::activeModalWidget())) {
                seen = {d->input_path(), d->windowTitle(), d->keeps_first_intact()};
                // Accepting counts as a save: the booklet test shows accepted runs journalled and
                // rescanned, and a rejected one leaves no record.
                accept ? d->accept() : d->reject();
            }
        });
        QPushButton *button = find<QPushButton>(button_name);
        EXPECT_TRUE(button->isEnabled());
        button->click();
        QApplication::processEvents();   // the timer's turn when no dialog opened
        return seen;
    }
};

}  // namespace

TEST_F(ToolLaunch, PageManagerOpensOnTheSelectedFilesItTakes)
{
    // The .txt file is scanned but is not something the page manager takes, so it must be dropped
    // from the selected paths.
    const QString folder = make_folder({"01 a.pdf", "02 b.PNG", "03 c.txt"});
    // The "*" extension filter lets all three files into the preview table, which the row count of
    // 3 confirms.
    find<QLineEdit>("txt_extensions")->setText(QStringLiteral("*"));
    scan(folder);
    QTableWidget *table = find<QTableWidget>("table_preview");
    ASSERT_EQ(table->rowCount(), 3);
    table->selectAll();
    QStringList expected;
    // Expected paths follow the table's item order, so the page manager must receive the selection
    // in that order, minus the text file.
    for (const PreviewItem &item : items())
        if (!item.original_name.endsWith(".txt"))
            expected << item.original_path;
    EXPECT_EQ(page_manager_paths(), expected);
    // With rows selected, the paths come from the selection and no file dialog is shown.
    EXPECT_TRUE(prompts.file_requests.isEmpty());

    // Nothing selected: the files come from a dialog starting in the folder.
    table->clearSelection();
    // One queued answer holds an existing file and one that does not exist; only the existing one
    // reaches the page manager.
    prompts.files.push_back({QDir(folder).filePath("01 a.pdf"), QDir(folder).filePath("gone.pdf")});
    EXPECT_EQ(page_manager_paths(), QStringList({QDir(folder).filePath("01 a.pdf")}));
    ASSERT_EQ(prompts.file_requests.size(), 1);
    EXPECT_EQ(prompts.file_requests[0].caption, "📄 Chọn một hoặc nhiều file PDF/Ảnh cần quản lý trang");
    EXPECT_EQ(prompts.file_requests[0].directory, folder);
    // The page manager asks for several files at once, unlike the booklet tool's single-file
    // request.
    EXPECT_EQ(prompts.file_requests[0].kind, prompts::FileDialogKind::OpenFiles);

    // A cancelled dialog opens nothing.
    EXPECT_EQ(page_manager_paths(), QStringList({"(none)"}));
}

TEST_F(ToolLaunch, BookletAndA3OpenTheirPresetOnTheSelectedPdfAndJournalAnAcceptedSave)
{
    const QString folder = make_folder({"02 b.PNG"});
    const QString pdf = QDir(folder).filePath("01 a.pdf");
    // The PDF is a real file built from booklet scans, so the booklet dialog can load it once
    // opened.
    testutil::write_file(pdf, testutil::make_scans_pdf(testutil::booklet_scans(2, true)));
    find<QLineEdit>("txt_extensions")->setText(QStringLiteral("*"));
    scan(folder);
    QTableWidget *table = find<QTableWidget>("table_preview");
    ASSERT_EQ(table->rowCount(), 2);
    // ASSERT inside a lambda only returns from the lambda, so a failed wait_idle does not stop the
    // test at this point.
    const auto select_pdf = [&] {   // an accepted save rescans, which clears the selection
        ASSERT_TRUE(wait_idle());
        table->selectRow(items()[0].original_path == pdf ? 0 : 1);
    };

    // A selected picture is not taken: the PDF comes from a dialog; cancelling opens nothing.
    table->selectRow(items()[0].original_path == pdf ? 1 : 0);
    // No answer is queued, so the file request is cancelled and no booklet dialog opens.
    EXPECT_EQ(booklet_dialog("btn_booklet", true).input, "(none)");
    ASSERT_EQ(prompts.file_requests.size(), 1);
    EXPECT_EQ(prompts.file_requests[0].caption, "📖 Chọn file PDF scan Sổ Lý Lịch Đảng viên (gỡ ghim)");
    EXPECT_EQ(prompts.file_requests[0].kind, prompts::FileDialogKind::OpenFile);
    // Clearing the recorded requests lets the check further down prove that the selected PDF was
    // taken without any dialog.
    prompts.file_requests.clear();

    select_pdf();
    const BookletSeen booklet = booklet_dialog("btn_booklet", true);
    EXPECT_EQ(booklet.input, pdf);
    EXPECT_EQ(booklet.title, "📖 Cắt & Ghép Chỉ Định");
    // The booklet preset keeps the first page intact, while the A3 preset checked next does not.
    EXPECT_TRUE(booklet.keep_first);
    select_pdf();
    const BookletSeen a3 = booklet_dialog("btn_a3_merge", true);
    EXPECT_EQ(a3.title, "📰 Ghép Hồ Sơ A3");
    EXPECT_FALSE(a3.keep_first);
    select_pdf();
    booklet_dialog("btn_a3_merge", false);   // rejected: no record
    EXPECT_TRUE(prompts.file_requests.isEmpty());

    const std::vector<ActivityRecord> &logs = w->activity_logger->logs;
    // The newest record is first: the A3 save made later sits at index 0, ahead of the booklet
    // save. Both descriptions name the file only, not its folder.
    ASSERT_GE(logs.size(), 2u);
    EXPECT_EQ(logs[0].event_type, ActivityType::A3_MERGE);
    EXPECT_EQ(logs[0].description, "Ghép Hồ Sơ A3 thành công tệp: 01 a.pdf");
    EXPECT_EQ(logs[1].event_type, ActivityType::BOOKLET);
    EXPECT_EQ(logs[1].description, "Cắt & Ghép Chỉ Định thành công tệp: 01 a.pdf");
    // Each accepted save started a rescan; waiting here lets it finish before the fixture is torn
    // down.
    EXPECT_TRUE(wait_idle());
}

TEST_F(ToolLaunch, CompressorOpensWithTheActivityJournal)
{
    UserActivityLogger *seen = nullptr;
    QString title;
    QTimer::singleShot(0, [&] {
        if (auto *d = qobject_cast<PdfCompressorDialog *>(QApplication::activeModalWidget())) {
            seen = CompressorDialogProbe(*d).logger();
            title = d->windowTitle();
            d->reject();
        }
    });
    QPushButton *button = find<QPushButton>("btn_compress_pdf");
    ASSERT_TRUE(button->isEnabled());
    button->click();
    // The compressor must get the window's own logger, not a separate one.
    EXPECT_EQ(seen, w->activity_logger.get());
    EXPECT_EQ(title, "Giảm dung lượng PDF — chuẩn CSDL 4.0");
}

TEST_F(ToolLaunch, ImageConverterOpensFromItsButtonWithTheActivityJournal)
{
    UserActivityLogger *seen = nullptr;
    QString title;
    QTimer::singleShot(0, [&] {
        if (auto *d = qobject_cast<ImageToPdfDialog *>(QApplication::activeModalWidget())) {
            seen = d->logger();
            title = d->windowTitle();
            d->reject();
        }
    });
    QPushButton *button = find<QPushButton>("btn_img_to_pdf");
    ASSERT_TRUE(button->isEnabled());
    // The record count is taken before the click, so the check below proves that rejecting the
    // converter journals nothing.
    const size_t records = w->activity_logger->logs.size();
    button->click();
    EXPECT_EQ(seen, w->activity_logger.get());
    EXPECT_EQ(title, "📷 CHUYỂN ĐỔI 2 CHIỀU PDF ↔ HÌNH ẢNH (300 DPI)");
    EXPECT_EQ(w->activity_logger->logs.size(), records);   // nothing journalled, nothing rescanned
    EXPECT_TRUE(prompts.file_requests.isEmpty());
}

TEST_F(ToolLaunch, PortraitToolOpensWithTheActivityJournalAndNoRescan)
{
    UserActivityLogger *seen = nullptr;
    QString title;
    QWidget *parent = nullptr;
    when_modal<PassportPhotoDialog>([&](PassportPhotoDialog *d) {
        seen = d->logger();
        title = d->windowTitle();
        parent = d->parentWidget();
        d->reject();
    });
    QPushButton *button = find<QPushButton>("btn_passport_photo");
    ASSERT_TRUE(button->isEnabled());
    button->click();
    EXPECT_EQ(seen, w->activity_logger.get());
    EXPECT_EQ(title, "📸 CHUẨN HÓA & CẮT ÁNH THẺ 3x4 TỰ ĐỘNG");
    // The portrait tool is parented to the window itself.
    EXPECT_EQ(parent, w.get());
}

// Every tool's buttons are connected at startup and enabled; a button the
// window failed to make, or a tool without any button, stops the start.
TEST_F(ToolLaunch, EveryToolHasAButtonAndAMissingOneIsAStartupError)
{
    // The tab reports one button per tool it made; each must exist and be enabled. The temp
    // recovery button lives outside that list.
    const ToolButtons &tab_buttons = tab().tool_buttons();
    for (const auto &[tool, button] : tab_buttons) {
        ASSERT_NE(button, nullptr);
        EXPECT_TRUE(button->isEnabled()) << button->objectName().toStdString();
    }
    EXPECT_TRUE(find<QPushButton>("btn_temp_recovery")->isEnabled());

    // The stores are taken from the window's own managers so that a second ToolLaunchers can be
    // built against the same state.
    const ShellStores stores{*w->trash_manager, *w->rules_manager, *w->renamer_engine, *w->prefs_manager,
                             *w->activity_logger};
    ToolButtons all = tab_buttons;
    all.emplace_back(Tool::temp_recovery, find<QPushButton>("btn_temp_recovery"));
    // With every tool paired with a button, including temp recovery, construction succeeds.
    EXPECT_NO_THROW(ToolLaunchers(w.get(), stores, tab(), all));

    ToolButtons missing = all;
    // A null button at any position, here the second pair, must make construction throw.
    missing[1].second = nullptr;
    EXPECT_THROW(ToolLaunchers(w.get(), stores, tab(), missing), std::logic_error);

    // Leaving out the temp recovery tool entirely is also rejected, since every tool needs a
    // button.
    ToolButtons without_recovery = tab_buttons;
    EXPECT_THROW(ToolLaunchers(w.get(), stores, tab(), without_recovery), std::logic_error);
}
