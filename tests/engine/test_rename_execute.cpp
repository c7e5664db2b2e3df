// Rename batches on real folders: taken names, swap names, cancel, journal, undo.

#include "base/file_safety.h"
#include "engine/renamer_logic.h"
#include "engine/ruleset_manager.h"
#include "support/helpers.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

#include <unistd.h>

using testutil::list_dir;
using testutil::read_file;
using testutil::write_file;

namespace {

std::string s(const QString &q) { return q.toStdString(); }
std::string joined(const QStringList &l) { return s(l.join('|')); }
QString fsafe_exists_text() { return fsafe::error_text(EEXIST); }

// Each test gets its own HOME, so the journal lands in a known place.
class RenameTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        old_home_ = qEnvironmentVariable("HOME");
        qputenv("HOME", home_.path().toUtf8());
    }
    void TearDown() override { qputenv("HOME", old_home_.toUtf8()); }

    QString journal() const { return home_.filePath(".velmoran_activity/pending_rename_journal.json"); }
    // Files named after their content, so any loss or swap shows.
    QString folder_with(const QStringList &names, const QString &sub = "d")
    {
        const QString folder = root_.filePath(sub);
        for (const QString &n : names)
            write_file(QDir(folder).filePath(n), n.toUtf8());
        return folder;
    }
    std::vector<PreviewItem> scan(const QString &folder, bool recursive = false)
    {
        return engine_.scan_directory(folder, {".pdf"}, false, recursive);
    }
    void expect_content(const QString &folder, const QString &name, const QString &original)
    {
        EXPECT_EQ(read_file(QDir(folder).filePath(name)), original.toUtf8()) << s(name);
    }

    QTemporaryDir home_, root_;
    QString old_home_;
    RenamerEngine engine_{RulesetManager::get_builtin_rules()};
};

TEST_F(RenameTest, TakenNameFailsThatFileAndKeepsBoth)
{
    const QString d = folder_with({"07.pdf", "07a.pdf"});
    const RenameOutcome out = engine_.execute_rename(scan(d));
    EXPECT_EQ(out.success, 1);
    EXPECT_EQ(out.errors, 1);
    ASSERT_EQ(out.log.size(), 2);
    EXPECT_EQ(s(out.log[0]), "THÀNH CÔNG: [d] '07.pdf' -> '07.QD_cong_nhan_dang_vien_chinh_thuc.pdf'");
    EXPECT_EQ(s(out.log[1]), "LỖI: Không thể đổi tên '07a.pdf' -> '07.QD_cong_nhan_dang_vien_chinh_thuc.pdf': " +
                                 s(fsafe_exists_text()));
    expect_content(d, "07.QD_cong_nhan_dang_vien_chinh_thuc.pdf", "07.pdf");
    expect_content(d, "07a.pdf", "07a.pdf");
}

TEST_F(RenameTest, SwapNamesResolveReusedNamesAndUndoRefusesTakenOldName)
{
    const QString d = folder_with({"02 a.pdf", "02 b.pdf", "02.Ly_lich_dang_vien.1.pdf"});
    const RenameOutcome out = engine_.execute_rename(scan(d));
    EXPECT_EQ(out.success, 3);
    EXPECT_EQ(out.errors, 0);
    expect_content(d, "02.Ly_lich_dang_vien.1.pdf", "02 a.pdf");
    expect_content(d, "02.Ly_lich_dang_vien.2.pdf", "02 b.pdf");
    expect_content(d, "02.Ly_lich_dang_vien.3.pdf", "02.Ly_lich_dang_vien.1.pdf");
    EXPECT_EQ(list_dir(d).size(), 3);

    const RenameOutcome undo = engine_.undo_last_rename();
    EXPECT_EQ(undo.success, 2);
    EXPECT_EQ(undo.errors, 1);
    EXPECT_TRUE(undo.log[0].startsWith("LỖI HOÀN TÁC '02.Ly_lich_dang_vien.3.pdf': "));
    EXPECT_EQ(s(undo.log[1]), "HOÀN TÁC THÀNH CÔNG: '02.Ly_lich_dang_vien.2.pdf' -> '02 b.pdf'");
    expect_content(d, "02 a.pdf", "02 a.pdf");
    expect_content(d, "02 b.pdf", "02 b.pdf");
    expect_content(d, "02.Ly_lich_dang_vien.3.pdf", "02.Ly_lich_dang_vien.1.pdf");
    EXPECT_EQ(list_dir(d).size(), 3);

    EXPECT_EQ(joined(engine_.undo_last_rename().log), "Không có lịch sử để hoàn tác.");
}

TEST_F(RenameTest, CycleOfTwoNamesGoesThroughSwapNames)
{
    const QString d = folder_with({"a.pdf", "b.pdf"});
    std::vector<PreviewItem> items = scan(d);
    for (PreviewItem &it : items) {
        it.new_name = it.original_name == "a.pdf" ? "b.pdf" : "a.pdf";
        it.new_path = QDir(d).filePath(it.new_name);
        it.status = PreviewStatus::READY;
    }
    const RenameOutcome out = engine_.execute_rename(items);
    EXPECT_EQ(out.success, 2);
    expect_content(d, "a.pdf", "b.pdf");
    expect_content(d, "b.pdf", "a.pdf");
    EXPECT_EQ(list_dir(d), (QStringList{"a.pdf", "b.pdf"}));
}

TEST_F(RenameTest, LeftoverSwapNameFailsOnlyThatRecord)
{
    const QString d = folder_with({"02 a.pdf", "02 b.pdf", "02.Ly_lich_dang_vien.1.pdf"});
    const QString leftover = QStringLiteral("__velmoran_swp_0_%1.pdf").arg(::getpid());
    write_file(QDir(d).filePath(leftover), QByteArray("leftover"));
    const RenameOutcome out = engine_.execute_rename(scan(d));
    EXPECT_EQ(out.errors, 1);
    EXPECT_TRUE(out.log[0].startsWith("LỖI tên tạm nội bộ '02 a.pdf': ")) << s(out.log[0]);
    expect_content(d, leftover, "leftover");
    expect_content(d, "02 a.pdf", "02 a.pdf");
    expect_content(d, "02.Ly_lich_dang_vien.2.pdf", "02 b.pdf");
    expect_content(d, "02.Ly_lich_dang_vien.3.pdf", "02.Ly_lich_dang_vien.1.pdf");
}

TEST_F(RenameTest, MissingFileLinesWithAndWithoutFolder)
{
    const QString d = folder_with({"01 x.pdf"});
    auto items = scan(d);
    QFile::remove(items[0].original_path);
    EXPECT_EQ(joined(engine_.execute_rename(items).log), "LỖI: Không tìm thấy file gốc '01 x.pdf' tại d");

    const QString e = folder_with({"02 a.pdf", "02 b.pdf", "02.Ly_lich_dang_vien.1.pdf"}, "e");
    items = scan(e);
    QFile::remove(QDir(e).filePath("02 b.pdf"));
    const RenameOutcome out = engine_.execute_rename(items);
    EXPECT_EQ(s(out.log[0]), "LỖI: Không tìm thấy file gốc '02 b.pdf'");
    EXPECT_EQ(out.success, 2);
}

TEST_F(RenameTest, ProposedNamesThatLeaveTheFolderFailThatFile)
{
    const QString d = folder_with({"01 a.pdf", "02 b.pdf", "03 c.pdf", "04 d.pdf"});
    std::vector<PreviewItem> items = scan(d);
    const QStringList bad = {"../escape.pdf", "..", "", "sub\\x.pdf"};
    for (size_t i = 0; i < items.size(); ++i) {
        items[i].new_name = bad[static_cast<qsizetype>(i)];
        items[i].new_path = QDir(d).filePath(items[i].new_name);
        items[i].status = PreviewStatus::READY;
    }
    const RenameOutcome out = engine_.execute_rename(items);
    EXPECT_EQ(out.success, 0);
    EXPECT_EQ(out.errors, 4);
    for (const QString &line : out.log)
        EXPECT_TRUE(line.startsWith("LỖI: Không thể đổi tên '")) << s(line);
    EXPECT_EQ(list_dir(d), (QStringList{"01 a.pdf", "02 b.pdf", "03 c.pdf", "04 d.pdf"}));
    EXPECT_EQ(list_dir(root_.path()), QStringList{"d"});
}

TEST_F(RenameTest, TemplateWithSlashCannotMoveAFile)
{
    const QString d = folder_with({"01 a.pdf"});
    auto rules = std::make_shared<RuleMap>(RuleMap{{"01", "01.x/../../evil"}});
    RenamerEngine engine(rules);
    const RenameOutcome out = engine.execute_rename(engine.scan_directory(d));
    EXPECT_EQ(out.errors, 1);
    EXPECT_EQ(list_dir(d), QStringList{"01 a.pdf"});
    EXPECT_EQ(list_dir(root_.path()), QStringList{"d"});
}

TEST_F(RenameTest, JournalExistsOnlyWhileTheBatchRuns)
{
    const QString d = folder_with({"01 a.pdf", "05 b.pdf"});
    QByteArray seen;
    auto progress = [&](int, int, const QString &) {
        if (seen.isEmpty())
            seen = read_file(journal());
    };
    const RenameOutcome out = engine_.execute_rename(scan(d), progress);
    EXPECT_EQ(out.success, 2);
    EXPECT_FALSE(QFile::exists(journal()));
    const std::string text = seen.toStdString();
    EXPECT_EQ(text.rfind("{\n  \"pid\": " + std::to_string(::getpid()) + ",\n  \"time\": \"", 0), 0u) << text;
    EXPECT_NE(text.find("\"total_files\": 2,\n  \"status\": \"RUNNING\",\n  \"pending_folders\": [\n    \"" + s(d) +
                        "\"\n  ]\n}"),
              std::string::npos)
        << text;
}

TEST_F(RenameTest, ProgressMessages)
{
    const QString d = folder_with({"01 a.pdf", "05 b.pdf"});
    std::vector<std::string> messages;
    engine_.execute_rename(scan(d), [&](int, int, const QString &m) { messages.push_back(s(m)); });
    EXPECT_EQ(messages, (std::vector<std::string>{"⏳ Đang đổi tên (1/2): [d] 01.Ly_lich_nguoi_xin_vao_Dang.pdf",
                                                  "⏳ Đang đổi tên (2/2): [d] 05.QD_ket_nap_dang_vien.pdf"}));
}

TEST_F(RenameTest, StopBeforeSecondFolderFinishesTheFirst)
{
    folder_with({"01 a.pdf"}, "r/a");
    folder_with({"01 b.pdf"}, "r/b");
    const auto items = scan(root_.filePath("r"), true);
    int asked = 0;
    const RenameOutcome out = engine_.execute_rename(items, {}, [&] { return ++asked > 2; });
    EXPECT_EQ(out.success, 1);
    EXPECT_EQ(s(out.log.back()), "⚠️ Tiến trình đổi tên đã được yêu cầu dừng lại an toàn.");
    EXPECT_EQ(list_dir(root_.filePath("r/b")), QStringList{"01 b.pdf"});
    EXPECT_FALSE(QFile::exists(journal()));
    EXPECT_EQ(engine_.undo_last_rename().success, 1);
    EXPECT_EQ(list_dir(root_.filePath("r/a")), QStringList{"01 a.pdf"});
}

TEST_F(RenameTest, NothingReadyKeepsThePreviousHistory)
{
    const QString d = folder_with({"01 a.pdf"});
    engine_.execute_rename(scan(d));
    const RenameOutcome none = engine_.execute_rename(scan(d));
    EXPECT_EQ(joined(none.log), "Không có file nào cần đổi tên.");
    EXPECT_EQ(engine_.undo_last_rename().success, 1);
}

TEST_F(RenameTest, UndoReportsDeletedFileAndRestoresOthers)
{
    const QString d = folder_with({"01 a.pdf", "05 b.pdf"});
    engine_.execute_rename(scan(d));
    QFile::remove(QDir(d).filePath("05.QD_ket_nap_dang_vien.pdf"));
    const RenameOutcome undo = engine_.undo_last_rename();
    EXPECT_EQ(s(undo.log[0]), "LỖI HOÀN TÁC: File '05.QD_ket_nap_dang_vien.pdf' không tồn tại.");
    EXPECT_EQ(s(undo.log[1]), "HOÀN TÁC THÀNH CÔNG: '01.Ly_lich_nguoi_xin_vao_Dang.pdf' -> '01 a.pdf'");
    EXPECT_EQ(list_dir(d), QStringList{"01 a.pdf"});
}

TEST_F(RenameTest, CaseOnlyChangeIsDone)
{
    const QString d = folder_with({"01.ly_lich_nguoi_xin_vao_dang.pdf"});
    std::vector<PreviewItem> items = scan(d);
    items[0].status = PreviewStatus::READY;
    items[0].new_name = "01.Ly_lich_nguoi_xin_vao_Dang.pdf";
    items[0].new_path = QDir(d).filePath(items[0].new_name);
    EXPECT_EQ(engine_.execute_rename(items).success, 1);
    EXPECT_EQ(list_dir(d), QStringList{"01.Ly_lich_nguoi_xin_vao_Dang.pdf"});
}

}  // namespace
