// Member folders: name syntax, code keys, discovery, the audit of one folder
// and of a unit, duplicate citizen numbers.

#include "audit/member_audit.h"
#include "base/native_names.h"
#include "engine/renamer_logic.h"
#include "engine/ruleset_manager.h"
#include "support/helpers.h"
#include "support/member_fixtures.h"

#include <QDir>
#include <QFileInfo>

#include <gtest/gtest.h>

using namespace memberfix;
using testutil::touch;
using testutil::write_file;

namespace {

// Converts to std::string so that gtest prints readable values when a check fails.
std::string s(const QString &q) { return q.toStdString(); }

// Keeps the folders' order, so comparisons against this list also check the order of discovery.
QStringList paths_of(const std::vector<MemberFolderInfo> &folders)
{
    QStringList out;
    for (const MemberFolderInfo &f : folders)
        out << f.folder_path;
    return out;
}

// Fixture for the audit tests. renamer_ is declared before engine_, and members are constructed in
// declaration order, so the renamer is fully built before it is passed to the engine; swapping the
// two declarations would hand the engine an unconstructed object.
class AuditTest : public ::testing::Test {
protected:
    // Creates the subfolder and empty files in it. Calls with the same sub share one folder, so
    // tests that need separate folders pass distinct names.
    QString folder_with(const QStringList &names, const QString &sub = "m")
    {
        const QString folder = dir_.filePath(sub);
        QDir().mkpath(folder);
        for (const QString &n : names)
            touch(QDir(folder).filePath(n));
        return folder;
    }
    // Only the code tests: no names, no sizes, no portrait.
    AuditOptions codes_only(const QStringList &codes) const
    {
        AuditOptions o;
        o.checked_codes = codes;
        o.require_jpg_check = false;
        o.check_naming_compliance = false;
        // A limit of 0 turns the size test off, as the last step of SizeFindings shows.
        o.max_pdf_size_mb = 0;
        return o;
    }

    QTemporaryDir dir_;
    RenamerEngine renamer_{RulesetManager::get_builtin_rules()};
    MemberAuditEngine engine_{renamer_};
};

// ---------------------------------------------------------------- names and keys

TEST(MemberFolderSyntax, FirstFailingTestGivesTheMessage)
{
    struct Case {
        const char *name;
        bool valid;
        const char *message;
    };
    // The cases show the order of the checks: underscore, then a non-blank name, then digits only,
    // then length. Spaces around the number and the underscore are trimmed, and further
    // underscores may appear in the name. "_A" fails the digit test with '' rather than a length
    // of 0. Full-width digits count as non-digits, so only ASCII digits pass.
    const Case cases[] = {
        {"012345678901_Nguyen Van A", true, "Cú pháp hợp lệ"},
        {"  012345678901 _ Lê Thị Hoa  ", true, "Cú pháp hợp lệ"},
        {"012345678901_A_B", true, "Cú pháp hợp lệ"},
        {"012345678901 Nguyen", false, "Thiếu dấu gạch dưới '_' (Cú pháp chuẩn: CCCD_Hovaten)"},
        {"012345678901_", false, "Thiếu tên Đảng viên sau dấu gạch dưới '_'"},
        {"012345678901_   ", false, "Thiếu tên Đảng viên sau dấu gạch dưới '_'"},
        {"01234567890_A", false, "Độ dài CCCD sai: có 11 chữ số (Bắt buộc đúng 12 chữ số)"},
        {"0123456789012_A", false, "Độ dài CCCD sai: có 13 chữ số (Bắt buộc đúng 12 chữ số)"},
        {"_A", false, "Mã CCCD chứa ký tự không phải số: ''"},
        {"0123456789O1_A", false, "Mã CCCD chứa ký tự không phải số: '0123456789O1'"},
        {"０１２３４５６７８９０１_A", false, "Mã CCCD chứa ký tự không phải số: '０１２３４５６７８９０１'"},
    };
    for (const Case &c : cases) {
        const auto [valid, message] = validate_member_folder_syntax(QString::fromUtf8(c.name));
        EXPECT_EQ(valid, c.valid) << c.name;
        EXPECT_EQ(s(message), c.message) << c.name;
    }
}

TEST_F(AuditTest, CodeKeysFollowTheirRules)
{
    // Worked keys. Blank input gives "". Codes beginning with 61, such as "6123", "6126" and
    // "610", collapse to "61". A trailing a/A is dropped and the digits are padded to two, so "7A"
    // gives "07" and "1" gives "01". Extra leading zeros go: "007" gives "07" and "0104" gives
    // "104". The suffixes dh and sc are kept while "xyz" is dropped, and non-numeric or very long
    // input comes back unchanged.
    const std::pair<const char *, const char *> cases[] = {
        {"", ""},          {"  ", ""},        {"61", "61"},   {"6123", "61"},  {"6126", "61"},
        {"610", "61"},     {"07a", "07"},     {"7A", "07"},   {" 07A ", "07"}, {"07", "07"},
        {"86dh", "86dh"},  {"70sc", "70sc"},  {"1", "01"},    {"007", "07"},   {"99", "99"},
        {"100", "100"},    {"0104", "104"},   {"86xyz", "86"}, {"0", "00"},    {"abc", "abc"},
        {"12345678901234567890", "12345678901234567890"},
    };
    for (const auto &[raw, key] : cases)
        EXPECT_EQ(s(engine_.normalize_code_key(QString::fromUtf8(raw))), key) << raw;
}

TEST(MemberFolderInfoParse, NumberAndName)
{
    struct Case {
        const char *name;
        const char *cccd;
        const char *hovaten;
    };
    // The number is found anywhere in the name. Nine and twelve digits are taken, eight are not.
    // Separators after a leading number are stripped from the name. From a 13-digit run the first
    // 12 digits are taken and the 13th stays in the name, as "A_2_B" shows. Text around an inner
    // number keeps the gap it leaves, as in "Ho so  (ban sao)".
    const Case cases[] = {
        {"012345678901_Nguyen Van A", "012345678901", "Nguyen Van A"},
        {" 123456789 - Lê Hoa ", "123456789", "Lê Hoa"},
        {"123456789012.__ B", "123456789012", "B"},
        {"Ho so 012345678901 (ban sao)", "012345678901", "Ho so  (ban sao)"},
        {"A_0123456789012_B", "012345678901", "A_2_B"},
        {"012345678901", "012345678901", ""},
        {"12345678_A", "", "12345678_A"},
        {"Nguyen Van A", "", "Nguyen Van A"},
    };
    for (const Case &c : cases) {
        const MemberFolderParts p = parse_member_folder_info(QString::fromUtf8(c.name));
        EXPECT_EQ(s(p.cccd), c.cccd) << c.name;
        EXPECT_EQ(s(p.hovaten), c.hovaten) << c.name;
    }
}

TEST(DuplicateMembers, GroupsByNumberOnly)
{
    // The fields in order are name, path, cell, syntax validity and syntax message.
    const MemberFolderInfo a{"012345678901_A", "/u/c1/012345678901_A", "c1", true, "Cú pháp hợp lệ"};
    const MemberFolderInfo b{"012345678901_B", "/u/c2/012345678901_B", "c2", true, "Cú pháp hợp lệ"};
    const MemberFolderInfo c{"999999999999_C", "/u/c2/999999999999_C", "c2", true, "Cú pháp hợp lệ"};
    const MemberFolderInfo none{"Khong so", "/u/c2/Khong so", "c2", false, "x"};
    const MemberFolderInfo unnamed{"123456789", "/u/c1/123456789", "c1", false, "x"};
    const MemberFolderInfo unnamed2{"123456789", "/u/c2/123456789", "c2", false, "x"};

    // Grouping looks only at the number: a and b share it across cells and names. "Khong so" has
    // no number and is ignored. The two 9-digit folders form a group even though their syntax is
    // invalid. Folders keep their input order within a group, and the group's name part comes from
    // its first folder.
    const std::vector<DuplicateGroup> groups = detect_duplicate_member_folders({none, a, c, b, unnamed, unnamed2});
    ASSERT_EQ(groups.size(), 2u);
    const DuplicateGroup &g = groups[0];
    EXPECT_EQ(s(g.group_id), "cccd_012345678901");
    EXPECT_EQ(s(g.cccd), "012345678901");
    EXPECT_EQ(s(g.hovaten), "A");
    EXPECT_EQ(s(g.reason), "Trùng 12 số CCCD (012345678901)");
    EXPECT_EQ(s(g.duplicate_key), "012345678901");
    EXPECT_EQ(s(g.match_by), "cccd");
    EXPECT_EQ(paths_of(g.folders), (QStringList{a.folder_path, b.folder_path}));
    // A name part left empty: the folder's whole name.
    EXPECT_EQ(s(groups[1].hovaten), "123456789");

    // The same folder given twice is not a duplicate; a single folder or an empty list gives no
    // groups either.
    EXPECT_TRUE(detect_duplicate_member_folders({a, a}).empty());
    EXPECT_TRUE(detect_duplicate_member_folders({a}).empty());
    EXPECT_TRUE(detect_duplicate_member_folders({}).empty());
}

// ---------------------------------------------------------------- discovery

// The models' words, as the bench's --model takes them: exact, and nothing else.
TEST(UnitModelWords, EachWordNamesItsModel)
{
    // Each model's word maps back to that model. Matching is exact, so lower case, a leading space
    // or "" give an empty optional.
    for (const UnitModel model : {UnitModel::DANGBO, UnitModel::CHIBO, UnitModel::DANGVIEN})
        EXPECT_EQ(find_unit_model(unit_model_word(model)), model);
    EXPECT_EQ(s(unit_model_word(UnitModel::CHIBO)), "CHIBO");
    for (const char *other : {"OTHER", "dangbo", " CHIBO", ""})
        EXPECT_FALSE(find_unit_model(QString::fromUtf8(other)).has_value()) << other;
}

TEST_F(AuditTest, DiscoveryOfTheThreeModels)
{
    const QString root = dir_.filePath("Dang bo");
    // "Chi bo 3" is an empty cell and still counts among the 3 cells. The stray files at the root
    // and inside a cell are neither cells nor members.
    for (const char *p : {"Chi bo 10/012345678901_C", "Chi bo 2/012345678901_B", "Chi bo 2/2_bad",
                          "Chi bo 2/10_bad", "Chi bo 3"})
        QDir().mkpath(root + "/" + p);
    touch(root + "/note.txt");
    touch(root + "/Chi bo 2/file.pdf");

    const MemberFolderDiscovery d = engine_.discover_member_folders_hierarchy(root);
    EXPECT_EQ(d.unit_type, UnitModel::DANGBO);
    EXPECT_EQ(d.root_folder, root);
    EXPECT_EQ(d.chibo_folders_count, 3);
    EXPECT_EQ(d.total_member_folders, 4);
    // Cells and members follow natural order: cell 2 comes before cell 10, and "2_bad" before
    // "10_bad" before "012345678901_B". Invalid folders stay in the member list and are also
    // collected in invalid_syntax_folders.
    EXPECT_EQ(paths_of(d.member_folders),
              (QStringList{root + "/Chi bo 2/2_bad", root + "/Chi bo 2/10_bad", root + "/Chi bo 2/012345678901_B",
                           root + "/Chi bo 10/012345678901_C"}));
    EXPECT_EQ(s(d.member_folders[0].folder_name), "2_bad");
    EXPECT_EQ(s(d.member_folders[0].chibo_name), "Chi bo 2");
    EXPECT_FALSE(d.member_folders[0].is_valid_syntax);
    EXPECT_EQ(s(d.member_folders[0].syntax_error), "Độ dài CCCD sai: có 1 chữ số (Bắt buộc đúng 12 chữ số)");
    EXPECT_TRUE(d.member_folders[2].is_valid_syntax);
    EXPECT_EQ(s(d.member_folders[2].syntax_error), "Cú pháp hợp lệ");
    EXPECT_EQ(paths_of(d.invalid_syntax_folders), (QStringList{root + "/Chi bo 2/2_bad", root + "/Chi bo 2/10_bad"}));

    // A cell taken as the root: its members are the cells, and none has members.
    const MemberFolderDiscovery cell = engine_.discover_member_folders_hierarchy(root + "/Chi bo 2", UnitModel::DANGBO);
    EXPECT_EQ(cell.chibo_folders_count, 3);
    EXPECT_EQ(cell.total_member_folders, 0);

    const MemberFolderDiscovery chibo = engine_.discover_member_folders_hierarchy(root + "/Chi bo 2", UnitModel::CHIBO);
    // With the two-level model the root is the single cell, and its name becomes each member's
    // cell name.
    EXPECT_EQ(chibo.chibo_folders_count, 1);
    EXPECT_EQ(chibo.total_member_folders, 3);
    EXPECT_EQ(s(chibo.member_folders[0].chibo_name), "Chi bo 2");

    {
        // With the one-level model the root itself is the only member, and its parent folder's
        // name is the cell name.
        const MemberFolderDiscovery one =
            engine_.discover_member_folders_hierarchy(root + "/Chi bo 2/012345678901_B", UnitModel::DANGVIEN);
        EXPECT_EQ(one.chibo_folders_count, 1);
        ASSERT_EQ(one.total_member_folders, 1);
        EXPECT_EQ(s(one.member_folders[0].folder_name), "012345678901_B");
        EXPECT_EQ(s(one.member_folders[0].chibo_name), "Chi bo 2");
        EXPECT_TRUE(one.invalid_syntax_folders.empty());
    }
    // The parent of /tmp is "/", which has no name, so the cell name falls back to the fixed
    // label. The test is skipped where /tmp is not a directory.
    if (QFileInfo("/tmp").isDir()) {
        const MemberFolderDiscovery top = engine_.discover_member_folders_hierarchy("/tmp", UnitModel::DANGVIEN);
        ASSERT_EQ(top.total_member_folders, 1);
        EXPECT_EQ(s(top.member_folders[0].chibo_name), "Hồ sơ Đảng viên");
    }
}

// A root spelled "." is named after the folder it stands for.
TEST_F(AuditTest, DiscoveryOfTheCurrentFolderUsesItsName)
{
    const QString cell = dir_.filePath("Chi bo 1");
    const QString member = cell + "/012345678901_B";
    QDir().mkpath(member + "/sub");
    // Discovery of "." depends on the working directory, so the old one is saved and restored
    // before the checks below run.
    const QString old_cwd = QDir::currentPath();

    ASSERT_TRUE(QDir::setCurrent(member));
    const MemberFolderDiscovery one = engine_.discover_member_folders_hierarchy(".", UnitModel::DANGVIEN);
    ASSERT_TRUE(QDir::setCurrent(cell));
    const MemberFolderDiscovery chibo = engine_.discover_member_folders_hierarchy(".", UnitModel::CHIBO);
    QDir::setCurrent(old_cwd);

    // The name comes from the resolved folder, not from ".", so the syntax is valid. The subfolder
    // "sub" is not counted as a member.
    ASSERT_EQ(one.total_member_folders, 1);
    EXPECT_EQ(s(one.member_folders[0].folder_name), "012345678901_B");
    EXPECT_TRUE(one.member_folders[0].is_valid_syntax) << s(one.member_folders[0].syntax_error);
    EXPECT_TRUE(one.invalid_syntax_folders.empty());
    EXPECT_EQ(s(one.member_folders[0].chibo_name), "Chi bo 1");
    ASSERT_EQ(chibo.total_member_folders, 1);
    EXPECT_EQ(s(chibo.member_folders[0].chibo_name), "Chi bo 1");
}

TEST_F(AuditTest, DiscoveryOfMissingOrFileRootIsEmpty)
{
    touch(dir_.filePath("file.txt"));
    for (const UnitModel model : {UnitModel::DANGBO, UnitModel::CHIBO, UnitModel::DANGVIEN})
        for (const QString &root : {dir_.filePath("missing"), dir_.filePath("file.txt"), QString()}) {
            const MemberFolderDiscovery d = engine_.discover_member_folders_hierarchy(root, model);
            EXPECT_EQ(d.chibo_folders_count, 0) << s(root) << s(unit_model_word(model));
            EXPECT_EQ(d.total_member_folders, 0);
            EXPECT_TRUE(d.member_folders.empty());
            EXPECT_TRUE(d.invalid_syntax_folders.empty());
        }
}

// ---------------------------------------------------------------- required codes

TEST_F(AuditTest, RequiredCodeFindings)
{
    // Expected messages quote the built-in templates, so the test follows any change to their
    // wording.
    const RuleMapPtr rules = RulesetManager::get_builtin_rules();
    const QString t01 = rules->value("01");
    const QString t45 = rules->value("45");
    const QString t52 = rules->value("52");
    struct Case {
        QStringList files;
        QStringList codes;
        QStringList missing_codes;
        QStringList details;
    };
    const QString no_61 = "Thiếu [61] Bản tự kiểm điểm 3 năm (2023, 2024, 2025 - Chưa có bản nào)";
    // Case rows are files, checked codes, expected missing codes and expected messages. Code 61
    // needs three self-assessments for 2023–2025: files coded 6123–6125, or "61" followed by a
    // year, count per year, while three undated 61 files also pass. "6126" counts only as one
    // undated file (1/3). A checked "6123" is reported as [61]. "86dh" does not satisfy 86. Of 45
    // and 52, one without the other gives an anomaly message under the missing code. "01.jpg"
    // satisfies 01 whatever its extension. An unknown "999x" becomes "Mã 999".
    const std::vector<Case> cases = {
        {{"6123.pdf", "6124 x.pdf", "6125.pdf"}, {"61"}, {}, {}},
        {{"61 2023.pdf", "61_2024.pdf"}, {"61"}, {"61"},
         {"Thiếu [61] Bản tự kiểm điểm năm 2025 (Cần đủ 3 năm 2023, 2024, 2025)"}},
        {{"6124.pdf"}, {"61"}, {"61"}, {"Thiếu [61] Bản tự kiểm điểm năm 2023, 2025 (Cần đủ 3 năm 2023, 2024, 2025)"}},
        {{"61 a.pdf", "61 b.pdf", "61 c.pdf"}, {"61"}, {}, {}},
        {{"61 a.pdf", "61 b.pdf"}, {"61"}, {"61"},
         {"Thiếu [61] Bản tự kiểm điểm 3 năm (2023, 2024, 2025 - Mới có 2/3 bản)"}},
        {{"6126.pdf"}, {"61"}, {"61"}, {"Thiếu [61] Bản tự kiểm điểm 3 năm (2023, 2024, 2025 - Mới có 1/3 bản)"}},
        {{}, {"61"}, {"61"}, {no_61}},
        {{}, {"6123"}, {"61"}, {no_61}},
        {{"86dh bang.pdf"}, {"86", "6124"}, {"86", "61"},
         {"Thiếu [86] " + rules->value("86"), no_61}},
        {{"6124.pdf"}, {"6124"}, {"61"}, {"Thiếu [61] Bản tự kiểm điểm năm 2023, 2025 (Cần đủ 3 năm 2023, 2024, 2025)"}},
        {{}, {"45", "52"}, {}, {}},
        {{"45.pdf", "52.pdf"}, {"45", "52"}, {}, {}},
        {{"52.pdf"}, {"45", "52"}, {"45"},
         {"⚠️ Bất thường: Đã có [52] NQ đề nghị công nhận chính thức nhưng thiếu [45] " + t45}},
        {{"45.pdf"}, {"52", "45"}, {"52"}, {"⚠️ Bất thường: Đã có [45] NQ đề nghị kết nạp nhưng thiếu [52] " + t52}},
        {{"01.jpg"}, {"01"}, {}, {}},
        {{"1 ly lich.pdf"}, {"1"}, {}, {}},
        {{"07a.pdf"}, {"07"}, {}, {}},
        {{"02.pdf"}, {"01", "999x"}, {"01", "999"}, {"Thiếu [01] " + t01, "Thiếu [999] Mã 999"}},
    };
    int row = 0;
    for (const Case &c : cases) {
        // Each case gets its own folder r0, r1, and so on, so files never carry over between
        // cases.
        const QString folder = folder_with(c.files, QString("r%1").arg(row++));
        const AuditResult r = engine_.audit_single_member_folder(folder, codes_only(c.codes));
        EXPECT_EQ(r.missing_codes, c.missing_codes) << c.files.join(',').toStdString();
        EXPECT_EQ(r.missing_details, c.details) << c.files.join(',').toStdString();
        EXPECT_EQ(r.is_compliant, c.details.isEmpty());
    }

    // 61 left out; templates quoted from the rules given.
    AuditOptions o = codes_only({"61", "01"});
    o.ignore_missing_61 = true;
    o.rules_dict = std::make_shared<RuleMap>(RuleMap{{"01", "01.Tieu_de_rieng"}});
    const AuditResult r = engine_.audit_single_member_folder(folder_with({}, "empty"), o);
    EXPECT_EQ(r.missing_details, (QStringList{"Thiếu [01] 01.Tieu_de_rieng"}));
}

TEST_F(AuditTest, CodeCountsCoverEveryFile)
{
    // Both "01.jpg" and "01 ly lich.pdf" count under 01, giving 2. "07a" counts under 07 and
    // "6124" under 61. The png and txt files add to the 7 files but to no code. The subfolder "02
    // sub" is neither a file nor a code 02.
    const QString folder = folder_with({"01.jpg", "01 ly lich.pdf", "07a.pdf", "6124.pdf", "86dh.pdf", "anh.png",
                                        "readme.txt"});
    QDir().mkpath(folder + "/02 sub");
    const AuditResult r = engine_.audit_single_member_folder(folder, codes_only({}));
    EXPECT_EQ(r.total_files, 7);
    const QMap<QString, int> expected{{"01", 2}, {"07", 1}, {"61", 1}, {"86dh", 1}};
    EXPECT_EQ(r.code_counts, expected);
    EXPECT_TRUE(r.is_compliant);
}

TEST_F(AuditTest, UnreadableFolderCountsAsEmpty)
{
    AuditOptions o = codes_only({"01"});
    o.require_jpg_check = true;
    // A missing folder is audited as empty, and its name is taken from the path. The portrait
    // finding is listed before the code findings.
    const AuditResult r = engine_.audit_single_member_folder(dir_.filePath("nowhere"), o);
    EXPECT_EQ(s(r.folder_name), "nowhere");
    EXPECT_EQ(r.total_files, 0);
    EXPECT_EQ(r.missing_codes, (QStringList{JPG_IMAGE, "01"}));
    EXPECT_EQ(s(r.missing_details[0]), "Thiếu tệp ảnh chân dung định dạng (.jpg) bắt buộc (Không tìm thấy tệp ảnh nào)");
}

// ---------------------------------------------------------------- portrait

TEST_F(AuditTest, PortraitFindings)
{
    AuditOptions o = codes_only({});
    o.require_jpg_check = true;

    // ".JPG" satisfies the portrait test regardless of case. The png is still offered for
    // conversion, and that alone does not make the folder non-compliant.
    const AuditResult both = engine_.audit_single_member_folder(folder_with({"anh.png", "anh.JPG"}, "both"), o);
    EXPECT_TRUE(both.has_jpg_image);
    EXPECT_TRUE(both.is_compliant);
    EXPECT_EQ(both.fixable_count, 1);
    ASSERT_EQ(both.fixable_items.size(), 1u);
    const FixableItem &it = both.fixable_items[0];
    EXPECT_EQ(it.type, FixableType::IMAGE_CONVERT);
    EXPECT_EQ(s(it.file_name), "anh.png");
    EXPECT_EQ(it.file_path, dir_.filePath("both/anh.png"));
    EXPECT_EQ(s(it.new_name), "anh.jpg");
    EXPECT_EQ(s(it.folder_name), "both");
    EXPECT_EQ(s(it.description), "📷 Chuyển đổi định dạng ảnh 'anh.png' ➔ 'anh.jpg'");

    // Listed in natural order, whatever order the file system keeps.
    const QString images = folder_with({"10 b.TIFF", "x.tar.bmp", "2 a.webp", "9.png", "photo.jpeg.txt"}, "images");
    const AuditResult conv = engine_.audit_single_member_folder(images, o);
    EXPECT_FALSE(conv.has_jpg_image);
    EXPECT_EQ(conv.non_jpg_convertible,
              (QStringList{images + "/2 a.webp", images + "/9.png", images + "/10 b.TIFF", images + "/x.tar.bmp"}));
    QStringList new_names;
    for (const FixableItem &i : conv.fixable_items)
        new_names << i.new_name;
    EXPECT_EQ(new_names, (QStringList{"2 a.jpg", "9.jpg", "10 b.jpg", "x.tar.jpg"}));
    EXPECT_EQ(conv.missing_codes, (QStringList{JPG_IMAGE}));
    EXPECT_EQ(s(conv.missing_details[0]), "⚠️ Cảnh báo: Chưa có file ảnh .jpg (Phát hiện ảnh '2 a.webp' sai định dạng "
                                          ".jpg, có thể đổi sang .jpg)");

    // A folder with no image at all gets the "not found" wording instead of the conversion
    // warning.
    const AuditResult none = engine_.audit_single_member_folder(folder_with({"01.pdf"}, "none"), o);
    EXPECT_EQ(none.missing_details,
              (QStringList{"Thiếu tệp ảnh chân dung định dạng (.jpg) bắt buộc (Không tìm thấy tệp ảnh nào)"}));

    // With the portrait test off, the folder is reported as having a JPG and nothing is offered
    // for conversion.
    o.require_jpg_check = false;
    const AuditResult off = engine_.audit_single_member_folder(images, o);
    EXPECT_TRUE(off.has_jpg_image);
    EXPECT_TRUE(off.non_jpg_convertible.isEmpty());
    EXPECT_EQ(off.fixable_count, 0);
    EXPECT_TRUE(off.is_compliant);
}

// ---------------------------------------------------------------- standard names

TEST_F(AuditTest, StandardNameFindings)
{
    const QString folder =
        folder_with({"01 scan.pdf", "6124 scan.pdf", standard_pdf_name("02"), "xyz.pdf", "03 scan.PDF", "01 scan.png"});
    AuditOptions o = codes_only({});
    o.check_naming_compliance = true;
    const AuditResult r = engine_.audit_single_member_folder(folder, o);
    const QString new01 = standard_pdf_name("01");
    // The new name keeps the original extension's case, so ".PDF" stays upper case.
    const QString new03 = RulesetManager::get_builtin_rules()->value("03") + ".PDF";
    ASSERT_EQ(r.unformatted_pdfs.size(), 3u);
    EXPECT_EQ(s(r.unformatted_pdfs[0].original_name), "01 scan.pdf");
    EXPECT_EQ(s(r.unformatted_pdfs[1].original_name), "03 scan.PDF");
    EXPECT_EQ(s(r.unformatted_pdfs[2].original_name), "6124 scan.pdf");
    ASSERT_EQ(r.fixable_count, 3);
    const FixableItem &first = r.fixable_items[0];
    EXPECT_EQ(first.type, FixableType::PDF_RENAME);
    EXPECT_EQ(first.file_path, folder + "/01 scan.pdf");
    EXPECT_EQ(first.new_name, new01);
    // Each rename item carries a preview entry, marked READY, that points at the same file.
    EXPECT_EQ(first.item_data.original_path, first.file_path);
    EXPECT_EQ(first.item_data.status, PreviewStatus::READY);
    EXPECT_EQ(first.description, "🏷️ Đổi tên PDF chuẩn 7402: '01 scan.pdf' ➔ '" + new01 + "'");
    EXPECT_EQ(r.fixable_items[1].new_name, new03);
    // One summary line counts all three files and cites the first as its example.
    EXPECT_EQ(r.missing_details,
              (QStringList{"🏷️ Cảnh báo: Có 3 tệp PDF chưa đổi tên chuẩn 7402 (Ví dụ: '01 scan.pdf' ➔ '" + new01 + "')"}));
    EXPECT_FALSE(r.is_compliant);

    // Excluded codes compare by key: "6123" excludes the 6124 file, "3" the 03 file.
    o.excluded_naming_codes = {"6123", "3"};
    const AuditResult ex = engine_.audit_single_member_folder(folder, o);
    ASSERT_EQ(ex.unformatted_pdfs.size(), 1u);
    EXPECT_EQ(s(ex.unformatted_pdfs[0].original_name), "01 scan.pdf");
    EXPECT_EQ(s(ex.missing_details[0]), s("🏷️ Cảnh báo: Có 1 tệp PDF chưa đổi tên chuẩn 7402 (Ví dụ: '01 scan.pdf' ➔ '" +
                                          new01 + "')"));
}

// ---------------------------------------------------------------- sizes

TEST_F(AuditTest, SizeFindings)
{
    const QString folder = dir_.filePath("sizes");
    // 26214400 bytes is 25 × 1048576, which shows as 25.0 MB. pages.pdf has 1.2 M- and 1.3 M-byte
    // pages at positions 3 and 5, numbered from 1. fine.pdf stays small, and the 3000 bytes of 'x'
    // are not a PDF and are never reported.
    write_file(folder + "/heavy.pdf", pdf_of_size(26214400, 26));
    write_file(folder + "/pages.pdf", pdf_with_pages({900000, 900000, 1200000, 900000, 1300000}));
    write_file(folder + "/fine.pdf", pdf_with_pages({20000, 20000}));
    write_file(folder + "/broken.pdf", std::string(3000, 'x'));
    ASSERT_EQ(QFileInfo(folder + "/heavy.pdf").size(), 26214400);

    AuditOptions o = codes_only({});
    o.max_pdf_size_mb = 20.0;
    const AuditResult r = engine_.audit_single_member_folder(folder, o);
    // heavy.pdf is over the 20 MB total, while pages.pdf is under it but has pages over 1 MB, so
    // both are oversized.
    ASSERT_EQ(r.oversized_pdfs.size(), 2u);
    const OversizedPdf &heavy = r.oversized_pdfs[0];
    EXPECT_EQ(s(heavy.filename), "heavy.pdf");
    EXPECT_EQ(heavy.filepath, folder + "/heavy.pdf");
    EXPECT_DOUBLE_EQ(heavy.size_mb, 25.0);
    EXPECT_TRUE(heavy.page_details.valid);
    EXPECT_EQ(heavy.page_details.total_pages, 26);
    const OversizedPdf &pages = r.oversized_pdfs[1];
    EXPECT_EQ(pages.page_details.over_pages, (std::vector<int>{3, 5}));

    ASSERT_EQ(r.fixable_count, 2);
    EXPECT_EQ(r.fixable_items[0].type, FixableType::PDF_COMPRESS);
    EXPECT_DOUBLE_EQ(r.fixable_items[0].size_mb, 25.0);
    EXPECT_EQ(s(r.fixable_items[0].description), "⚡ Nén PDF quá nặng: 'heavy.pdf' (25.0 MB ➔ Mục tiêu <= 20MB)");
    EXPECT_EQ(s(r.fixable_items[1].description),
              "⚡ Nén trang PDF > 1MB (chuẩn CSDL 4.0): 'pages.pdf' (Trang 3, 5 vượt 1MB)");
    // The count of 2 includes pages.pdf, whose problem is only its pages.
    EXPECT_EQ(r.missing_details,
              (QStringList{"⚡ Cảnh báo: Có 2 file PDF dung lượng lớn (> 20MB) (Ví dụ: 'heavy.pdf' (25.0MB))"}));

    // The first oversized PDF chooses the wording; the limit shows without trailing zeros.
    o.max_pdf_size_mb = 30.5;
    const AuditResult within = engine_.audit_single_member_folder(folder, o);
    ASSERT_EQ(within.oversized_pdfs.size(), 1u);
    EXPECT_EQ(within.missing_details,
              (QStringList{"⚡ Cảnh báo chuẩn CSDL 4.0: Có 1 tệp PDF có trang vượt 1MB (Ví dụ: 'pages.pdf' - Trang 3, 5)"}));
    // At 2.5 MB the roughly 5.2 M-byte pages.pdf, shown as 5.0 MB, is over the total, so it gets
    // the whole-file wording rather than the page wording.
    o.max_pdf_size_mb = 2.5;
    const AuditResult tight = engine_.audit_single_member_folder(folder, o);
    EXPECT_EQ(tight.oversized_pdfs.size(), 2u);
    EXPECT_EQ(s(tight.fixable_items[1].description), "⚡ Nén PDF quá nặng: 'pages.pdf' (5.0 MB ➔ Mục tiêu <= 2.5MB)");

    // A limit of 0 disables the size test, and the folder becomes compliant.
    o.max_pdf_size_mb = 0;
    const AuditResult off = engine_.audit_single_member_folder(folder, o);
    EXPECT_TRUE(off.oversized_pdfs.empty());
    EXPECT_TRUE(off.is_compliant);
}

// ---------------------------------------------------------------- a unit

class UnitAuditTest : public AuditTest {
protected:
    // Writes the fixture unit under dir_ and checks the unit's own code list, with the other
    // options left at their defaults.
    void SetUp() override
    {
        root_ = dir_.filePath("Dang bo");
        write_unit(root_);
        options_.checked_codes = unit_codes();
    }
    QString member(const char *cell, const char *name) const { return root_ + "/" + cell + "/" + name; }

    QString root_;
    AuditOptions options_;
};

TEST_F(UnitAuditTest, EveryFolderGetsItsFindings)
{
    const RuleMapPtr rules = RulesetManager::get_builtin_rules();
    std::vector<std::tuple<int, int, QString>> progress;
    // The progress callback records one step per member before its audit: a 1-based position, the
    // total, and a message naming the cell and folder.
    const std::vector<AuditResult> results = engine_.audit_all_party_members(
        root_, options_, UnitModel::DANGBO,
        RunControl([&](const RunStep &s) { progress.emplace_back(s.current, s.total, s.message); }));

    ASSERT_EQ(results.size(), 4u);
    ASSERT_EQ(progress.size(), 4u);
    EXPECT_EQ(progress[0], std::make_tuple(1, 4, QString("🔍 Đang rà soát All-in-One (1/4): [Chi bộ 1] 12345_Sai ten")));
    EXPECT_EQ(progress[3],
              std::make_tuple(4, 4, QString("🔍 Đang rà soát All-in-One (4/4): [Chi bộ 2] 098765432109_Tran Thi B")));

    // The invalid name comes first and only adds its message.
    const AuditResult &bad = results[0];
    EXPECT_EQ(bad.folder_path, member(CELL_1, MEMBER_BAD));
    EXPECT_FALSE(bad.is_valid_syntax);
    EXPECT_EQ(s(bad.syntax_error), "Độ dài CCCD sai: có 5 chữ số (Bắt buộc đúng 12 chữ số)");
    EXPECT_FALSE(bad.is_compliant);
    EXPECT_EQ(s(bad.missing_details[0]),
              "⚠️ Lỗi cú pháp tên thư mục: Độ dài CCCD sai: có 5 chữ số (Bắt buộc đúng 12 chữ số)");
    EXPECT_EQ(bad.missing_codes, (QStringList{JPG_IMAGE, "02", "03"}));
    EXPECT_EQ(bad.fixable_count, 1);

    const AuditResult &a = results[1];
    const QString a_path = member(CELL_1, MEMBER_A);
    EXPECT_EQ(s(a.folder_name), MEMBER_A);
    EXPECT_EQ(s(a.chibo_name), CELL_1);
    EXPECT_TRUE(a.is_valid_syntax);
    EXPECT_EQ(s(a.syntax_error), "Cú pháp hợp lệ");
    // Member A holds a png, two off-standard scans and a standard 03 file. The 02 scan is over 20
    // MB at 21.0 MB, and the 03 file has page 2 over 1 MB. The summary lines come in the order
    // portrait, naming, size.
    EXPECT_EQ(a.total_files, 4);
    EXPECT_FALSE(a.has_jpg_image);
    EXPECT_EQ(a.non_jpg_convertible, (QStringList{a_path + "/anh.png"}));
    ASSERT_EQ(a.unformatted_pdfs.size(), 2u);
    ASSERT_EQ(a.oversized_pdfs.size(), 2u);
    EXPECT_EQ(s(a.oversized_pdfs[0].filename), "02 scan.pdf");
    EXPECT_EQ(a.oversized_pdfs[1].filename, standard_pdf_name("03"));
    EXPECT_EQ(a.oversized_pdfs[1].page_details.over_pages, (std::vector<int>{2}));
    const QMap<QString, int> counts{{"01", 1}, {"02", 1}, {"03", 1}};
    EXPECT_EQ(a.code_counts, counts);
    EXPECT_EQ(a.missing_codes, (QStringList{JPG_IMAGE}));
    const QString new01 = standard_pdf_name("01");
    EXPECT_EQ(a.missing_details,
              (QStringList{
                  "⚠️ Cảnh báo: Chưa có file ảnh .jpg (Phát hiện ảnh 'anh.png' sai định dạng .jpg, có thể đổi sang .jpg)",
                  "🏷️ Cảnh báo: Có 2 tệp PDF chưa đổi tên chuẩn 7402 (Ví dụ: '01 scan.pdf' ➔ '" + new01 + "')",
                  "⚡ Cảnh báo: Có 2 file PDF dung lượng lớn (> 20MB) (Ví dụ: '02 scan.pdf' (21.0MB))"}));
    EXPECT_FALSE(a.is_compliant);
    ASSERT_EQ(a.fixable_count, 5);
    // Fixable items come in the same order: conversion, renames, compressions. Every item carries
    // the cell name and the member's folder path.
    const std::vector<std::pair<FixableType, QString>> items = {
        {FixableType::IMAGE_CONVERT, "anh.png"},
        {FixableType::PDF_RENAME, "01 scan.pdf"},
        {FixableType::PDF_RENAME, "02 scan.pdf"},
        {FixableType::PDF_COMPRESS, "02 scan.pdf"},
        {FixableType::PDF_COMPRESS, standard_pdf_name("03")}};
    for (size_t i = 0; i < items.size(); ++i) {
        EXPECT_EQ(a.fixable_items[i].type, items[i].first) << i;
        EXPECT_EQ(a.fixable_items[i].file_name, items[i].second) << i;
        EXPECT_EQ(a.fixable_items[i].file_path, a_path + "/" + items[i].second) << i;
        EXPECT_EQ(s(a.fixable_items[i].chibo_name), CELL_1) << i;
        EXPECT_EQ(a.fixable_items[i].folder_path, a_path) << i;
    }
    EXPECT_EQ(s(a.fixable_items[3].description), "⚡ Nén PDF quá nặng: '02 scan.pdf' (21.0 MB ➔ Mục tiêu <= 20MB)");
    EXPECT_EQ(a.fixable_items[4].description,
              "⚡ Nén trang PDF > 1MB (chuẩn CSDL 4.0): '" + standard_pdf_name("03") + "' (Trang 2 vượt 1MB)");

    const AuditResult &a2 = results[2];
    EXPECT_TRUE(a2.is_compliant);
    EXPECT_EQ(a2.fixable_count, 0);
    EXPECT_TRUE(a2.missing_details.isEmpty());

    const AuditResult &b = results[3];
    // Member B misses its portrait, 01–03 and 52. Because 45 is present, the 52 finding uses the
    // anomaly wording.
    EXPECT_EQ(b.missing_codes, (QStringList{JPG_IMAGE, "01", "02", "03", "52"}));
    EXPECT_EQ(b.missing_details,
              (QStringList{"⚠️ Cảnh báo: Chưa có file ảnh .jpg (Phát hiện ảnh 'anh.bmp' sai định dạng .jpg, có "
                           "thể đổi sang .jpg)",
                           "Thiếu [01] " + rules->value("01"), "Thiếu [02] " + rules->value("02"),
                           "Thiếu [03] " + rules->value("03"),
                           "⚠️ Bất thường: Đã có [45] NQ đề nghị kết nạp nhưng thiếu [52] " + rules->value("52")}));

    // The duplicate citizen number of the two cells.
    const MemberFolderDiscovery d = engine_.discover_member_folders_hierarchy(root_);
    // The shared number spans the two cells, and the group takes its name part from the first
    // folder.
    const std::vector<DuplicateGroup> groups = detect_duplicate_member_folders(d.member_folders);
    ASSERT_EQ(groups.size(), 1u);
    EXPECT_EQ(paths_of(groups[0].folders), (QStringList{a_path, member(CELL_2, MEMBER_A2)}));
    EXPECT_EQ(s(groups[0].hovaten), "Nguyen Van A");
}

TEST_F(UnitAuditTest, GivenListCancelAndEmptyUnit)
{
    const MemberFolderDiscovery d = engine_.discover_member_folders_hierarchy(root_);
    const std::vector<MemberFolderInfo> two(d.member_folders.begin() + 2, d.member_folders.end());
    // When a list of folders is given, the root is not read: "/nowhere" still yields one result
    // per listed folder, in list order.
    const std::vector<AuditResult> given = engine_.audit_all_party_members("/nowhere", options_, UnitModel::DANGBO, {}, two);
    ASSERT_EQ(given.size(), 2u);
    EXPECT_EQ(given[0].folder_path, two[0].folder_path);

    // Asked before each folder; the folders done are returned.
    int asked = 0;
    std::vector<int> reported;
    const std::vector<AuditResult> stopped = engine_.audit_all_party_members(
        root_, options_, UnitModel::DANGBO,
        RunControl([&](const RunStep &s) { reported.push_back(s.current); }, [&] { return ++asked > 2; }));
    EXPECT_EQ(stopped.size(), 2u);
    EXPECT_EQ(asked, 3);
    EXPECT_EQ(reported, (std::vector<int>{1, 2}));

    QDir().mkpath(dir_.filePath("empty unit/Chi bo"));
    // A unit whose only cell has no members gives an empty result under the default model.
    EXPECT_TRUE(engine_.audit_all_party_members(dir_.filePath("empty unit"), options_).empty());
}

}  // namespace

// ---------------------------------------------------------------- names that are not UTF-8

// A member folder and files named with bytes that are not UTF-8 are found,
// counted, measured and offered for fixing by those bytes; their names are
// shown with U+FFFD and said to be unreadable, never taken for missing.
TEST_F(AuditTest, NamesThatAreNotUtf8AreAuditedByTheirBytes)
{
    const testutil::RemoveTreeOnExit remove(dir_.path());
    const QString cell = dir_.filePath("Chi bo 1");
    const QString folder = write_member_with_raw_names(cell);
    // The invalid byte is shown as U+FFFD. The path is compared through native::encode, so it
    // still names the real folder by its bytes.
    const QString shown_member = QString::fromUtf16(u"12345678901\uFFFD_Nguyen Van B");
    const QString unreadable_folder =
        "Tên thư mục không đọc được (tên không phải UTF-8): '" + shown_member + "'";

    const MemberFolderDiscovery d = engine_.discover_member_folders_hierarchy(cell, UnitModel::CHIBO);
    ASSERT_EQ(d.member_folders.size(), 1u);
    const MemberFolderInfo &m = d.member_folders.front();
    EXPECT_EQ(m.folder_name, shown_member);
    EXPECT_EQ(native::encode(m.folder_path), native::encode(folder));
    EXPECT_FALSE(m.is_valid_syntax);
    // A name that is not UTF-8 fails the syntax test with its own message, not a digit or length
    // error.
    EXPECT_EQ(m.syntax_error, unreadable_folder);

    AuditOptions o;
    o.checked_codes = {"01", "03"};
    const std::vector<AuditResult> results = engine_.audit_all_party_members(cell, o, UnitModel::CHIBO, {}, d.member_folders);
    ASSERT_EQ(results.size(), 1u);
    const AuditResult &r = results.front();
    EXPECT_EQ(r.folder_name, shown_member);
    // All 3 files are counted, and codes 01 and 03 are still found in the raw names.
    EXPECT_EQ(r.total_files, 3);
    EXPECT_EQ(r.code_counts.value("01"), 1);
    EXPECT_EQ(r.code_counts.value("03"), 1);
    const QString pdf = QString::fromUtf16(u"03 caf\uFFFD.pdf");
    // The PDF with an unreadable name is not offered for renaming; it gets a separate
    // manual-rename warning, and its page finding cites it by its shown name.
    EXPECT_EQ(r.missing_details,
              (QStringList{"⚠️ Lỗi cú pháp tên thư mục: " + unreadable_folder,
                           QString::fromUtf16(u"⚠️ Cảnh báo: Chưa có file ảnh .jpg (Phát hiện ảnh 'anh \uFFFD.png' sai "
                                              u"định dạng .jpg, có thể đổi sang .jpg)"),
                           "🏷️ Cảnh báo: Có 1 tệp PDF chưa đổi tên chuẩn 7402 (Ví dụ: '01.pdf' ➔ '" +
                               standard_pdf_name("01") + "')",
                           "🏷️ Cảnh báo: Có 1 tệp PDF có tên không đọc được (tên không phải UTF-8), cần đặt lại tên "
                           "bằng tay (Ví dụ: '" + pdf + "')",
                           "⚡ Cảnh báo chuẩn CSDL 4.0: Có 1 tệp PDF có trang vượt 1MB (Ví dụ: '" + pdf + "' - Trang 1)"}));
    EXPECT_EQ(r.unreadable_pdf_names, QStringList{pdf});

    // Each item's path keeps the original bytes, such as \xff and \xe9, so a fix acts on the real
    // file, while file_name and description use the shown form.
    ASSERT_EQ(r.fixable_items.size(), 3u);
    const struct {
        FixableType type;
        QString shown;
        QByteArray file;
    } items[] = {{FixableType::IMAGE_CONVERT, QString::fromUtf16(u"anh \uFFFD.png"), "anh \xff.png"},
                 {FixableType::PDF_RENAME, "01.pdf", "01.pdf"},
                 {FixableType::PDF_COMPRESS, pdf, "03 caf\xe9.pdf"}};
    for (std::size_t i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(r.fixable_items[i].type, items[i].type);
        EXPECT_EQ(r.fixable_items[i].file_name, items[i].shown);
        EXPECT_EQ(native::encode(r.fixable_items[i].file_path), native::encode(folder) + '/' + items[i].file);
    }
    EXPECT_EQ(r.fixable_items[0].description,
              QString::fromUtf16(u"📷 Chuyển đổi định dạng ảnh 'anh \uFFFD.png' ➔ 'anh \uFFFD.jpg'"));
}
