// The booklet dialog's saves: a new file, over the source, cancelled, failed,
// and the hand-off to the page picker.
#include "base/temp_names.h"
#include "support/booklet_fixtures.h"
#include "support/odd_fixtures.h"
#include "support_gui/booklet_dialog_fixture.h"
#include "ui/booklet/booklet_preview_dialog.h"
#include "ui/booklet/page_selection_dialog.h"
#include "ui/booklet/split_worker.h"

#include <QApplication>
#include <QCheckBox>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QProgressDialog>
#include <QPushButton>
#include <QTimer>

using namespace guitest;

namespace {

const Labels kDefaultBooklet{{1, 8}, {2, 3}, {4, 5}, {6, 7}};

class SplitRun : public BookletDialogTest {
protected:
    void SetUp() override
    {
        BookletDialogTest::SetUp();
        window.resize(900, 600);
        dlg = std::make_unique<BookletPreviewDialog>(input, &window);
    }
    // Waits until the worker's thread has ended and the dialog has taken it back.
    static bool wait_run(const BookletPreviewDialog &d)
    {
        return wait_until(
            [&] { return !BookletDialogProbe::running(d) && child<QPushButton>(d, "btn_execute")->isEnabled(); });
    }
    bool wait_run() { return wait_run(*dlg); }
    // Opens d, saves over its source and waits for the run to end.
    static bool save_over_the_source(BookletPreviewDialog &d)
    {
        d.open();
        child<QCheckBox>(d, "chk_overwrite")->setChecked(true);
        child<QPushButton>(d, "btn_execute")->click();
        return wait_run(d);
    }
    void press_cancel()
    {
        ASSERT_TRUE(BookletDialogProbe::progress(*dlg));
        BookletDialogProbe::progress(*dlg)->findChild<QPushButton *>()->click();
    }
    // The folder holds the source, unchanged, and the names given.
    void expect_folder(QStringList names)
    {
        names << "scan.pdf";
        names.sort();
        EXPECT_EQ(testutil::list_dir(dir.path()), names);
    }

    QWidget window;
    std::unique_ptr<BookletPreviewDialog> dlg;
};

}  // namespace

TEST_F(SplitRun, SavesANewFileAndAccepts)
{
    prompts.files.push_back({dir.filePath("ketqua")});
    child<QPushButton>(*dlg, "btn_execute")->click();
    ASSERT_EQ(prompts.file_requests.size(), 1);
    EXPECT_EQ(prompts.file_requests[0].caption, "Lưu file PDF cắt & ghép toàn bộ");
    ASSERT_TRUE(BookletDialogProbe::progress(*dlg));
    EXPECT_EQ(BookletDialogProbe::progress(*dlg)->windowModality(), Qt::WindowModal);
    EXPECT_EQ(BookletDialogProbe::progress(*dlg)->labelText(), "Đang tiến hành cắt & ghép Sổ Lý Lịch...");
    EXPECT_EQ(child<QPushButton>(*dlg, "btn_execute")->text(), "⏳ Đang xử lý...");
    EXPECT_FALSE(child<QPushButton>(*dlg, "btn_execute")->isEnabled());
    ASSERT_TRUE(wait_run());

    EXPECT_EQ(dlg->result(), QDialog::Accepted);
    EXPECT_EQ(child<QPushButton>(*dlg, "btn_execute")->text(), "🚀 LƯU TOÀN BỘ");
    const QString out = dir.filePath("ketqua_001.pdf");
    EXPECT_EQ(child<QLineEdit>(*dlg, "txt_output")->text(), out);
    EXPECT_EQ(testutil::pdf_labels(out.toStdString()), kDefaultBooklet);
    EXPECT_EQ(testutil::read_file(input), input_bytes);
    EXPECT_EQ(toast_text(&window), "✅\n🎉 Đã cắt & ghép Sổ Lý Lịch thành công!\nketqua_001.pdf");
    EXPECT_TRUE(prompts.opened_paths.isEmpty());

    // The same name again gives the next number, and the file is opened when asked.
    BookletPreviewDialog again(input, &window);
    child<QCheckBox>(again, "chk_auto_open")->setChecked(true);
    prompts.files.push_back({dir.filePath("ketqua.pdf")});
    child<QPushButton>(again, "btn_execute")->click();
    ASSERT_TRUE(wait_until([&] { return again.result() == QDialog::Accepted && !BookletDialogProbe::running(again); }));
    EXPECT_EQ(prompts.opened_paths, QStringList{dir.filePath("ketqua_002.pdf")});
    expect_folder({"ketqua_001.pdf", "ketqua_002.pdf"});
}

TEST_F(SplitRun, CancelledSaveDialogStartsNothing)
{
    child<QPushButton>(*dlg, "btn_execute")->click();   // no answer: cancelled
    EXPECT_FALSE(BookletDialogProbe::running(*dlg));
    EXPECT_TRUE(child<QPushButton>(*dlg, "btn_execute")->isEnabled());
    child<QPushButton>(*dlg, "btn_next_result")->click();
    EXPECT_EQ(child<QLabel>(*dlg, "lbl_result_info")->text(), "Trang kết quả 2 / 4");
    expect_folder({});
}

TEST_F(SplitRun, SavesOverTheSource)
{
    QFile::setPermissions(input, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup);
    const QFile::Permissions permissions = QFile::permissions(input);
    child<QCheckBox>(*dlg, "chk_overwrite")->setChecked(true);
    child<QPushButton>(*dlg, "btn_execute")->click();
    EXPECT_TRUE(prompts.file_requests.isEmpty());
    ASSERT_TRUE(wait_run());
    EXPECT_EQ(dlg->result(), QDialog::Accepted);
    EXPECT_EQ(testutil::pdf_labels(input.toStdString()), kDefaultBooklet);
    EXPECT_EQ(QFile::permissions(input), permissions);
    expect_folder({});
    EXPECT_TRUE(working_files().isEmpty());
    EXPECT_TRUE(toast_text(&window).endsWith("\nscan.pdf"));
}

TEST_F(SplitRun, CancelLeavesNothingAndGivesTheButtonBackWhenTheThreadEnds)
{
    for (const bool overwrite : {false, true}) {
        SCOPED_TRACE(overwrite ? "over the source" : "new file");
        child<QCheckBox>(*dlg, "chk_overwrite")->setChecked(overwrite);
        if (!overwrite)
            prompts.files.push_back({dir.filePath("ketqua")});
        child<QPushButton>(*dlg, "btn_execute")->click();
        press_cancel();
        // The worker has not ended yet: the run button stays away.
        EXPECT_TRUE(BookletDialogProbe::running(*dlg));
        EXPECT_FALSE(child<QPushButton>(*dlg, "btn_execute")->isEnabled());
        EXPECT_FALSE(BookletDialogProbe::progress(*dlg));
        ASSERT_TRUE(wait_run());
        EXPECT_EQ(child<QPushButton>(*dlg, "btn_execute")->text(), "🚀 LƯU TOÀN BỘ");
        EXPECT_EQ(dlg->result(), QDialog::Rejected);
        EXPECT_TRUE(dlg->isEnabled());
        EXPECT_EQ(toast_text(&window), "");
        EXPECT_EQ(toast_text(dlg.get()), "");
        EXPECT_EQ(testutil::read_file(input), input_bytes);
        expect_folder({});
        // The previews are live again.
        const int page = BookletDialogProbe::result_page(*dlg);
        child<QPushButton>(*dlg, "btn_next_result")->click();
        EXPECT_EQ(child<QLabel>(*dlg, "lbl_result_info")->text(), QStringLiteral("Trang kết quả %1 / 4").arg(page + 2));
    }
}

// A failed save is told on the dialog, which stays open above the main window.
TEST_F(SplitRun, FailuresAreToastedOnTheDialogAndLeaveTheSource)
{
    window.show();
    dlg->open();
    // The engine refuses: its message follows the toast's words; the dialog stays.
    prompts.files.push_back({dir.filePath("gone/ketqua.pdf")});
    child<QPushButton>(*dlg, "btn_execute")->click();
    ASSERT_TRUE(wait_run());
    EXPECT_EQ(dlg->result(), QDialog::Rejected);
    EXPECT_TRUE(dlg->isVisible());
    EXPECT_EQ(toast_text(dlg.get()), "❌\n❌ Lỗi cắt ghép Sổ Lý Lịch: Output directory does not exist.");
    EXPECT_EQ(toast_text(&window), "");
    child<QCheckBox>(*dlg, "chk_keep_first")->setChecked(false);
    EXPECT_EQ(child<QLabel>(*dlg, "lbl_result_info")->text(), "Trang kết quả 1 / 4");

    // Replacing the source fails (it is a link): the link and its file stay, nothing is left.
    const QString real = dir.filePath("real.pdf");
    QFile::rename(input, real);
    QFile::link(real, input);
    dlg->reject();
    BookletPreviewDialog linked(input, &window);
    ASSERT_TRUE(save_over_the_source(linked));
    EXPECT_EQ(linked.result(), QDialog::Rejected);
    EXPECT_TRUE(toast_text(&linked).startsWith("❌\n❌ Lỗi cắt ghép Sổ Lý Lịch: Lỗi đè file gốc: "))
        << toast_text(&linked).toStdString();
    EXPECT_EQ(toast_text(&window), "");
    EXPECT_TRUE(QFileInfo(input).isSymLink());
    EXPECT_EQ(testutil::read_file(real), input_bytes);
    expect_folder({"real.pdf"});
}

// A save over the source whose written booklet fails its check is told on
// the dialog and leaves the source byte for byte, with nothing beside it.
// Here the scans draw a form whose stray predictor the save makes its own.
TEST_F(SplitRun, OverTheSourceABookletThatFailsItsCheckLeavesTheSource)
{
    dlg.reset();
    testutil::write_file(input, odd::stray_predictor_pdf({"PAGE 1", "PAGE 2"}));
    const QByteArray source = testutil::read_file(input);
    window.show();
    BookletPreviewDialog over(input, &window);
    ASSERT_TRUE(save_over_the_source(over));
    EXPECT_EQ(over.result(), QDialog::Rejected);
    const QString told = toast_text(&over);
    EXPECT_TRUE(told.startsWith("❌\n❌ Lỗi cắt ghép Sổ Lý Lịch: Page 1 of the written PDF '"))
        << told.toStdString();
    EXPECT_TRUE(told.contains("' failed its check: ")) << told.toStdString();
    EXPECT_EQ(testutil::read_file(input), source);
    expect_folder({});
}

TEST_F(SplitRun, HandOffToThePicker)
{
    child<QLineEdit>(*dlg, "txt_output")->clear();
    child<QPushButton>(*dlg, "btn_execute_selected")->click();
    ASSERT_EQ(prompts.messages.size(), 1);
    EXPECT_EQ(prompts.messages[0].text, "Vui lòng chọn đường dẫn file kết quả.");

    child<QLineEdit>(*dlg, "txt_output")->setText(dir.filePath("chon.pdf"));
    int pages = -1;
    QString proposed, working;
    QTimer::singleShot(0, [&] {
        auto *picker = qobject_cast<PageSelectionDialog *>(QApplication::activeModalWidget());
        ASSERT_TRUE(picker);
        pages = PageSelectionProbe::total_pages(*picker);
        proposed = child<QLineEdit>(*picker, "txt_output")->text();
        working = PageSelectionProbe::processed_pdf_path(*picker);
        EXPECT_TRUE(tempnames::is_ours(QFileInfo(working).fileName())) << working.toStdString();
        EXPECT_EQ(testutil::pdf_labels(working.toStdString()), (Labels{{1, 8}, {2}, {3}, {4}, {5}, {6}, {7}}));
        picker->reject();
    });
    child<QPushButton>(*dlg, "btn_execute_selected")->click();
    EXPECT_EQ(pages, 7);   // the single-page view, whatever the dialog's output
    EXPECT_EQ(proposed, dir.filePath("chon_001.pdf"));
    EXPECT_FALSE(QFileInfo::exists(working));
    EXPECT_EQ(dlg->result(), 0);
    EXPECT_EQ(prompts.messages.size(), 1);

    // An input the engine refuses: the picker is not shown, the box says why.
    testutil::write_file(input, std::string("gone"));
    child<QPushButton>(*dlg, "btn_execute_selected")->click();
    ASSERT_EQ(prompts.messages.size(), 2);
    EXPECT_EQ(prompts.messages[1].title, "Lỗi");
    EXPECT_EQ(prompts.messages[1].text, "Không thể xử lý file:\nCannot open the input PDF; it may be corrupt.");
    EXPECT_EQ(working_files().size(), 1);   // the preview's own, no hand-off
}
