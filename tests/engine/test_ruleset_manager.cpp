// The rule catalogue file: first start, merges, broken files, import, export.

#include "engine/renamer_logic.h"
#include "engine/ruleset_manager.h"
#include "support/helpers.h"
#include "support/permissions.h"
#include "support/stdout_capture.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

#include <sys/stat.h>

using testutil::list_dir;
using testutil::read_file;
using testutil::write_file;

namespace {

// Turns a QString into std::string so that gtest prints readable values when a check fails.
std::string s(const QString &q) { return q.toStdString(); }

// Traces the order rules on 01..04. Removing 02 reports true and then false. Setting the existing
// 03 changes it in its slot, and setting the new 05 appends it, which leaves 03, 04, 05. The value
// lookups must still agree with the entries after the removals.
TEST(RuleMapTest, RemoveKeepsOrderAndLookups)
{
    RuleMap map{{"01", "a"}, {"02", "b"}, {"03", "c"}, {"04", "d"}};
    EXPECT_TRUE(map.remove("02"));
    EXPECT_FALSE(map.remove("02"));
    map.set("03", "c2");
    EXPECT_TRUE(map.remove("01"));
    map.set("05", "e");
    EXPECT_EQ(map.entries(), (std::vector<RuleMap::Entry>{{"03", "c2"}, {"04", "d"}, {"05", "e"}}));
    for (const auto &[code, templ] : map.entries())
        EXPECT_EQ(s(map.value(code)), s(templ));
    EXPECT_FALSE(map.contains("01"));
}

// Points HOME at a fresh temporary folder and unsets APPDATA, so the catalogue path is the one
// rules_path() gives. TearDown puts HOME back and restores APPDATA only when it had a non-empty
// value.
class CatalogueTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        old_home_ = qEnvironmentVariable("HOME");
        old_appdata_ = qEnvironmentVariable("APPDATA");
        qputenv("HOME", home_.path().toUtf8());
        qunsetenv("APPDATA");
    }
    void TearDown() override
    {
        qputenv("HOME", old_home_.toUtf8());
        if (!old_appdata_.isEmpty())
            qputenv("APPDATA", old_appdata_.toUtf8());
    }
    QString rules_path() const { return home_.filePath(".velmoran_rules/rules.json"); }
    // scratch_ is a second temporary folder that holds the files to import, export or fail to
    // save.
    QString file(const QString &name) const { return scratch_.filePath(name); }

    QTemporaryDir home_, scratch_;
    QString old_home_, old_appdata_;
};

// On a first start the manager must write all 124 built-ins, two-space indented, one per line,
// with no comma after the last. That makes 125 newlines: one after "{", 123 after comma lines and
// one before "}". "6126" comes straight before "62" and "104" comes last, after "88", so the file
// order is neither text nor numeric order of the codes.
TEST_F(CatalogueTest, FirstStartWritesBuiltinsInSortOrderByteExact)
{
    RulesetManager mgr;
    EXPECT_EQ(mgr.get_rules()->size(), 124);
    const std::string text = read_file(rules_path()).toStdString();
    EXPECT_EQ(text.rfind("{\n  \"01\": \"01.Ly_lich_nguoi_xin_vao_Dang\",\n  \"02\": \"02.Ly_lich_dang_vien\",\n", 0), 0u);
    EXPECT_NE(text.find("  \"07\": \"07.QD_cong_nhan_dang_vien_chinh_thuc\",\n"
                        "  \"07a\": \"07.QD_cong_nhan_dang_vien_chinh_thuc\",\n  \"08\": "),
              std::string::npos);
    EXPECT_NE(text.find("  \"6126\": \"61.Ban_tu_kiem_diem_nam_2026\",\n  \"62\": "), std::string::npos);
    EXPECT_NE(text.find("  \"87dd\": \"87.QD_dieu_dong\",\n  \"87luong\": \"87.QD_nang_luong\",\n  \"88\": "),
              std::string::npos);
    const std::string tail = "  \"104\": \"104.To_khai_de_nghi_truy_tang_HHD\"\n}";
    EXPECT_EQ(text.substr(text.size() - tail.size()), tail);
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 125);
    // Reading the file back gives the same bytes.
    RulesetManager again;
    EXPECT_EQ(read_file(rules_path()).toStdString(), text);
}

// When APPDATA is set, the catalogue goes to APPDATA/Velmoran/rules.json and nothing is created
// under HOME.
TEST_F(CatalogueTest, AppdataChoosesTheVelmoranFolder)
{
    qputenv("APPDATA", scratch_.path().toUtf8());
    RulesetManager mgr;
    EXPECT_EQ(s(mgr.default_json_path), s(file("Velmoran/rules.json")));
    EXPECT_TRUE(QFile::exists(file("Velmoran/rules.json")));
    EXPECT_FALSE(QFile::exists(rules_path()));
}

// The file opens with a UTF-8 byte order mark. The user's 01 overrides the built-in and the new
// 105 is kept. The 07a with a number value and the null 02 are replaced by their built-ins, giving
// 124 + 1 = 125 rules.
TEST_F(CatalogueTest, MissingBuiltinsAreMergedAndUserRulesKept)
{
    write_file(rules_path(), QByteArray("\xEF\xBB\xBF{\"01\": \"01.Rieng\", \"105\": \"105.Giay_khen\", \"07a\": 5, "
                                        "\"02\": null}"));
    RulesetManager mgr;
    const RuleMap &rules = *mgr.get_rules();
    EXPECT_EQ(s(rules.value("01")), "01.Rieng");
    EXPECT_EQ(s(rules.value("105")), "105.Giay_khen");
    EXPECT_EQ(s(rules.value("07a")), "07.QD_cong_nhan_dang_vien_chinh_thuc");
    EXPECT_EQ(s(rules.value("02")), "02.Ly_lich_dang_vien");
    EXPECT_EQ(rules.size(), 125);
    // In the map the last entry is the built-in 104, not the user's 105. In the rewritten file,
    // 105 follows 104 as the final line.
    EXPECT_EQ(s(rules.entries().back().first), "104");
    const std::string text = read_file(rules_path()).toStdString();
    EXPECT_NE(text.find("\"104\": \"104.To_khai_de_nghi_truy_tang_HHD\",\n  \"105\": \"105.Giay_khen\"\n}"),
              std::string::npos);
}

// An unparseable file leaves the built-ins in use. The old bytes are kept under another name in
// the same folder, and a new rules.json is written beside it.
TEST_F(CatalogueTest, UnreadableFileIsMovedAsideNotLost)
{
    write_file(rules_path(), QByteArray("{ broken"));
    RulesetManager mgr;
    EXPECT_EQ(mgr.get_rules()->size(), 124);
    const QStringList names = list_dir(home_.filePath(".velmoran_rules"));
    ASSERT_EQ(names.size(), 2);
    // The aside name is not fixed, so the test takes whichever of the two names is not rules.json.
    const QString aside = names[0] == "rules.json" ? names[1] : names[0];
    EXPECT_EQ(read_file(home_.filePath(".velmoran_rules/" + aside)), "{ broken");
}

// A save that cannot be made says why and where; nothing is written in place
// of a folder or through a link.
TEST_F(CatalogueTest, FailedSaveNamesThePathAndWritesNothing)
{
    RulesetManager mgr;
    // folder.json is made a folder with a child inside it. link.json is a link to target.json,
    // which does not exist.
    ASSERT_TRUE(QDir().mkpath(file("folder.json/inside")));
    ASSERT_TRUE(QFile::link(file("target.json"), file("link.json")));
    const QString cases[] = {file("missing/rules.json"), file("folder.json"), file("link.json")};
    // Each case is a save into a missing folder, over a folder, or through a link. Each must fail
    // and print the fixed error prefix, then the path in quotes.
    for (const QString &path : cases) {
        StdoutCapture capture;
        EXPECT_FALSE(mgr.save_to_json(path));
        const std::string printed = capture.finish();
        EXPECT_EQ(printed.rfind("Lỗi khi lưu JSON: ", 0), 0u) << printed;
        EXPECT_NE(printed.find(": '" + s(path) + "'"), std::string::npos) << printed;
    }
    // No missing/ folder and no target.json may appear afterwards, and the folder keeps only its
    // child.
    EXPECT_EQ(list_dir(scratch_.path()), (QStringList{"folder.json", "link.json"}));
    EXPECT_EQ(list_dir(file("folder.json")), QStringList{"inside"});
}

// HOME is made read-only, so the rules folder cannot be created. The built-ins must still be
// served, with both the folder error and the save error printed, and nothing left in HOME.
TEST_F(CatalogueTest, FolderThatCannotBeMadeIsNamedAndTheBuiltinsServe)
{
    const QByteArray home = QFile::encodeName(home_.path());
    ::chmod(home.constData(), 0555);
    std::string printed;
    {
        testutil::PermissionsEnforced enforced;
        StdoutCapture capture;
        RulesetManager mgr;
        EXPECT_EQ(mgr.get_rules()->size(), 124);
        printed = capture.finish();
    }
    ::chmod(home.constData(), 0700);
    EXPECT_NE(printed.find("Không tạo được thư mục quy tắc: '" + s(home_.filePath(".velmoran_rules")) + "'"),
              std::string::npos)
        << printed;
    EXPECT_NE(printed.find("Lỗi khi lưu JSON: "), std::string::npos) << printed;
    EXPECT_TRUE(list_dir(home_.path()).isEmpty());
}

// A broken file sits in a read-only folder, so it cannot be renamed aside. The manager must keep
// the built-ins in memory and refuse every save, so the broken bytes are never overwritten, and it
// must print why.
TEST_F(CatalogueTest, UnreadableFileThatCannotBeMovedIsNeverWrittenOver)
{
    write_file(rules_path(), QByteArray("{ broken"));
    const QByteArray folder = QFile::encodeName(home_.filePath(".velmoran_rules"));
    ::chmod(folder.constData(), 0555);
    testutil::PermissionsEnforced enforced;
    StdoutCapture capture;
    RulesetManager mgr;
    EXPECT_EQ(mgr.get_rules()->size(), 124);
    // The save that follows this change is refused. The second half then shows that the change is
    // not lost from memory.
    mgr.add_or_update_rule("105", "Giay khen");
    const std::string printed = capture.finish();
    EXPECT_EQ(read_file(rules_path()), "{ broken");
    EXPECT_EQ(list_dir(home_.filePath(".velmoran_rules")), QStringList{"rules.json"});
    EXPECT_NE(printed.find("Không thể chuyển tệp quy tắc không đọc được '" + s(rules_path()) + "' sang tên khác: "),
              std::string::npos)
        << printed;
    EXPECT_NE(printed.find("Đang dùng bộ quy tắc có sẵn trong bộ nhớ; tệp này không bị ghi đè."), std::string::npos);
    EXPECT_NE(printed.find("Lỗi khi lưu JSON: tệp quy tắc không đọc được"), std::string::npos) << printed;

    // Once the folder lets the file move, the next save moves it aside first.
    ::chmod(folder.constData(), 0755);
    mgr.add_or_update_rule("106", "Giay khen");
    const QStringList names = list_dir(home_.filePath(".velmoran_rules"));
    ASSERT_EQ(names.size(), 2);
    EXPECT_EQ(read_file(home_.filePath(".velmoran_rules/" + names[1])), "{ broken");
    const QByteArray saved = read_file(rules_path());
    EXPECT_NE(saved.indexOf("\"105\": \"105.Giay_khen\""), -1);
    EXPECT_NE(saved.indexOf("\"106\": \"106.Giay_khen\""), -1);
}

// Codes 120000 down to 100001 are written in reverse. The map must keep them in that order, with
// 120000 at index 0 and 100001 at index 19999, and the 124 built-ins after them. The save sorts
// them: 104 comes before 100001, 100001 before 100002, and 120000 ends the file.
TEST_F(CatalogueTest, LargeCatalogueKeepsFileOrderAndSavesSorted)
{
    // Codes written in reverse (none a built-in): the map keeps file order, the file is rewritten sorted.
    constexpr int kRules = 20000;
    QByteArray text = "{";
    // Every entry but the last, when i is 1, is followed by a comma.
    for (int i = kRules; i >= 1; --i)
        text += QByteArray("\n  \"") + QByteArray::number(100000 + i) + "\": \"" + QByteArray::number(100000 + i) +
                ".T\"" + (i > 1 ? "," : "");
    write_file(rules_path(), text + "\n}");
    RulesetManager mgr;
    const RuleMap &rules = *mgr.get_rules();
    ASSERT_EQ(rules.size(), kRules + 124);
    EXPECT_EQ(s(rules.entries().front().first), std::to_string(100000 + kRules));
    EXPECT_EQ(s(rules.entries()[kRules - 1].first), "100001");
    const QByteArray saved = read_file(rules_path());
    EXPECT_LT(saved.indexOf("\"104\": "), saved.indexOf("\"100001\": "));
    EXPECT_LT(saved.indexOf("\"100001\": "), saved.indexOf("\"100002\": "));
    EXPECT_TRUE(saved.endsWith(QByteArray("\"") + QByteArray::number(100000 + kRules) + "\": \"" +
                               QByteArray::number(100000 + kRules) + ".T\"\n}"));
}

// Deleting a built-in drops it from both the map and the file. Deleting an unknown code changes
// nothing. The next manager merges 07a back in as a missing built-in.
TEST_F(CatalogueTest, DeletedBuiltinComesBackAtNextStart)
{
    {
        RulesetManager mgr;
        mgr.delete_rule("07a");
        mgr.delete_rule("no-such-code");
        EXPECT_FALSE(mgr.get_rules()->contains("07a"));
        EXPECT_EQ(read_file(rules_path()).count("\"07a\""), 0);
    }
    RulesetManager mgr;
    EXPECT_TRUE(mgr.get_rules()->contains("07a"));
}

// The engine holds the manager's live map, so changes show through it. Code and template are
// trimmed, blanks become underscores, and the code is put in front. An all-blank template adds
// nothing.
TEST_F(CatalogueTest, AddUpdateAndResetShareTheLiveMap)
{
    RulesetManager mgr;
    RenamerEngine engine(mgr.get_rules());
    mgr.add_or_update_rule(" 105 ", " Giay khen ");
    mgr.add_or_update_rule("106", "  ");
    EXPECT_EQ(s(engine.rules()->value("105")), "105.Giay_khen");
    EXPECT_FALSE(engine.rules()->contains("106"));
    // reset_to_default hands back a new map object, so the engine's pointer no longer matches it.
    // The new map lacks 105, and the file is rewritten without it.
    const RuleMapPtr fresh = mgr.reset_to_default();
    EXPECT_NE(fresh.get(), engine.rules().get());
    EXPECT_FALSE(fresh->contains("105"));
    EXPECT_EQ(read_file(rules_path()).count("\"105\""), 0);
}

// The static built-in list is read without a manager, so no catalogue file appears.
TEST_F(CatalogueTest, BuiltinRulesNeedNoCatalogue)
{
    EXPECT_EQ(RulesetManager::get_builtin_rules()->size(), 124);
    EXPECT_FALSE(QFile::exists(rules_path()));
}

// The lines test the import rules. The byte order mark and "#" lines are skipped, CRLF endings are
// read, and "=", "|" and "," split a line, but ":" does not. Lines with no separator, an empty
// code or an empty template are skipped. The line with an invalid UTF-8 byte still loads as
// 109.bad_byte. That leaves 4 rules: 105, 86dh, "07a: QD" and 109.
TEST_F(CatalogueTest, TextImportSkipsCommentsAndBadLines)
{
    RulesetManager mgr;
    write_file(file("rules.txt"), QByteArray("\xEF\xBB\xBF# 106 = x\n105 = Giay khen\r\n107 Giay\n\n"
                                             "86dh|Bằng đại học\n07a: QD, cong nhan\n = no code\n108 =\n"
                                             "109 = bad \xFF byte\n"));
    const ImportResult r = mgr.import_rules_file(file("rules.txt"));
    EXPECT_TRUE(r.ok);
    EXPECT_EQ(r.count, 4);
    EXPECT_EQ(s(r.message), "Đã nạp thành công 4 quy tắc.");
    const RuleMap &rules = *mgr.get_rules();
    EXPECT_EQ(s(rules.value("105")), "105.Giay_khen");
    EXPECT_EQ(s(rules.value("86dh")), "86.Bằng_đại_học");
    // The template's prefix is "07", the leading digits of the code "07a: QD", not the whole code.
    EXPECT_EQ(s(rules.value("07a: QD")), "07.cong_nhan");
    EXPECT_EQ(s(rules.value("109")), "109.bad_byte");
    EXPECT_FALSE(rules.contains("106"));
    EXPECT_FALSE(rules.contains("107"));
    EXPECT_FALSE(rules.contains("108"));
    EXPECT_NE(read_file(rules_path()).indexOf("\"105\": \"105.Giay_khen\""), -1);
}

// Only non-empty keys with string or number values count, so 105 and 106 (7 becomes "106.7") give
// a count of 2. A top-level array and an empty object both fail as BadInput, with different
// messages.
TEST_F(CatalogueTest, JsonImportResults)
{
    RulesetManager mgr;
    struct Row {
        const char *content;
        bool ok;
        int count;
        const char *message;   // the done line, or the failure's
        ErrorCode code;
    };
    const std::vector<Row> rows = {
        {"{\"105\": \"Giay khen\", \"106\": 7, \"\": \"x\", \"107\": null, \"108\": [1]}", true, 2,
         "Đã nạp thành công 2 quy tắc.", ErrorCode::None},
        {"[1, 2]", false, 0, "Định dạng file JSON không hợp lệ (cần là danh sách key-value dạng dictionary).",
         ErrorCode::BadInput},
        {"{}", false, 0, "Không tìm thấy quy tắc hợp lệ nào trong tệp để nạp.", ErrorCode::BadInput},
    };
    for (const Row &row : rows) {
        // The upper-case ".JSON" extension is still parsed as JSON, as the array case's format
        // error shows.
        write_file(file("r.JSON"), QByteArray(row.content));
        const ImportResult r = mgr.import_rules_file(file("r.JSON"));
        EXPECT_EQ(r.ok, row.ok) << row.content;
        EXPECT_EQ(r.count, row.count) << row.content;
        EXPECT_EQ(s(r.ok ? r.message : r.error), row.message) << row.content;
        EXPECT_EQ(r.code, row.code) << row.content;
    }
    EXPECT_EQ(s(mgr.get_rules()->value("106")), "106.7");

    write_file(file("bad.json"), QByteArray("{\n  \"105\": oops\n}"));
    const ImportResult bad = mgr.import_rules_file(file("bad.json"));
    EXPECT_FALSE(bad.ok);
    EXPECT_EQ(bad.code, ErrorCode::Damaged);
    EXPECT_TRUE(bad.error.startsWith("Lỗi cú pháp file JSON tại dòng 2, cột ")) << s(bad.error);

    const ImportResult none = mgr.import_rules_file(file("none.json"));
    EXPECT_EQ(s(none.error), "Tệp không tồn tại.");
    EXPECT_EQ(none.code, ErrorCode::FileSystem);

    // A FIFO or a device is refused at once, never waited on or read without end.
    ASSERT_EQ(::mkfifo(QFile::encodeName(file("fifo.txt")).constData(), 0600), 0);
    // The FIFO and /dev/zero must both be refused as NotAFile. 106 must still read "106.7"
    // afterwards, so no failed import changed the map.
    for (const QString &special : {file("fifo.txt"), QStringLiteral("/dev/zero")}) {
        const ImportResult r = mgr.import_rules_file(special);
        EXPECT_FALSE(r.ok);
        EXPECT_EQ(s(r.error), "Lỗi nạp tệp quy tắc: không phải tệp thông thường") << s(special);
        EXPECT_EQ(r.code, ErrorCode::NotAFile) << s(special);
    }
    EXPECT_EQ(s(mgr.get_rules()->value("106")), "106.7");
}

// A file with no rules fails, and the catalogue bytes must be unchanged, so no save happens.
TEST_F(CatalogueTest, EmptyImportLeavesTheFileUntouched)
{
    RulesetManager mgr;
    const QByteArray before = read_file(rules_path());
    write_file(file("empty.txt"), QByteArray());
    const ImportResult r = mgr.import_rules_file(file("empty.txt"));
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(s(r.error), "Không tìm thấy quy tắc hợp lệ nào trong tệp để nạp.");
    EXPECT_EQ(read_file(rules_path()), before);
}

// The format follows the extension, read without case. The text export writes "code = template"
// lines in the file's sort order, with abc after 104. The JSON export is exactly rules_to_json of
// the map.
TEST_F(CatalogueTest, ExportThenImportRoundTrips)
{
    RulesetManager mgr;
    mgr.add_or_update_rule("abc", "Title");
    const ExportResult txt = mgr.export_rules_file(file("out.TXT"));
    EXPECT_TRUE(txt.ok);
    EXPECT_EQ(s(txt.message), "Đã xuất thành công 125 quy tắc ra tệp.");
    const QByteArray text = read_file(file("out.TXT"));
    EXPECT_TRUE(text.startsWith("01 = 01.Ly_lich_nguoi_xin_vao_Dang\n02 = "));
    EXPECT_TRUE(text.endsWith("104 = 104.To_khai_de_nghi_truy_tang_HHD\nabc = abc.Title\n"));
    EXPECT_TRUE(mgr.export_rules_file(file("out.json")).ok);
    EXPECT_EQ(read_file(file("out.json")), rules_to_json(*mgr.get_rules()));

    // A fresh manager imports all 125 rules, including those equal to built-ins. 86.Bang_dai_hoc
    // comes back unchanged, but abc.Title gains a second "abc." in front.
    for (const char *name : {"out.TXT", "out.json"}) {
        RulesetManager other;
        const ImportResult r = other.import_rules_file(file(name));
        EXPECT_EQ(r.count, 125) << name;
        EXPECT_EQ(s(other.get_rules()->value("86dh")), "86.Bang_dai_hoc") << name;
        EXPECT_EQ(s(other.get_rules()->value("abc")), "abc.abc.Title") << name;
    }
    // Exporting into a missing folder fails as FileSystem.
    const ExportResult failed = mgr.export_rules_file(file("missing/out.json"));
    EXPECT_FALSE(failed.ok);
    EXPECT_EQ(failed.code, ErrorCode::FileSystem);
    EXPECT_TRUE(failed.error.startsWith("Lỗi xuất tệp quy tắc: ")) << s(failed.error);
}

}  // namespace
