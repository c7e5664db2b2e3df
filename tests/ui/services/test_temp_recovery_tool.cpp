/*
 * Tests TempRenameRecoveryDialog, which scans a folder tree for files stuck under temporary names
 * and proposes names to give them back. A proposal comes from the page content matched against
 * rules, from a RenameJournal record, or from the scan order through scan_order_name. Leftover
 * temporaries of cut-off writes are listed but never named, and a StrandedBackupsPanel offers the
 * size tool's orphaned backups back. The fixture builds a temporary home with a chi_bo root and
 * one member folder, and ScriptedPrompts answers and records every question, so recovery runs
 * without a user.
 */
#include "ui/services/temp_recovery_tool.h"
#include "base/temp_names.h"
#include "engine/rename_journal.h"
#include "engine/renamer_logic.h"
#include "engine/ruleset_manager.h"
#include "pdf/sizing/size_backups.h"
#include "support/backup_fixtures.h"
#include "support/pdf_builder.h"
#include "support/stdout_capture.h"
#include "support_gui/gui_helpers.h"
#include "support_gui/layout_checks.h"
#include "support_gui/temp_recovery_probe.h"
#include "support_gui/text_clipping.h"
#include "ui/services/stranded_backups_panel.h"
#include "ui/services/theme.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QSplitter>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QScopeGuard>
#include <QTableWidget>

#include <map>

#include <sys/time.h>
#include <sys/wait.h>
#include <unistd.h>

using guitest::child;
using guitest::ScriptedPrompts;
using guitest::TempHome;
using testutil::list_dir;
using testutil::read_file;
using testutil::write_file;

namespace {

// Table columns as the tests read them: 0 row number, 1 member folder, 2 current file name, 4
// proposed name, 5 method.
constexpr int COL_NAME = 4;
constexpr int COL_METHOD = 5;

class RecoveryDialogTest : public ::testing::Test {
protected:
    // Members are initialised in declaration order, so home exists before root reads home.path();
    // moving root above home would read an unbuilt object.
    TempHome home;
    ScriptedPrompts prompts;
    QString root = home.path() + "/chi_bo";
    QString member = root + "/001_Nguyen Van A";

    // A stuck file with seq_idx seq; page text when given, else a page without text.
    QString stuck(const QString &folder, int seq, const std::string &text = {})
    {
        // The seq in the name is what the scan-order fallback numbers by, e.g. seq 2 shows as
        // "(#2)".
        const QString path = folder + QStringLiteral("/__temp_rename_%1_4242.pdf").arg(seq);
        PdfBuilder blank;
        // A filled rectangle and no text, so content matching finds nothing and the row falls back
        // to scan order.
        blank.add_page(200, 300, "0 0 1 rg 10 10 50 50 re f");
        write_file(path, text.empty() ? blank.build() : make_unicode_text_pdf({{text}}));
        return path;
    }
    // Reads the text of one column for every row; each cell is expected to hold an item.
    QStringList column(const QTableWidget *table, int col)
    {
        QStringList out;
        for (int r = 0; r < table->rowCount(); ++r)
            out << table->item(r, col)->text();
        return out;
    }
    // The tool's controls, found by their object names.
    static QTableWidget *table(const QWidget &dlg) { return child<QTableWidget>(dlg, "table"); }
    static QLabel *info(const QWidget &dlg) { return child<QLabel>(dlg, "lbl_info"); }
    static QPushButton *button(const QWidget &dlg, const char *name) { return child<QPushButton>(dlg, name); }
    static const std::vector<TempRenameRecord> &items(const TempRenameRecoveryDialog &dlg)
    {
        return TempRecoveryProbe::items(dlg);
    }
    void type_name(TempRenameRecoveryDialog &dlg, int row, const QString &text)
    {
        // The change reaches the dialog as an edit, so its normalised name shows both in the cell
        // and in items().
        table(dlg)->item(row, COL_NAME)->setText(text);   // as the editor commits it
    }
};

}  // namespace

// Low numbers come from a table (1, 9 and 18 here, with 9 mapping to "05."), while 19 and 20 get a
// numbered "NN.Tai_lieu_so_NN.pdf" name.
TEST(ScanOrderName, TableThenNumberedNames)
{
    EXPECT_EQ(scan_order_name(1), "01.Ly_lich_nguoi_xin_vao_Dang.pdf");
    EXPECT_EQ(scan_order_name(9), "05.QD_ket_nap_dang_vien.pdf");
    EXPECT_EQ(scan_order_name(18), "04.Phieu_bo_sung_ho_so_dang_vien.pdf");
    EXPECT_EQ(scan_order_name(19), "19.Tai_lieu_so_19.pdf");
    EXPECT_EQ(scan_order_name(20), "20.Tai_lieu_so_20.pdf");
}

// The text page matches rule 37 as CONTENT_MATCH. The blank page gets no name until a fill, only
// its scan position. The dialog scans when constructed and selects and previews row 0.
TEST_F(RecoveryDialogTest, ScansAtOnceDetectsAndPreviewsTheFirstRow)
{
    stuck(member, 1, "ĐƠN XIN VÀO ĐẢNG của đồng chí");
    stuck(member, 2);
    TempRenameRecoveryDialog dlg(root);
    dlg.show();
    ASSERT_EQ(table(dlg)->rowCount(), 2);
    EXPECT_EQ(column(table(dlg), 0), QStringList({"1", "2"}));
    EXPECT_EQ(column(table(dlg), 1), QStringList({"001_Nguyen Van A", "001_Nguyen Van A"}));
    EXPECT_EQ(column(table(dlg), COL_NAME), QStringList({"37.Don_xin_vao_Dang.pdf", ""}));
    EXPECT_EQ(column(table(dlg), COL_METHOD),
              QStringList({"🎯 Khớp nội dung (37)", "⏱️ Theo thứ tự scan (#2)"}));
    EXPECT_EQ(info(dlg)->text(), "⚠️ Tìm thấy 2 file cần khôi phục | 🎯 Tự động nhận diện nội dung: 1 file | "
                                 "⏱️ Theo thứ tự scan: 1 file");
    EXPECT_EQ(items(dlg)[0].method_type, "CONTENT_MATCH");
    EXPECT_TRUE(button(dlg, "btn_scan")->isEnabled());
    EXPECT_EQ(button(dlg, "btn_scan")->text(), "🔍 Quét Tìm File Tên Tạm");
    EXPECT_EQ(table(dlg)->currentRow(), 0);
    const QLabel *preview_img = dlg.findChild<QLabel *>("lbl_preview_img");
    const QLabel *preview_info = dlg.findChild<QLabel *>("lbl_preview_info");
    ASSERT_TRUE(preview_img && preview_info);
    EXPECT_FALSE(preview_img->pixmap().isNull());
    // A4 page at 110 dpi.
    EXPECT_EQ(preview_info->text(), "📄 Tệp: __temp_rename_1_4242.pdf (910x1287 px)");

    // The preview is rebuilt on each selection change, so toggling rows makes it read the file
    // again.
    table(dlg)->selectRow(1);
    QFile::remove(items(dlg)[0].file_path);
    table(dlg)->selectRow(0);
    // A missing file shows a text in place of the picture and clears the info line.
    EXPECT_EQ(preview_img->text(), "Tệp không tồn tại");
    EXPECT_TRUE(preview_info->text().isEmpty());
    write_file(items(dlg)[0].file_path, QByteArray("not a pdf"));
    table(dlg)->selectRow(1);
    table(dlg)->selectRow(0);
    // Bytes that are not a PDF give an error text in the preview, and no message box is raised for
    // either case.
    EXPECT_TRUE(preview_img->text().startsWith("Không thể xem trước: ")) << preview_img->text().toStdString();
    EXPECT_TRUE(prompts.messages.isEmpty());

    // The page without text shows its own picture, inside the window, its line whole.
    table(dlg)->selectRow(1);
    EXPECT_FALSE(preview_img->pixmap().isNull());
    // 306x459 is 200 x 300 points at 110 dpi rounded up (about 305.6 and 458.3).
    EXPECT_EQ(preview_info->text(), "📄 Tệp: __temp_rename_2_4242.pdf (306x459 px)");
    for (const QLabel *shown : {preview_img, preview_info}) {
        EXPECT_TRUE(shown->isVisible());
        EXPECT_TRUE(dlg.rect().contains(QRect(shown->mapTo(&dlg, QPoint(0, 0)), shown->size())));
    }
    // Lets the layout settle before looking for clipped text.
    guitest::pump(50);
    for (const ClippedText &cut : find_clipped_text(&dlg))
        EXPECT_FALSE(cut.widget.contains("lbl_preview")) << describe({cut}).toStdString();
}

// There are 21 rows: seq 1 matches rule 01 by content, seqs 2 to 20 are blank in the same folder,
// and seq 5 is alone in another folder. The fill keeps the content name and numbers every other
// row by its position in its own folder, the matched row counted. So row 17 gets
// scan_order_name(18), and the other folder's only row gets scan_order_name(1) despite its seq 5.
TEST_F(RecoveryDialogTest, FillKeepsNamedRowsAndCountsEveryRowOfItsFolder)
{
    stuck(member, 1, "LÝ LỊCH NGƯỜI XIN VÀO ĐẢNG của tôi");
    for (int seq = 2; seq <= 20; ++seq)
        stuck(member, seq);
    const QString other = root + "/002_Tran Thi B";
    stuck(other, 5);
    TempRenameRecoveryDialog dlg(root);
    ASSERT_EQ(table(dlg)->rowCount(), 21);
    button(dlg, "btn_auto_fill")->click();
    const QStringList names = column(table(dlg), COL_NAME);
    EXPECT_EQ(names[0], "01.Ly_lich_nguoi_xin_vao_Dang.pdf");
    EXPECT_EQ(names[1], "37.Don_xin_vao_Dang.pdf");
    EXPECT_EQ(names[17], "04.Phieu_bo_sung_ho_so_dang_vien.pdf");
    EXPECT_EQ(names[18], "19.Tai_lieu_so_19.pdf");
    EXPECT_EQ(names[19], "20.Tai_lieu_so_20.pdf");
    EXPECT_EQ(names[20], "01.Ly_lich_nguoi_xin_vao_Dang.pdf");
    EXPECT_EQ(items(dlg)[19].suggested_name, "20.Tai_lieu_so_20.pdf");
    // Filled names are blue and content matches green.
    EXPECT_EQ(table(dlg)->item(1, COL_NAME)->foreground().color(), QColor("#2563EB"));
    EXPECT_EQ(table(dlg)->item(0, COL_NAME)->foreground().color(), QColor("#059669"));
    ASSERT_EQ(prompts.messages.size(), 1);
    EXPECT_EQ(prompts.messages[0].title, "Thông báo");
    EXPECT_TRUE(prompts.messages[0].text.startsWith("Đã tự động điền gợi ý tên theo thứ tự thời gian scan"));
}

// Typed names are trimmed and get ".pdf" unless they already end in it, in any case. A blank entry
// leaves the previous suggested name in place.
TEST_F(RecoveryDialogTest, TypedNamesGetPdfUnlessTheyEndInIt)
{
    stuck(member, 1);
    stuck(member, 2);
    TempRenameRecoveryDialog dlg(root);
    type_name(dlg, 0, "  99.Ghi_chu  ");
    type_name(dlg, 1, "98.Khac.PDF");
    EXPECT_EQ(column(table(dlg), COL_NAME), QStringList({"99.Ghi_chu.pdf", "98.Khac.PDF"}));
    EXPECT_EQ(items(dlg)[0].suggested_name, "99.Ghi_chu.pdf");
    EXPECT_EQ(items(dlg)[1].suggested_name, "98.Khac.PDF");
    type_name(dlg, 0, "   ");
    EXPECT_EQ(items(dlg)[0].suggested_name, "99.Ghi_chu.pdf");
}

// Five rows, four named. Row 0 is renamed. Row 1 asks for row 0's name and is skipped. Row 2 would
// leave the folder and fails with a printed error. Row 3 names an existing file, which is kept,
// without a print. Row 4 has no name and is not counted. That gives 1 success and 3 failed or
// skipped.
TEST_F(RecoveryDialogTest, RecoveryNeverReplacesAndReportsEachOutcome)
{
    stuck(member, 1);
    const QString b = stuck(member, 2), c = stuck(member, 3), d = stuck(member, 4);
    stuck(member, 5);
    write_file(member + "/02.Ly_lich_dang_vien.pdf", QByteArray("standard"));
    const QByteArray b_bytes = read_file(b), d_bytes = read_file(d);
    TempRenameRecoveryDialog dlg(root);
    type_name(dlg, 0, "37.Don");
    type_name(dlg, 1, "37.Don.pdf");                // same name as row 0
    type_name(dlg, 2, "../escaped");                // would leave the folder
    type_name(dlg, 3, "02.Ly_lich_dang_vien.pdf");  // an existing standard file
    // row 4 keeps no name and is skipped
    prompts.answer_standard(QMessageBox::Yes);
    // The failed move's error is written to stdout, so it is captured here.
    StdoutCapture out;
    button(dlg, "btn_recover")->click();
    const std::string printed = out.finish();

    EXPECT_EQ(list_dir(member), QStringList({"02.Ly_lich_dang_vien.pdf", "37.Don.pdf", "__temp_rename_2_4242.pdf",
                                             "__temp_rename_3_4242.pdf", "__temp_rename_4_4242.pdf",
                                             "__temp_rename_5_4242.pdf"}));
    EXPECT_EQ(read_file(member + "/02.Ly_lich_dang_vien.pdf"), QByteArray("standard"));
    EXPECT_EQ(read_file(b), b_bytes);
    EXPECT_EQ(read_file(d), d_bytes);
    // "../escaped" with ".pdf" added would land in root; nothing may appear there.
    EXPECT_FALSE(QFileInfo::exists(root + "/escaped.pdf"));
    EXPECT_NE(printed.find(QStringLiteral("Lỗi khôi phục %1 -> ").arg(c).toStdString()), std::string::npos) << printed;
    EXPECT_EQ(printed.find(d.toStdString()), std::string::npos) << printed;

    ASSERT_EQ(prompts.messages.size(), 2);
    EXPECT_EQ(prompts.messages[0].title, "Xác nhận khôi phục");
    EXPECT_EQ(prompts.messages[0].text, "Bạn có chắc chắn muốn khôi phục 4 file tên tạm này không?");
    EXPECT_EQ(prompts.messages[1].title, "Hoàn tất khôi phục");
    EXPECT_EQ(prompts.messages[1].text,
              "🎉 Đã hoàn tất cứu hộ & khôi phục!\n- Khôi phục thành công: 1 file\n- Lỗi/Bỏ qua: 3 file");
    EXPECT_FALSE(child<QProgressBar>(dlg, "progress_bar")->isVisible());
    // After recovery the dialog scans again, so the four files still stuck are listed.
    EXPECT_EQ(table(dlg)->rowCount(), 4);   // the rescan lists what is still stuck
}

// Each swap record holds the folder, the swap name, the old name and the new name. The dialog
// proposes the old name with the journal method, and the info line adds a journal count.
TEST_F(RecoveryDialogTest, SwapNamesComeBackUnderTheOldNamesTheJournalRecorded)
{
    write_file(member + "/__velmoran_swp_0_9.jpg", QByteArray("photo"));
    write_file(member + "/__velmoran_swp_1_9.pdf", QByteArray("scan"));
    stuck(member, 3);
    RenameJournal journal(2, {member});
    // start must succeed before record_swaps can add records.
    ASSERT_TRUE(journal.start().ok);
    ASSERT_TRUE(journal
                    .record_swaps({{member, "__velmoran_swp_0_9.jpg", "01 anh.jpg", "01.Anh.jpg"},
                                   {member, "__velmoran_swp_1_9.pdf", "02 ly lich.pdf", "02.Ly_lich_dang_vien.pdf"}})
                    .ok);
    TempRenameRecoveryDialog dlg(root);
    EXPECT_EQ(column(table(dlg), COL_NAME), QStringList({"01 anh.jpg", "02 ly lich.pdf", ""}));
    EXPECT_EQ(column(table(dlg), COL_METHOD), QStringList({"📒 Theo nhật ký đổi tên", "📒 Theo nhật ký đổi tên",
                                                          "⏱️ Theo thứ tự scan (#3)"}));
    EXPECT_EQ(info(dlg)->text(), "⚠️ Tìm thấy 3 file cần khôi phục | 🎯 Tự động nhận diện nội dung: 0 file | "
                                 "📒 Theo nhật ký đổi tên: 2 file | ⏱️ Theo thứ tự scan: 1 file");
    // The suffix added to a typed name follows the swap file's own extension (.jpg), not ".pdf".
    type_name(dlg, 0, "01 anh moi");   // a swap name's file keeps its own extension
    EXPECT_EQ(items(dlg)[0].suggested_name, "01 anh moi.jpg");

    prompts.answer_standard(QMessageBox::Yes);
    button(dlg, "btn_recover")->click();
    EXPECT_EQ(list_dir(member), QStringList({"01 anh moi.jpg", "02 ly lich.pdf", "__temp_rename_3_4242.pdf"}));
    EXPECT_EQ(read_file(member + "/01 anh moi.jpg"), QByteArray("photo"));
    EXPECT_EQ(read_file(member + "/02 ly lich.pdf"), QByteArray("scan"));
}

// A batch ended by the process inside a folder's second pass: the files the
// pass had moved keep their new names, and the tool offers the others theirs,
// so one recovery finishes the batch.
TEST_F(RecoveryDialogTest, KillInTheSecondPassIsFinishedWithOneRecovery)
{
    // Two files the built-in rules both send to 02.Ly_lich_dang_vien, plus one already holding the
    // ".1" name.
    for (const char *name : {"02 a.pdf", "02 b.pdf", "02.Ly_lich_dang_vien.1.pdf"})
        write_file(member + "/" + name, QByteArray(name));
    RenamerEngine engine(RulesetManager::get_builtin_rules());
    // A local type unrelated to std::exception, so nothing in the engine can mistake it for an
    // ordinary error.
    struct Killed {};
    EXPECT_THROW(engine.execute_rename(engine.scan_directory(member, {".pdf"}, false, false),
                                       RunControl([](const RunStep &step) {
                                           // Throwing at step 2 ends execute_rename partway
                                           // through the batch, leaving files under temporary
                                           // names.
                                           if (step.current == 2)
                                               throw Killed{};
                                       })),
                 Killed);
    TempRenameRecoveryDialog dlg(root);
    // The tool proposes the ".2" and ".3" names the batch would have given, so one recovery
    // completes it.
    EXPECT_EQ(column(table(dlg), COL_NAME), QStringList({"02.Ly_lich_dang_vien.2.pdf", "02.Ly_lich_dang_vien.3.pdf"}));
    EXPECT_EQ(column(table(dlg), COL_METHOD), QStringList({"📒 Theo nhật ký: hoàn tất đợt đổi tên",
                                                          "📒 Theo nhật ký: hoàn tất đợt đổi tên"}));
    prompts.answer_standard(QMessageBox::Yes);
    button(dlg, "btn_recover")->click();
    EXPECT_EQ(prompts.messages.last().text,
              "🎉 Đã hoàn tất cứu hộ & khôi phục!\n- Khôi phục thành công: 2 file\n- Lỗi/Bỏ qua: 0 file");
    EXPECT_EQ(list_dir(member), QStringList({"02.Ly_lich_dang_vien.1.pdf", "02.Ly_lich_dang_vien.2.pdf",
                                             "02.Ly_lich_dang_vien.3.pdf"}));
    EXPECT_EQ(read_file(member + "/02.Ly_lich_dang_vien.2.pdf"), QByteArray("02 b.pdf"));
    EXPECT_EQ(read_file(member + "/02.Ly_lich_dang_vien.3.pdf"), QByteArray("02.Ly_lich_dang_vien.1.pdf"));
    EXPECT_EQ(table(dlg)->rowCount(), 0);
}

// The temporaries of writes cut off (a compression, a booklet, ...) are listed
// after the stuck files of their folder, with whose they are; they are given
// no name, neither by the fill nor by the recovery.
TEST_F(RecoveryDialogTest, LeftoverTemporariesAreListedButNeverRenamed)
{
    // Keeps the prefix of a real write temporary and the 9 characters after it, so the names built
    // below differ from a real one only in the pid and the tail.
    const QString host = tempnames::make({}).left(QStringLiteral(".velmoran_tmp_").size() + 9);
    // A child that exits at once and is reaped gives the pid of an ended process, which makes its
    // temporary stale. getppid is the test's parent, still running, so that temporary counts as
    // being written.
    const pid_t gone = ::fork();
    if (gone == 0)
        ::_exit(0);
    ::waitpid(gone, nullptr, 0);
    const QString stale = host + QString::number(gone) + "_0123456789abcdef0123456789abcdef.pdf";
    const QString writing = host + QString::number(::getppid()) + "_0123456789abcdef0123456789abcdef.jpg";
    write_file(member + "/" + stale, QByteArray("%PDF-1.7 cut off"));
    write_file(member + "/" + writing, QByteArray("jpeg being written"));

    {
        // With only leftovers, the info line reports no stuck files plus the leftover count.
        TempRenameRecoveryDialog only_leftovers(root);
        EXPECT_EQ(table(only_leftovers)->rowCount(), 2);
        EXPECT_EQ(info(only_leftovers)->text(),
                  "✅ Không phát hiện file nào bị kẹt ở tên tạm (__temp_rename...) | 🧹 Tệp tạm của lần ghi bị dừng: 2 file");
    }

    stuck(member, 1);
    TempRenameRecoveryDialog dlg(root);
    ASSERT_EQ(table(dlg)->rowCount(), 3);
    // The stuck file comes first in its folder, with the leftovers after it.
    EXPECT_EQ(column(table(dlg), 2).first(), "__temp_rename_1_4242.pdf");
    EXPECT_EQ(column(table(dlg), COL_NAME), QStringList({"", "", ""}));
    const QStringList methods = column(table(dlg), COL_METHOD).mid(1);
    EXPECT_TRUE(methods.contains("🧹 Tệp tạm bỏ dở: tự xoá ở lần ghi kế tiếp vào thư mục")) << methods.join('|').toStdString();
    EXPECT_TRUE(methods.contains(QStringLiteral("⏳ Tệp tạm đang được ghi (tiến trình %1)").arg(::getppid())));
    for (int row = 1; row < 3; ++row)
        EXPECT_FALSE(table(dlg)->item(row, COL_NAME)->flags() & Qt::ItemIsEditable);
    EXPECT_EQ(info(dlg)->text(), "⚠️ Tìm thấy 1 file cần khôi phục | 🎯 Tự động nhận diện nội dung: 0 file | "
                                 "⏱️ Theo thứ tự scan: 1 file | 🧹 Tệp tạm của lần ghi bị dừng: 2 file");

    button(dlg, "btn_auto_fill")->click();
    EXPECT_EQ(column(table(dlg), COL_NAME), QStringList({"01.Ly_lich_nguoi_xin_vao_Dang.pdf", "", ""}));
    prompts.answer_standard(QMessageBox::Yes);
    button(dlg, "btn_recover")->click();
    // messages[0] is the fill's notice; the confirmation counts only the one named stuck file. The
    // leftovers stay on disk.
    EXPECT_EQ(prompts.messages[1].text, "Bạn có chắc chắn muốn khôi phục 1 file tên tạm này không?");
    QStringList expected{stale, writing, "01.Ly_lich_nguoi_xin_vao_Dang.pdf"};
    expected.sort();
    EXPECT_EQ(list_dir(member), expected);
}

// With no name set, recover shows a notice and asks nothing. After a name is typed, answering No
// to the confirmation renames nothing and shows no report.
TEST_F(RecoveryDialogTest, AnsweringNoOrNamingNothingRenamesNothing)
{
    stuck(member, 1);
    TempRenameRecoveryDialog dlg(root);
    button(dlg, "btn_recover")->click();
    ASSERT_EQ(prompts.messages.size(), 1);
    EXPECT_EQ(prompts.messages[0].text, "Chưa có tên khôi phục nào được thiết lập.");
    type_name(dlg, 0, "01.Ly_lich");
    prompts.answer_standard(QMessageBox::No);
    button(dlg, "btn_recover")->click();
    EXPECT_EQ(prompts.messages.size(), 2);
    EXPECT_EQ(list_dir(member), QStringList({"__temp_rename_1_4242.pdf"}));
}

// The content gives code 86, and the fill names the blank seq 2 after scan position 2. With
// nothing left, the rescan empties the table and the info line turns to its all-clear text.
TEST_F(RecoveryDialogTest, FullRecoveryEndsWithTheGreenLine)
{
    stuck(member, 1, "GIẤY KHEN tặng đồng chí Nguyễn Văn A");
    stuck(member, 2);
    TempRenameRecoveryDialog dlg(root);
    button(dlg, "btn_auto_fill")->click();
    prompts.answer_standard(QMessageBox::Yes);
    button(dlg, "btn_recover")->click();
    EXPECT_EQ(list_dir(member), QStringList({"37.Don_xin_vao_Dang.pdf", "86.Bang_khen_khen_thuong.pdf"}));
    EXPECT_EQ(prompts.messages.last().text,
              "🎉 Đã hoàn tất cứu hộ & khôi phục!\n- Khôi phục thành công: 2 file\n- Lỗi/Bỏ qua: 0 file");
    EXPECT_EQ(table(dlg)->rowCount(), 0);
    EXPECT_EQ(info(dlg)->text(),
              "✅ Tuyệt vời! Không phát hiện file nào bị kẹt ở tên tạm (__temp_rename...) trong thư mục này.");
}

// A dialog built without a folder does not scan. Scan then only shows a notice, while Browse asks
// for a folder, fills the line edit and scans it at once.
TEST_F(RecoveryDialogTest, WithoutFolderTheTableStaysEmptyUntilOneIsChosen)
{
    TempRenameRecoveryDialog dlg;
    EXPECT_EQ(table(dlg)->rowCount(), 0);
    EXPECT_EQ(info(dlg)->text(), "Chưa quét thư mục nào.");
    button(dlg, "btn_scan")->click();
    ASSERT_EQ(prompts.messages.size(), 1);
    EXPECT_EQ(prompts.messages[0].title, "Thông báo");
    EXPECT_EQ(prompts.messages[0].text, "Vui lòng chọn thư mục hợp lệ để quét.");

    stuck(member, 1, "PHIẾU ĐẢNG VIÊN của đồng chí");
    prompts.files.push_back({root});
    button(dlg, "btn_browse")->click();
    ASSERT_EQ(prompts.file_requests.size(), 1);
    EXPECT_EQ(prompts.file_requests[0].caption, "Chọn thư mục chứa các file __temp_rename...");
    EXPECT_EQ(child<QLineEdit>(dlg, "txt_folder")->text(), root);
    EXPECT_EQ(column(table(dlg), COL_NAME), QStringList({"03.Phieu_dang_vien.pdf"}));
}

// A RuleMap entry for code 37 replaces the built-in name for content matches, and ".pdf" is added.
TEST_F(RecoveryDialogTest, RuleMapTemplatesNameContentMatches)
{
    stuck(member, 1, "ĐƠN XIN VÀO ĐẢNG của đồng chí");
    auto rules = std::make_shared<RuleMap>(RuleMap{{"37", "37.Don_xin_gia_nhap"}});
    TempRenameRecoveryDialog dlg(root, rules);
    EXPECT_EQ(column(table(dlg), COL_NAME), QStringList({"37.Don_xin_gia_nhap.pdf"}));
}

// The size tool's backups whose program was killed before their undo: listed
// below the stuck files with the file each belongs to, its size and time; put
// back over that file byte for byte, or deleted, each after a question. A
// backup of a running program is not listed.
TEST_F(RecoveryDialogTest, StrandedBackupsAreOfferedBackOrDeleted)
{
    // TEMP is pointed into the temporary home for this test. The scope guard puts the old value
    // back on any return, an early ASSERT's included.
    const QByteArray old_temp = qgetenv("TEMP");
    const QString temp = home.path() + "/tmp";
    QDir().mkpath(temp);
    qputenv("TEMP", temp.toUtf8());
    const auto restore_temp = qScopeGuard([&] { qputenv("TEMP", old_temp); });

    std::map<QString, QByteArray> originals;
    std::map<QString, QString> backups;
    for (const QString name : {"02.Ly_lich_dang_vien.pdf", "03.Phieu_dang_vien.pdf", "05.QD.pdf"}) {
        const QString source = member + "/" + name;
        originals[source] = QByteArray("%PDF-1.7 the original of ") + name.toUtf8();
        write_file(source, originals[source]);
        // Each original is backed up, then overwritten with "compressed" bytes, as a size run
        // would leave it.
        const BackupResult made = make_undo_backup(source, backup_folder_path());
        ASSERT_TRUE(made.result) << made.result.error.toStdString();
        backups[source] = made.path;
        write_file(source, QByteArray("%PDF-1.7 compressed"));
    }
    const QString lyLich = member + "/02.Ly_lich_dang_vien.pdf", phieu = member + "/03.Phieu_dang_vien.pdf",
                  running = member + "/05.QD.pdf";
    // Two backups are marked with an ended pid and one with the live parent's, so only the first
    // two are listed.
    backup_fixture::as_made_by(backups[lyLich], backup_fixture::ended_pid());
    const QString phieu_backup = backup_fixture::as_made_by(backups[phieu], backup_fixture::ended_pid());
    backup_fixture::as_made_by(backups[running], ::getppid());

    TempRenameRecoveryDialog dlg(root);
    dlg.show();
    auto *panel = child<StrandedBackupsPanel>(dlg, "backups_panel");
    QTableWidget *backups_table = child<QTableWidget>(*panel, "table_backups");
    ASSERT_TRUE(panel->isVisible());
    ASSERT_EQ(backups_table->rowCount(), 2);
    EXPECT_EQ(column(backups_table, 1), (QStringList{"02.Ly_lich_dang_vien.pdf", "03.Phieu_dang_vien.pdf"}));
    EXPECT_EQ(column(backups_table, 2), (QStringList{member, member}));
    // The size cell starts with the original's size in human form, followed by " · ".
    const QString size = format_bytes_human(originals[lyLich].size());
    EXPECT_TRUE(column(backups_table, 3).front().startsWith(size + " · ")) << size.toStdString();
    const QString heading = child<QLabel>(*panel, "lbl_backups")->text();
    EXPECT_TRUE(heading.contains("2 file")) << heading.toStdString();
    EXPECT_TRUE(info(dlg)->text().startsWith("✅"));   // the stuck-file scan is as before

    // Put back: the question names the file; the original is back byte for byte.
    backups_table->selectRow(0);
    prompts.answer_standard(QMessageBox::Yes);
    button(*panel, "btn_restore_backup")->click();
    ASSERT_GE(prompts.messages.size(), 2);
    const prompts::Message &asked = prompts.messages[prompts.messages.size() - 2];
    EXPECT_EQ(asked.title, "Khôi phục bản gốc");
    EXPECT_TRUE(asked.text.contains(lyLich)) << asked.text.toStdString();
    EXPECT_EQ(prompts.messages.back().title, "Hoàn tất khôi phục bản gốc");
    EXPECT_EQ(prompts.messages.back().text, "↩ Đã khôi phục 1 file gốc về chỗ cũ.");
    EXPECT_EQ(read_file(lyLich), originals[lyLich]);
    ASSERT_EQ(backups_table->rowCount(), 1);

    // Delete: No keeps it; Yes deletes the backup and leaves the file as it is.
    backups_table->selectRow(0);
    // No keeps the backup. Yes deletes it and leaves the file's current bytes. With no rows left
    // the panel hides, and the running program's backup and file are untouched.
    prompts.answer_standard(QMessageBox::No);
    button(*panel, "btn_delete_backup")->click();
    EXPECT_EQ(prompts.messages.back().title, "Xóa bản lưu");
    EXPECT_TRUE(QFileInfo::exists(phieu_backup));
    prompts.answer_standard(QMessageBox::Yes);
    button(*panel, "btn_delete_backup")->click();
    EXPECT_FALSE(QFileInfo::exists(phieu_backup));
    EXPECT_EQ(read_file(phieu), QByteArray("%PDF-1.7 compressed"));
    EXPECT_FALSE(panel->isVisible());
    EXPECT_EQ(read_file(running), QByteArray("%PDF-1.7 compressed"));
    EXPECT_EQ(list_dir(member), (QStringList{"02.Ly_lich_dang_vien.pdf", "03.Phieu_dang_vien.pdf", "05.QD.pdf"}));
}

// At the size it opens with, under the program's style sheet: every header is
// whole, and so are the proposed names, the standard's longest included (over
// more lines when the table is made narrower), and the preview's hint.
TEST_F(RecoveryDialogTest, HeadersAndProposedNamesShowWholeAtTheOpeningSize)
{
    // A long folder name and a long typed name stress the columns. The style sheet is set on a
    // parent window, and the dialog opens at 1120 x 640 with no cell elided and no text clipped.
    const QString long_member = root + QStringLiteral("/079080012345_Nguyễn Thị Thanh Hương");
    stuck(long_member, 1, "ĐƠN XIN VÀO ĐẢNG của đồng chí");
    stuck(long_member, 2);
    stuck(member, 3, "PHIẾU ĐẢNG VIÊN của đồng chí");
    QWidget window;
    window.setStyleSheet(STYLE_SHEET());
    TempRenameRecoveryDialog dlg(root, nullptr, &window);
    dlg.show();
    ASSERT_EQ(table(dlg)->rowCount(), 3);
    type_name(dlg, 1, "61.Ban_tu_kiem_diem_hang_nam_3_nam_gan_nhat_va_khi_chuyen_sinh_hoat_dang.pdf");
    guitest::pump();
    EXPECT_EQ(dlg.size(), QSize(1120, 640));
    EXPECT_EQ(elided_cells(table(dlg)), QStringList());
    EXPECT_EQ(clipped_text_after_layout(&dlg), QString());
    // Before a scan the preview's narrower pane shows its hint whole.
    TempRenameRecoveryDialog before_scan({}, nullptr, &window);
    before_scan.show();
    EXPECT_EQ(clipped_text_after_layout(&before_scan), QString());

    // With the preview made wider, the names take more lines.
    const int rows_before = table(dlg)->rowHeight(1);
    auto *splitter = child<QSplitter>(dlg, "splitter");
    const QList<int> sizes = splitter->sizes();
    splitter->setSizes({sizes[0] - 40, sizes[1] + 40});
    guitest::pump();
    EXPECT_GT(table(dlg)->rowHeight(1), rows_before);
    const QStringList cells = drawn_texts(table(dlg)->viewport());
    EXPECT_EQ(cells.filter(QStringLiteral("…")), QStringList());
    // "sinh_" appears in exactly one drawn fragment of the wrapped name, none of them ending in an
    // ellipsis.
    EXPECT_EQ(cells.filter(QStringLiteral("sinh_")).size(), 1) << cells.join(" | ").toStdString();
}
