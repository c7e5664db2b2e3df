// The compressor dialog offscreen on generated scans: scanning, rules, the
// folder run in place with undo, new files, signed files, the branch copy,
// closing, stale scans and drag and drop.

#include "pdf/sizing/size_backups.h"
#include "services/user_prefs_activity.h"
#include "support/backup_fixtures.h"
#include "support/compressor_fixtures.h"
#include "support_gui/compressor_probe.h"
#include "support_gui/gui_helpers.h"
#include "support_gui/layout_checks.h"
#include "support_gui/text_clipping.h"
#include "ui/compressor/compressor_dialog.h"
#include "ui/compressor/compressor_texts.h"
#include "ui/compressor/compressor_workers.h"
#include "ui/compressor/progress_window.h"
#include "ui/compressor/undo_backups.h"
#include "ui/services/theme.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QDirIterator>
#include <QDropEvent>
#include <QFileInfo>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QPushButton>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTimer>
#include <QUrl>

#include <gtest/gtest.h>

#include <map>

using compressor_fixture::Kind;
using guitest::ScriptedPrompts;
using guitest::TempHome;

namespace {

// A button of the run's progress window while it is up, by its name.
QPushButton *window_button(const char *name)
{
    auto *window = qobject_cast<BranchProgressLoadingDialog *>(QApplication::activeModalWidget());
    return window ? window->findChild<QPushButton *>(QString::fromLatin1(name)) : nullptr;
}

class CompressorDialogTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        old_temp_ = qgetenv("TEMP");
        qputenv("TEMP", temp_.path().toUtf8());
        logger_ = std::make_unique<UserActivityLogger>();
        dlg = std::make_unique<PdfCompressorDialog>(logger_.get());
        dlg->show();
        // Closes each run's progress window as soon as its run has ended.
        connect_closer();
    }
    void TearDown() override
    {
        closer_.stop();
        dlg.reset();
        guitest::pump(20);
        qputenv("TEMP", old_temp_);
    }

    void connect_closer()
    {
        closer_.setInterval(20);
        QObject::connect(&closer_, &QTimer::timeout, [] {
            // Its close button shows once the run has ended, with its summary or an error.
            if (QPushButton *close = window_button("btn_close"); close && close->isVisible())
                close->click();
        });
        closer_.start();
    }

    bool idle()
    {
        return guitest::wait_until(
            [&] { return !derive_view(probe().files(), 0, probe().rules(), probe().mode(), probe().scanning()).busy; },
            30000);
    }

    // The dialog made again in window under the main window's sheet, as the program opens it, and shown.
    void open_under_main_sheet(QWidget &window)
    {
        window.setStyleSheet(STYLE_SHEET());
        dlg = std::make_unique<PdfCompressorDialog>(logger_.get(), &window);
        dlg->show();
    }

    void scan_folder(const QString &folder)
    {
        probe().btn_mode_batch()->setChecked(true);
        probe().txt_batch_folder()->setText(folder);
        dlg->scan_batch_folder();
        ASSERT_TRUE(idle());
    }

    QString cell(int row, int col) const
    {
        const QTableWidgetItem *item = probe().table()->item(row, col);
        return item ? item->text() : QStringLiteral("<none>");
    }
    int row_of(const QString &name) const
    {
        for (int r = 0; r < probe().table()->rowCount(); ++r)
            if (cell(r, COL_NAME) == name)
                return r;
        return -1;
    }
    QString backups() const { return temp_.filePath("Velmoran_Backups"); }
    // A backup of this process moved to the names of one that has ended.
    static QString as_made_by_gone(const QString &backup)
    {
        return backup_fixture::as_made_by(backup, backup_fixture::ended_pid());
    }
    CompressorDialogProbe probe() const { return CompressorDialogProbe(*dlg); }

    TempHome home;
    ScriptedPrompts prompts;
    QTemporaryDir root;
    std::unique_ptr<UserActivityLogger> logger_;
    std::unique_ptr<PdfCompressorDialog> dlg;

private:
    QTemporaryDir temp_;
    QByteArray old_temp_;
    QTimer closer_;
};

TEST_F(CompressorDialogTest, OpensInSingleModeWithBothRules)
{
    EXPECT_EQ(dlg->windowTitle(), "Giảm dung lượng PDF — chuẩn CSDL 4.0");
    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    EXPECT_EQ(dlg->width(), std::max(960, std::min(1180, area.width() - 40)));
    EXPECT_EQ(dlg->height(), std::max(600, std::min(900, area.height() - 40)));
    EXPECT_EQ(probe().mode(), CompressorMode::single);
    EXPECT_TRUE(probe().chk_rule_file()->isChecked());
    EXPECT_TRUE(probe().chk_rule_page()->isChecked());
    EXPECT_EQ(probe().lbl_status()->text(), "Chọn một file PDF (hoặc kéo thả vào cửa sổ) để kiểm tra dung lượng.");
    EXPECT_FALSE(probe().btn_compress()->isEnabled());
    EXPECT_FALSE(probe().btn_undo()->isEnabled());
    EXPECT_FALSE(probe().btn_signed()->isVisible());
    EXPECT_EQ(probe().lbl_rule_file()->text(), "Chưa có file");
    EXPECT_TRUE(dlg->acceptDrops());
    // Every header shows its whole text in the bold header font ("Số trang" was cut at 72 pixels).
    QHeaderView *header = probe().table()->horizontalHeader();
    QFont bold = header->font();
    bold.setBold(true);
    for (int c = COL_PAGES; c <= COL_STATUS; ++c) {
        const QString text = probe().table()->horizontalHeaderItem(c)->text();
        EXPECT_GE(probe().table()->columnWidth(c), QFontMetrics(bold).horizontalAdvance(text) + 16) << text.toStdString();
    }

    // Entering branch mode unticks and hides the overwrite box; the hint names the sibling.
    probe().chk_overwrite()->setChecked(true);
    probe().btn_mode_branch()->setChecked(true);
    EXPECT_FALSE(probe().chk_overwrite()->isChecked());
    EXPECT_FALSE(probe().chk_overwrite()->isVisible());
    EXPECT_TRUE(probe().lbl_save_hint()->text().contains("&lt;tên Chi bộ&gt;_1MB"));
    EXPECT_EQ(probe().lbl_status()->text(), "Chọn thư mục Chi bộ để kiểm tra toàn bộ hồ sơ Đảng viên.");
}

TEST_F(CompressorDialogTest, FolderScanJudgesEveryFileAndTheRules)
{
    const QString folder = root.filePath("ho so");
    compressor_fixture::write(folder + "/big.pdf", Kind::Large);
    compressor_fixture::write(folder + "/over.pdf", Kind::PageOver);
    compressor_fixture::write(folder + "/ok.pdf", Kind::Compliant);
    compressor_fixture::write(folder + "/ky.pdf", Kind::Signed);
    compressor_fixture::write(folder + "/<b>hong&amp.pdf", Kind::Damaged);
    compressor_fixture::write(folder + "/sub/deep.pdf", Kind::PageOver);
    scan_folder(folder);

    ASSERT_EQ(probe().table()->rowCount(), 5);
    EXPECT_EQ(cell(row_of("ok.pdf"), COL_STATUS), "✅ Đạt yêu cầu");
    EXPECT_EQ(cell(row_of("big.pdf"), COL_STATUS), "Cần nén · file trên 20 MB");
    EXPECT_EQ(cell(row_of("over.pdf"), COL_STATUS), "Cần nén · có trang trên 1 MB");
    EXPECT_EQ(cell(row_of("ky.pdf"), COL_STATUS), "🔏 Cần nén · có chữ ký số");
    EXPECT_EQ(cell(row_of("<b>hong&amp.pdf"), COL_STATUS), "⚠️ Không đọc được file");
    EXPECT_EQ(cell(row_of("over.pdf"), COL_PAGES), "2");
    EXPECT_EQ(probe().btn_compress()->text(), "⚡  Nén 2 file chưa đạt");
    EXPECT_TRUE(probe().btn_compress()->isEnabled());
    EXPECT_TRUE(probe().btn_signed()->isVisible());
    EXPECT_EQ(probe().btn_signed()->text(), "🔏  Gỡ chữ ký số && nén 1 file");
    EXPECT_EQ(probe().lbl_rule_file()->text(), "❌ 1 file chưa đạt");
    EXPECT_EQ(probe().lbl_rule_page()->text(), "❌ 2 file chưa đạt");
    EXPECT_TRUE(probe().lbl_status()->text().startsWith("Có <b>3</b> file chưa đạt yêu cầu"));

    // The first file that needs work is selected; the inspector shows its pages.
    const int current = probe().table()->currentRow();
    ASSERT_GE(current, 0);
    const FileState state = compressor::_file_state(probe().files()[static_cast<std::size_t>(current)], probe().rules());
    EXPECT_TRUE(state == FileState::Need || state == FileState::Signed);
    probe().table()->selectRow(row_of("<b>hong&amp.pdf"));
    EXPECT_TRUE(probe().lbl_inspector()->text().startsWith("<b>&lt;b&gt;hong&amp;amp.pdf</b><br>Không đọc được file: "));

    // Only the file rule: the page-over file is fine now, its page cell muted.
    probe().chk_rule_page()->setChecked(false);
    EXPECT_EQ(cell(row_of("over.pdf"), COL_STATUS), "✅ Đạt yêu cầu");
    EXPECT_EQ(probe().btn_compress()->text(), "⚡  Nén 1 file chưa đạt");
    EXPECT_EQ(probe().lbl_rule_page()->text(), "Không áp dụng");
    probe().chk_rule_file()->setChecked(false);
    EXPECT_EQ(probe().btn_compress()->text(), "Hãy tick ít nhất 1 yêu cầu");
    EXPECT_FALSE(probe().btn_signed()->isVisible());

    // The whole tree.
    probe().chk_rule_file()->setChecked(true);
    probe().chk_recursive()->setChecked(true);
    ASSERT_TRUE(idle());
    EXPECT_EQ(probe().table()->rowCount(), 6);
    EXPECT_GE(row_of("sub/deep.pdf"), 0);
}

TEST_F(CompressorDialogTest, InPlaceRunThenUndoGivesBackTheOriginals)
{
    const QString folder = root.filePath("ho so");
    compressor_fixture::write(folder + "/big.pdf", Kind::Large);
    compressor_fixture::write(folder + "/over.pdf", Kind::PageOver);
    compressor_fixture::write(folder + "/ok.pdf", Kind::Compliant);
    compressor_fixture::write(folder + "/ky.pdf", Kind::Signed);
    const auto before = testutil::snapshot_tree(folder);
    scan_folder(folder);
    probe().chk_overwrite()->setChecked(true);

    dlg->execute_compression();
    for (const char *name : {"big.pdf", "over.pdf"}) {
        const int row = row_of(name);
        EXPECT_EQ(cell(row, COL_STATUS), status_word(CompressionStatus::compressed).text) << name;
        EXPECT_TRUE(cell(row, COL_AFTER).contains("(-")) << name;
        EXPECT_TRUE(cell(row, COL_RULE_PAGE).startsWith("✅")) << name;
    }
    EXPECT_EQ(cell(row_of("ky.pdf"), COL_STATUS), "🔏 Cần nén · có chữ ký số");   // not handed over
    EXPECT_NE(testutil::read_file(folder + "/big.pdf"), before.at("big.pdf"));
    EXPECT_EQ(testutil::read_file(folder + "/ky.pdf"), before.at("ky.pdf"));
    ASSERT_EQ(probe().undo_backups().size(), 2u);
    EXPECT_TRUE(probe().btn_undo()->isEnabled());
    for (const UndoBackupItem &item : probe().undo_backups()) {
        EXPECT_TRUE(item.backup.startsWith(backups() + "/"));
        EXPECT_EQ(cell(item.row, COL_NAME), QFileInfo(item.original).fileName());
    }
    EXPECT_TRUE(probe().lbl_status()->text().startsWith("🎉 Đã nén đạt yêu cầu <b>2</b> file: "));
    ASSERT_FALSE(logger_->logs.empty());
    EXPECT_EQ(logger_->logs.front().event_type, ActivityType::BATCH_COMPRESS_PDF);
    EXPECT_EQ(logger_->logs.front().description, "Nén 2 tệp PDF chuẩn CSDL 4.0 tại: ho so");

    prompts.answer_standard(QMessageBox::Yes);
    dlg->perform_undo();
    EXPECT_EQ(prompts.messages.back().text, "Khôi phục 2 file gốc về như trước khi nén?");
    EXPECT_EQ(testutil::snapshot_tree(folder), before);
    EXPECT_EQ(cell(row_of("big.pdf"), COL_STATUS), "↩ Đã khôi phục file gốc");
    EXPECT_EQ(probe().table()->item(row_of("big.pdf"), COL_STATUS)->foreground().color(), QColor(palette::_C_INFO));
    EXPECT_TRUE(testutil::list_dir(backups()).isEmpty());
    EXPECT_FALSE(probe().btn_undo()->isEnabled());
    EXPECT_EQ(probe().lbl_status()->text(), "↩ Đã khôi phục 2 file gốc.");
    EXPECT_EQ(probe().btn_compress()->text(), "⚡  Nén 2 file chưa đạt");

    // With the signature button: the signed file becomes a new unsigned copy; the next run skips it again.
    prompts.answer_standard(QMessageBox::Yes);
    dlg->execute_signed_compression();
    EXPECT_EQ(prompts.messages.back().title, "Gỡ chữ ký số để nén");
    EXPECT_TRUE(QFileInfo::exists(folder + "/ky_CanKyLai_001.pdf"));
    EXPECT_EQ(testutil::read_file(folder + "/ky.pdf"), before.at("ky.pdf"));
    EXPECT_EQ(cell(row_of("ky.pdf"), COL_STATUS), status_word(CompressionStatus::compressed_resign).text);
    EXPECT_FALSE(probe().allow_signature_removal());

    // Closing with backups asks; No keeps everything, Yes deletes them.
    ASSERT_FALSE(probe().undo_backups().empty());
    prompts.answer_standard(QMessageBox::No);
    dlg->reject();
    EXPECT_TRUE(dlg->isVisible());
    EXPECT_EQ(prompts.messages.back().text, QString("Sau khi đóng sẽ không thể Hoàn tác %1 file đã ghi đè.\nVẫn đóng?")
                                                .arg(probe().undo_backups().size()));
    EXPECT_FALSE(testutil::list_dir(backups()).isEmpty());
    prompts.answer_standard(QMessageBox::Yes);
    dlg->reject();
    EXPECT_FALSE(dlg->isVisible());
    EXPECT_TRUE(testutil::list_dir(backups()).isEmpty());
}

TEST_F(CompressorDialogTest, NewFilesBesideTheSourcesAndAStoppedRun)
{
    const QString folder = root.filePath("d");
    compressor_fixture::write(folder + "/LyLich.pdf", Kind::PageOver);
    compressor_fixture::write(folder + "/Don.pdf", Kind::PageOver);
    const auto before = testutil::snapshot_tree(folder);
    scan_folder(folder);
    ASSERT_FALSE(probe().chk_overwrite()->isChecked());
    dlg->execute_compression();
    EXPECT_TRUE(QFileInfo::exists(folder + "/LyLich_DaNen_001.pdf"));
    EXPECT_TRUE(QFileInfo::exists(folder + "/Don_DaNen_001.pdf"));
    EXPECT_TRUE(probe().lbl_save_hint()->text().contains("LyLich.pdf ➔ LyLich_DaNen_001.pdf"));
    EXPECT_EQ(testutil::snapshot_tree(folder).at("LyLich.pdf"), before.at("LyLich.pdf"));
    EXPECT_TRUE(probe().undo_backups().empty());
    EXPECT_EQ(probe().table()->item(row_of("LyLich.pdf"), COL_AFTER)->toolTip(), folder + "/LyLich_DaNen_001.pdf");

    // A run stopped part-way: the warning banner, no journal record. Enough files
    // that the stop lands before the last one even on a busy machine.
    constexpr int kStopFiles = 12;
    for (int i = 0; i < kStopFiles - 2; ++i)
        compressor_fixture::write(folder + QStringLiteral("/Them_%1.pdf").arg(i), Kind::PageOver);
    scan_folder(folder);
    probe().chk_overwrite()->setChecked(true);
    probe().txt_batch_folder()->setText(folder);
    for (const CompressionFileInfo &info : probe().files())
        ASSERT_FALSE(info.result) << info.filename.toStdString();
    const std::size_t records = logger_->logs.size();
    QTimer stopper;
    stopper.setInterval(5);
    QObject::connect(&stopper, &QTimer::timeout, [&] {
        // The stop button shows until the run has ended.
        QPushButton *stop = window_button("btn_stop");
        if (stop && stop->isVisible() && stop->isEnabled()) {
            prompts.answer_standard(QMessageBox::Yes);
            stop->click();
        }
    });
    stopper.start();
    dlg->execute_compression();
    stopper.stop();
    EXPECT_EQ(probe().lbl_status()->text(), "⚠️ Đã dừng. Các file nén xong vẫn được giữ.");
    EXPECT_EQ(logger_->logs.size(), records);
    EXPECT_EQ(probe().btn_undo()->isEnabled(), !probe().undo_backups().empty());
    EXPECT_LT(probe().undo_backups().size(), static_cast<std::size_t>(kStopFiles));
}

// Stop pressed while the only file is compressed: the banner shows the pending
// stop until the worker ends; the file was finished, so the run is a completed
// one with its journal record.
TEST_F(CompressorDialogTest, AStopDuringTheLastFileShowsPendingThenCompletes)
{
    const QString folder = root.filePath("d");
    compressor_fixture::write(folder + "/LyLich.pdf", Kind::PageOver);
    scan_folder(folder);
    QStringList banners_while_stopping;
    bool stopped = false;
    QTimer stopper;
    stopper.setInterval(2);
    QObject::connect(&stopper, &QTimer::timeout, [&] {
        QPushButton *stop = window_button("btn_stop");
        if (!stop || !stop->isVisible())
            return;
        if (!stopped) {
            prompts.answer_standard(QMessageBox::Yes);
            stop->click();
            stopped = true;
        }
        banners_while_stopping << probe().lbl_status()->text();
    });
    stopper.start();
    dlg->execute_compression();
    stopper.stop();

    ASSERT_TRUE(stopped);
    banners_while_stopping.removeDuplicates();
    EXPECT_EQ(banners_while_stopping, QStringList{"⏳ Đang dừng an toàn..."});
    EXPECT_EQ(cell(0, COL_STATUS), status_word(CompressionStatus::compressed).text);
    EXPECT_TRUE(probe().lbl_status()->text().startsWith("🎉 Đã nén đạt yêu cầu <b>1</b> file")) << probe().lbl_status()->text().toStdString();
    ASSERT_EQ(logger_->logs.size(), 1u);
    EXPECT_EQ(logger_->logs.front().event_type, ActivityType::BATCH_COMPRESS_PDF);
}

// A second folder run keeps the undo of the first one: undo puts back every
// file replaced since the window opened, and the close question counts them
// all and deletes all their backups.
struct SecondRun {
    const char *name;
    Kind second_kind;                       // the file only the second run takes
    bool page_rule_first;                   // the first run sees the page rule ticked
    bool through_signature_button;
    bool undo;                              // undo before closing, else close with the backups
};

class CompressorSecondRun : public CompressorDialogTest, public ::testing::WithParamInterface<SecondRun> {};

TEST_P(CompressorSecondRun, UndoAndCloseCoverEveryRun)
{
    const SecondRun c = GetParam();
    const QString folder = root.filePath("ho so");
    compressor_fixture::write(folder + "/a.pdf", c.page_rule_first ? Kind::PageOver : Kind::Large);
    compressor_fixture::write(folder + "/b.pdf", c.second_kind);
    const auto before = testutil::snapshot_tree(folder);
    probe().chk_rule_page()->setChecked(c.page_rule_first);
    scan_folder(folder);
    probe().chk_overwrite()->setChecked(true);
    const QString hint = probe().lbl_save_hint()->text();
    ASSERT_TRUE(hint.contains("có thể Hoàn tác trước khi đóng cửa sổ"));

    dlg->execute_compression();
    ASSERT_EQ(probe().undo_backups().size(), 1u);
    const QString first_backup = probe().undo_backups().front().backup;
    ASSERT_TRUE(QFileInfo::exists(first_backup));

    probe().chk_rule_page()->setChecked(true);
    ASSERT_EQ(probe().btn_compress()->isEnabled(), !c.through_signature_button);
    if (c.through_signature_button) {
        prompts.answer_standard(QMessageBox::Yes);
        dlg->execute_signed_compression();
    } else {
        dlg->execute_compression();
    }
    EXPECT_EQ(cell(row_of("b.pdf"), COL_STATUS).left(1), "✅");
    const std::size_t replaced = c.through_signature_button ? 1u : 2u;   // a signed file gets a new copy
    ASSERT_EQ(probe().undo_backups().size(), replaced);
    EXPECT_TRUE(QFileInfo::exists(first_backup));
    EXPECT_TRUE(probe().btn_undo()->isEnabled());
    EXPECT_EQ(probe().lbl_save_hint()->text(), hint);
    EXPECT_NE(testutil::read_file(folder + "/a.pdf"), before.at("a.pdf"));

    // No, then: the question counts the files of both runs.
    prompts.answer_standard(QMessageBox::No);
    dlg->reject();
    ASSERT_TRUE(dlg->isVisible());
    EXPECT_EQ(prompts.messages.back().text,
              QString("Sau khi đóng sẽ không thể Hoàn tác %1 file đã ghi đè.\nVẫn đóng?").arg(replaced));

    if (c.undo) {
        prompts.answer_standard(QMessageBox::Yes);
        dlg->perform_undo();
        EXPECT_EQ(prompts.messages.back().text, QString("Khôi phục %1 file gốc về như trước khi nén?").arg(replaced));
        for (const char *name : {"a.pdf", "b.pdf"}) {
            EXPECT_EQ(testutil::read_file(folder + "/" + name), before.at(name)) << name;
            if (!c.through_signature_button || QString(name) == "a.pdf")
                EXPECT_EQ(cell(row_of(name), COL_STATUS), "↩ Đã khôi phục file gốc") << name;
        }
        EXPECT_FALSE(probe().btn_undo()->isEnabled());
        EXPECT_TRUE(testutil::list_dir(backups()).isEmpty());
        // Nothing left to undo: the window closes without a question.
        const qsizetype asked = prompts.messages.size();
        dlg->reject();
        EXPECT_EQ(prompts.messages.size(), asked);
    } else {
        prompts.answer_standard(QMessageBox::Yes);
        dlg->reject();
    }
    EXPECT_FALSE(dlg->isVisible());
    EXPECT_TRUE(testutil::list_dir(backups()).isEmpty());
}

INSTANTIATE_TEST_SUITE_P(Runs, CompressorSecondRun,
                         ::testing::Values(SecondRun{"InPlaceAfterARuleTickedThenUndo", Kind::PageOver, false, false, true},
                                           SecondRun{"InPlaceAfterARuleTickedThenClose", Kind::PageOver, false, false, false},
                                           SecondRun{"SignatureButtonThenUndo", Kind::Signed, true, true, true}),
                         [](const auto &info) { return std::string(info.param.name); });

// A file replaced by two runs keeps the backup of its original: undo puts
// that back, and the later backup (of the first result) is deleted at once.
TEST_F(CompressorDialogTest, AFileReplacedTwiceIsUndoneToItsOriginal)
{
    const QString source = root.filePath("a.pdf");
    testutil::write_file(source, QByteArray("the original"));
    const BackupResult first = make_undo_backup(source, backups());
    testutil::write_file(source, QByteArray("first result"));
    const BackupResult second = make_undo_backup(source, backups());
    testutil::write_file(source, QByteArray("second result"));
    ASSERT_TRUE(first.result && second.result);

    UndoBackups undo;
    undo.add({source, first.path, 0, 12});
    undo.add({source, second.path, 0, 12});
    EXPECT_EQ(undo.size(), 1u);
    EXPECT_FALSE(QFileInfo::exists(second.path));
    QStringList restored;
    EXPECT_EQ(undo.restore_all([&](const QString &original) { restored << original; }).restored, 1);
    EXPECT_EQ(restored, QStringList{source});
    EXPECT_EQ(testutil::read_file(source), QByteArray("the original"));
    EXPECT_TRUE(testutil::list_dir(backups()).isEmpty());
}

// An original that cannot be put back (its place is taken by a folder) stays
// in its backup, which the banner names and the recovery tool then lists;
// the close no longer counts or deletes it.
TEST_F(CompressorDialogTest, AnOriginalUndoCannotPutBackIsKeptAndSaidSo)
{
    const QString folder = root.filePath("ho so");
    compressor_fixture::write(folder + "/a.pdf", Kind::PageOver);
    compressor_fixture::write(folder + "/b.pdf", Kind::PageOver);
    const auto before = testutil::snapshot_tree(folder);
    scan_folder(folder);
    probe().chk_overwrite()->setChecked(true);
    dlg->execute_compression();
    ASSERT_EQ(probe().undo_backups().size(), 2u);
    ASSERT_TRUE(QFile::remove(folder + "/b.pdf"));
    ASSERT_TRUE(QDir(folder).mkdir("b.pdf"));

    prompts.answer_standard(QMessageBox::Yes);
    dlg->perform_undo();
    EXPECT_EQ(testutil::read_file(folder + "/a.pdf"), before.at("a.pdf"));
    EXPECT_TRUE(probe().lbl_status()->text().startsWith("↩ Đã khôi phục 1 file gốc. ⚠️ 1 file chưa khôi phục được"))
        << probe().lbl_status()->text().toStdString();
    const std::vector<StrandedBackup> kept = find_stranded_backups(backups());
    ASSERT_EQ(kept.size(), 1u);
    EXPECT_EQ(kept[0].original, folder + "/b.pdf");
    EXPECT_EQ(testutil::read_file(kept[0].backup), before.at("b.pdf"));

    const qsizetype asked = prompts.messages.size();
    dlg->reject();
    EXPECT_EQ(prompts.messages.size(), asked);
    EXPECT_TRUE(QFileInfo::exists(kept[0].backup));
}

// Originals kept by a run that was cut off: the window says so at its opening,
// naming each file, and points to the recovery tool.
TEST_F(CompressorDialogTest, OpeningTellsOfOriginalsLeftByARunCutOff)
{
    guitest::pump(20);   // the window of SetUp opened with nothing to tell
    const QString source = root.filePath("ho so/02.Ly_lich.pdf");
    testutil::write_file(source, QByteArray("an original of 26 bytes.."));
    as_made_by_gone(make_undo_backup(source, backups()).path);

    const qsizetype asked = prompts.messages.size();
    PdfCompressorDialog again(logger_.get());
    again.show();
    ASSERT_TRUE(guitest::wait_until([&] { return prompts.messages.size() > asked; }, 5000));
    const prompts::Message &m = prompts.messages.back();
    EXPECT_EQ(m.title, "Bản gốc chưa hoàn tác");
    EXPECT_TRUE(m.text.startsWith("💾 Còn 1 file gốc (")) << m.text.toStdString();
    EXPECT_TRUE(m.text.contains("🚑 Mở Công Cụ Cứu Hộ Tệp Tên Tạm")) << m.text.toStdString();
    EXPECT_TRUE(m.detailed_text.startsWith("• " + source + " — ")) << m.detailed_text.toStdString();
    EXPECT_TRUE(QFileInfo::exists(source));
    again.reject();

    // Without such backups, nothing is said.
    for (const StrandedBackup &b : find_stranded_backups(backups()))
        remove_backup(b.backup);
    PdfCompressorDialog quiet(logger_.get());
    quiet.show();
    guitest::pump(50);
    EXPECT_EQ(prompts.messages.size(), asked + 1);
}

TEST_F(CompressorDialogTest, BranchRunCopiesTheCellAndLeavesItUntouched)
{
    const QString branch = root.filePath("Chi bo 1");
    compressor_fixture::write(branch + "/DV 1/01.pdf", Kind::PageOver);
    compressor_fixture::write(branch + "/DV 1/02.pdf", Kind::Compliant);
    testutil::write_file(branch + "/DV 1/anh.jpg", std::string("photo"));
    testutil::write_file(branch + "/DV 2/ghi chu.txt", std::string("note"));
    const auto before = testutil::snapshot_tree(branch);

    probe().btn_mode_branch()->setChecked(true);
    probe().txt_branch_folder()->setText(branch);
    dlg->scan_branch_folder();
    ASSERT_TRUE(idle());
    EXPECT_EQ(probe().table()->rowCount(), 2);
    EXPECT_EQ(probe().other_files().size(), 2u);
    EXPECT_TRUE(probe().lbl_summary()->text().endsWith("2 tệp khác sẽ được sao chép"));
    EXPECT_EQ(probe().btn_compress()->text(), "⚡  Sao chép && nén sang thư mục _1MB");
    EXPECT_TRUE(probe().lbl_save_hint()->text().contains("<b>Chi bo 1_1MB</b>"));

    dlg->execute_compression();
    const QString target = QFileInfo(branch).canonicalFilePath() + "_1MB";
    EXPECT_EQ(testutil::snapshot_tree(branch), before);
    const auto copy = testutil::snapshot_tree(target);
    EXPECT_EQ(copy.size(), 4u);
    EXPECT_EQ(copy.at("DV 1/02.pdf"), before.at("DV 1/02.pdf"));
    EXPECT_EQ(copy.at("DV 2/ghi chu.txt"), before.at("DV 2/ghi chu.txt"));
    EXPECT_EQ(cell(row_of("DV 1/01.pdf"), COL_STATUS), status_word(CompressionStatus::compressed).text);
    EXPECT_EQ(cell(row_of("DV 1/02.pdf"), COL_STATUS), status_word(CompressionStatus::copied).text);
    EXPECT_TRUE(probe().lbl_status()->text().startsWith("🎉 Đã sao chép Chi bộ sang <b>Chi bo 1_1MB</b>: 2/2 file PDF"));
    EXPECT_EQ(logger_->logs.front().event_type, ActivityType::BRANCH_COPY_COMPRESS);
    EXPECT_EQ(logger_->logs.front().description, "Nén sao chép Chi bộ Chi bo 1 sang Chi bo 1_1MB (2 tệp PDF)");

    // Into the existing, non-empty copy: the question; No starts nothing.
    const std::size_t records = logger_->logs.size();
    prompts.answer_standard(QMessageBox::No);
    dlg->execute_compression();
    EXPECT_EQ(prompts.messages.back().title, "Thư mục _1MB đã có");
    EXPECT_EQ(logger_->logs.size(), records);

    // A branch at the root is refused with a message.
    probe().txt_branch_folder()->setText("/");
    dlg->execute_compression();
    EXPECT_EQ(prompts.messages.back().title, "Thông báo");
    EXPECT_TRUE(prompts.messages.back().text.startsWith("Không thể dùng thư mục gốc"));
}

TEST_F(CompressorDialogTest, LateSignalsOfAnOldScanChangeNothing)
{
    const QString a = root.filePath("a");
    const QString b = root.filePath("b");
    for (int i = 0; i < 3; ++i)
        compressor_fixture::write(a + QString("/a%1.pdf").arg(i), Kind::Compliant);
    compressor_fixture::write(b + "/b0.pdf", Kind::Compliant);
    compressor_fixture::write(b + "/b1.pdf", Kind::Compliant);

    probe().btn_mode_batch()->setChecked(true);
    probe().txt_batch_folder()->setText(a);
    dlg->scan_batch_folder();
    QPointer<BatchScanWorker> old = probe().batch_scan_worker();
    ASSERT_TRUE(old);
    probe().txt_batch_folder()->setText(b);
    dlg->scan_batch_folder();
    ASSERT_TRUE(old);   // kept alive until its thread has ended
    PdfScanReport bad;
    bad.page_details.summary_str = "Lỗi đọc trang: stale";
    emit old->files_discovered_signal(CompressionFileList(7));
    emit old->page_detail_signal(0, bad);
    emit old->finished_signal();
    ASSERT_TRUE(idle());
    EXPECT_EQ(probe().table()->rowCount(), 2);
    EXPECT_EQ(cell(0, COL_STATUS), "✅ Đạt yêu cầu");
    EXPECT_EQ(cell(1, COL_STATUS), "✅ Đạt yêu cầu");
}

TEST_F(CompressorDialogTest, DropsAndTypedPathsChooseTheMode)
{
    const QString folder = root.filePath("drop");
    compressor_fixture::write(folder + "/A.PDF", Kind::Compliant);
    compressor_fixture::write(folder + "/b.pdf", Kind::Compliant);

    auto drop = [&](const QString &path) {
        QMimeData data;
        data.setUrls({QUrl::fromLocalFile(path)});
        QDropEvent event(QPointF(10, 10), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        static_cast<QObject *>(dlg.get())->event(&event);   // as a drag ending on the window
        EXPECT_TRUE(event.isAccepted());
    };
    drop(folder);   // a folder in single mode: folder mode, scanned
    EXPECT_EQ(probe().mode(), CompressorMode::batch);
    EXPECT_EQ(probe().txt_batch_folder()->text(), folder);
    ASSERT_TRUE(idle());
    EXPECT_EQ(probe().table()->rowCount(), 2);

    probe().btn_mode_branch()->setChecked(true);
    drop(folder + "/A.PDF");   // a PDF in branch mode: single mode, scanned
    EXPECT_EQ(probe().mode(), CompressorMode::single);
    ASSERT_TRUE(idle());
    ASSERT_EQ(probe().table()->rowCount(), 1);
    EXPECT_EQ(cell(0, COL_NAME), "A.PDF");
    EXPECT_EQ(probe().table()->currentRow(), 0);

    // Back to folder mode: the folder in its box is scanned again.
    probe().btn_mode_batch()->setChecked(true);
    ASSERT_TRUE(idle());
    EXPECT_EQ(probe().table()->rowCount(), 2);

    // Typing in the single box clears the table; the file is scanned when editing ends, once.
    probe().btn_mode_single()->setChecked(true);
    emit probe().txt_single_path()->textEdited("x");
    EXPECT_EQ(probe().table()->rowCount(), 0);
    probe().txt_single_path()->setText(folder + "/b.pdf");
    emit probe().txt_single_path()->editingFinished();
    ASSERT_TRUE(idle());
    EXPECT_EQ(probe().table()->rowCount(), 1);
    emit probe().txt_single_path()->editingFinished();
    EXPECT_FALSE(probe().scanning());   // the same file is not scanned again
}

TEST_F(CompressorDialogTest, ReturnInAPathBoxScansWithoutPressingAButton)
{
    const QString branch = root.filePath("Chi bo 1");
    compressor_fixture::write(branch + "/DV 1/01.pdf", Kind::Compliant);
    dlg->show();
    probe().btn_mode_branch()->setChecked(true);
    probe().txt_branch_folder()->setText(branch);
    probe().txt_branch_folder()->setFocus();
    QKeyEvent press(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    QApplication::sendEvent(probe().txt_branch_folder(), &press);
    EXPECT_EQ(probe().mode(), CompressorMode::branch);
    EXPECT_TRUE(dlg->isVisible());
    ASSERT_TRUE(idle());
    EXPECT_EQ(probe().table()->rowCount(), 1);
}

}  // namespace

// From its minimum to its size on a 1366 x 768 screen and maximised there,
// under the main window's sheet as the program opens it, no text is cut and nothing is squeezed out of
// sight: where the window is too short for its cards it scrolls, at the larger
// size everything shows at once. Empty, with a scanned folder's verdicts, and
// in branch mode with its longer save hint.
struct WindowSize {
    QSize size;
    bool may_scroll;
};

class CompressorDialogAtSize : public CompressorDialogTest, public ::testing::WithParamInterface<WindowSize> {};

TEST_P(CompressorDialogAtSize, NoGlyphIsCut)
{
    const QSize size = GetParam().size;
    QWidget window;
    window.setStyleSheet(STYLE_SHEET());
    dlg->setParent(&window, dlg->windowFlags());
    const auto release = qScopeGuard([&] { dlg->setParent(nullptr, dlg->windowFlags()); });
    dlg->show();
    dlg->resize(size);
    auto *scroll = dlg->findChild<QScrollArea *>();
    ASSERT_NE(scroll, nullptr);
    const auto check = [&](const char *state) {
        guitest::pump();   // the layout requests of the new state
        QStringList squeezed;
        guitest::wait_until([&] {
            squeezed = squeezed_widgets(dlg.get());
            return squeezed.isEmpty();
        });
        EXPECT_EQ(squeezed, QStringList()) << state;
        EXPECT_EQ(clipped_text_after_layout(dlg.get()), QString()) << state;
        EXPECT_EQ(dlg->size(), size) << state;
        if (!GetParam().may_scroll) {
            EXPECT_EQ(scroll->verticalScrollBar()->maximum(), 0) << state;
        }
        if (GetParam().may_scroll)
            return;
        // The cells that hold a finding show it whole, without a sideways scroll.
        const QTableWidget *table = probe().table();
        EXPECT_FALSE(table->horizontalScrollBar()->isVisible()) << state;
        for (int row = 0; row < table->rowCount(); ++row)
            for (int col : {COL_RULE_FILE, COL_RULE_PAGE, COL_AFTER, COL_STATUS}) {
                const QTableWidgetItem *item = table->item(row, col);
                QFont font = table->font();
                font.setBold(item->font().bold());
                EXPECT_LE(QFontMetrics(font).horizontalAdvance(item->text()) + 8, table->columnWidth(col))
                    << state << ": " << item->text().toStdString();
            }
    };
    check("nothing chosen");

    const QString folder = root.filePath("hs");
    const std::pair<const char *, Kind> files[] = {
        {"01 Ly lich.pdf", Kind::Compliant}, {"02 Don.pdf", Kind::PageOver},
        {"03 Quyet dinh.pdf", Kind::Signed}, {"04 Hong.pdf", Kind::Damaged}};
    for (const auto &[name, kind] : files)
        compressor_fixture::write(folder + u'/' + QString::fromUtf8(name), kind);
    scan_folder(folder);
    ASSERT_EQ(probe().table()->rowCount(), 4);
    ASSERT_TRUE(probe().btn_signed()->isVisible());
    probe().table()->selectRow(row_of("02 Don.pdf"));
    check("a folder scanned");

    probe().btn_mode_branch()->setChecked(true);
    check("branch mode");
}

INSTANTIATE_TEST_SUITE_P(Sizes, CompressorDialogAtSize,
                         ::testing::Values(WindowSize{{960, 600}, true}, WindowSize{{1180, 728}, false},
                                           WindowSize{{1366, 740}, false}),
                         [](const auto &info) {
                             return std::to_string(info.param.size.width()) + "x" +
                                    std::to_string(info.param.size.height());
                         });

// In branch mode a file's path keeps the member's name (the member folder's
// end) and its file name: whole beside it, or cut in its middle when long.
TEST_F(CompressorDialogTest, BranchPathsKeepTheMembersNameAndTheFileName)
{
    QWidget window;
    open_under_main_sheet(window);
    const auto release = qScopeGuard([&] { dlg.reset(); });
    dlg->resize(1180, 728);

    const QString branch = root.filePath("Chi bo 1");
    const QString member = QStringLiteral("079080012345_Nguyễn Thị Thanh Hương");
    const QString standard = QStringLiteral("61.Ban_tu_kiem_diem_hang_nam_3_nam_gan_nhat_va_khi_chuyen_sinh_hoat_dang.pdf");
    compressor_fixture::write(branch + u'/' + member + "/03.pdf", Kind::Compliant);
    compressor_fixture::write(branch + u'/' + member + u'/' + standard, Kind::PageOver);
    probe().btn_mode_branch()->setChecked(true);
    probe().txt_branch_folder()->setText(branch);
    dlg->scan_branch_folder();
    ASSERT_TRUE(idle());
    ASSERT_EQ(probe().table()->rowCount(), 2);
    guitest::pump();

    QStringList paths;
    for (const QString &text : drawn_texts(probe().table()->viewport()))
        if (text.endsWith(QStringLiteral(".pdf")))
            paths << text;
    ASSERT_EQ(paths.size(), 2) << drawn_texts(dlg.get()).join(" | ").toStdString();
    for (const QString &path : paths) {
        SCOPED_TRACE(path.toStdString());
        const QString file = path.section(u'/', -1);
        EXPECT_TRUE(path.section(u'/', 0, -2).endsWith(QStringLiteral("Nguyễn Thị Thanh Hương")));
        // A long one keeps its code and its extension.
        EXPECT_TRUE(file == QStringLiteral("03.pdf") || (file.startsWith(QStringLiteral("61.")) &&
                                                          file.endsWith(QStringLiteral(".pdf"))));
    }
}

// The tool stays open after its runs: what they tell is shown on it, not on
// the main window beneath it.
TEST_F(CompressorDialogTest, RunToastsAreShownOnTheDialogNotBeneathIt)
{
    QWidget window;
    dlg->setParent(&window, dlg->windowFlags());
    const auto release = qScopeGuard([&] { dlg->setParent(nullptr, dlg->windowFlags()); });
    window.show();
    dlg->show();

    const QString folder = root.filePath("Chi bo 2");
    compressor_fixture::write(folder + "/DV 1/01.pdf", Kind::PageOver);
    scan_folder(folder + "/DV 1");
    probe().chk_overwrite()->setChecked(true);
    dlg->execute_compression();
    prompts.answer_standard(QMessageBox::Yes);
    dlg->perform_undo();

    probe().btn_mode_branch()->setChecked(true);
    probe().txt_branch_folder()->setText(folder);
    dlg->scan_branch_folder();
    ASSERT_TRUE(idle());
    dlg->execute_compression();

    EXPECT_EQ(guitest::toasts(*dlg), (QStringList{"Đã nén đạt yêu cầu 1 file PDF.", "Đã khôi phục 1 file gốc.",
                                                  "🎉 Đã sao chép & nén sang Chi bo 2_1MB."}));
    EXPECT_EQ(guitest::toasts(window), QStringList());
}

// On an office laptop's 1366 x 768 screen: maximised after a folder scan of a
// dozen files the table shows ten rows or more, whole, without a sideways
// scroll bar or a finding cut short; at the size it opens with, the save hint
// keeps to two lines in every mode, and nothing is squeezed out of sight.
TEST_F(CompressorDialogTest, ALaptopScreenShowsTenRowsAndATwoLineSaveHint)
{
    QWidget window;
    open_under_main_sheet(window);
    const auto release = qScopeGuard([&] { dlg.reset(); });

    const QString folder = root.filePath("Chi bo 3/DV 1");
    const Kind kinds[] = {Kind::Compliant, Kind::PageOver, Kind::Signed, Kind::Damaged, Kind::Large};
    for (int i = 0; i < 14; ++i)
        compressor_fixture::write(folder + QStringLiteral("/%1 Ho so dang vien.pdf").arg(i + 1, 2, 10, QChar('0')),
                                  kinds[i % 5]);
    const auto settle = [&] {
        guitest::pump();
        guitest::wait_until([&] { return squeezed_widgets(dlg.get()).isEmpty(); });
    };
    const auto save_hint_lines = [&] { return shown_lines(probe().lbl_save_hint()); };

    // Maximised: the screen less the window's title bar.
    dlg->resize(1366, 740);
    scan_folder(folder);
    ASSERT_EQ(probe().table()->rowCount(), 14);
    probe().table()->selectRow(1);
    settle();
    const QTableWidget *table = probe().table();
    EXPECT_GE(rows_shown_whole(table), 10);
    EXPECT_FALSE(horizontal_scroll_bar_shown(table));
    for (int col : {COL_RULE_FILE, COL_RULE_PAGE, COL_AFTER, COL_STATUS})
        EXPECT_EQ(elided_cells(table, col), QStringList());
    EXPECT_EQ(clipped_text_after_layout(dlg.get()), QString());

    // The size it opens with on that screen, in each mode.
    dlg->resize(1180, 728);
    for (QPushButton *mode : {probe().btn_mode_batch(), probe().btn_mode_single(), probe().btn_mode_branch()}) {
        mode->setChecked(true);
        if (mode == probe().btn_mode_branch()) {
            probe().txt_branch_folder()->setText(root.filePath("Chi bo 3"));
            dlg->scan_branch_folder();
            ASSERT_TRUE(idle());
        }
        settle();
        SCOPED_TRACE(mode->text().toStdString());
        EXPECT_LE(save_hint_lines(), 2) << probe().lbl_save_hint()->text().toStdString();
        EXPECT_EQ(dlg->findChild<QScrollArea *>()->verticalScrollBar()->maximum(), 0);
        EXPECT_EQ(squeezed_widgets(dlg.get()), QStringList());
        EXPECT_EQ(clipped_text_after_layout(dlg.get()), QString());
    }
}
