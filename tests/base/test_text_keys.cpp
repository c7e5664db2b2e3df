// Tables for the text helpers: codes, sort keys, accents, name normalisation.

#include "engine/renamer_logic.h"
#include "engine/ruleset_manager.h"
#include "base/name_text.h"

#include <QStringList>

#include <gtest/gtest.h>

#include <algorithm>

namespace {

// Engine over the built-in catalogue, so the prefix and detail tests meet its real keys.
RenamerEngine builtin_engine() { return RenamerEngine(RulesetManager::get_builtin_rules()); }

std::string s(const QString &q) { return q.toStdString(); }

TEST(ExtractPrefix, FindsLongestCatalogueKeyOrShortNumber)
{
    const RenamerEngine engine = builtin_engine();
    // The rows show that a catalogue key matches without case when no letter or digit follows it,
    // and the longest such key wins (86thpt over 86th). Otherwise a short leading digit run comes
    // back as written (7, 007, 105). 2023 and 6127, which are not keys, give nothing, and so does
    // a name that does not start with the code.
    const std::vector<std::pair<const char *, const char *>> rows = {
        {"86thpt Bang.pdf", "86thpt"}, {"86thpt.pdf", "86thpt"}, {"86th-x.pdf", "86th"},
        {"86DH.pdf", "86dh"},          {"6123.pdf", "6123"},     {"6123 Ban kiem diem.pdf", "6123"},
        {"07a_QD.pdf", "07a"},         {"07(1).pdf", "07"},      {"7.pdf", "7"},
        {"007 x.pdf", "007"},          {"105 abc.pdf", "105"},   {"01]x.pdf", "01"},
        {"01", "01"},                  {"2023 bao cao.pdf", ""}, {"6127.pdf", ""},
        {"(1) 01.pdf", ""},            {"01abc.pdf", ""},        {"abc.pdf", ""},
        {"87luong.pdf", "87luong"},    {"87LUONG x.pdf", "87luong"},
    };
    for (const auto &[name, code] : rows) {
        const auto got = engine.extract_prefix(QString::fromUtf8(name));
        EXPECT_EQ(got ? s(*got) : std::string(), code) << name;
    }
}

TEST(ExtractPrefix, EmptyMapUsesOnlyTheShortNumberFallback)
{
    const RenamerEngine engine;
    // With no keys, 86dh x.pdf finds nothing and only the bare digits of 86 x.pdf come back.
    EXPECT_EQ(s(engine.extract_prefix("86dh x.pdf").value_or("-")), "-");
    EXPECT_EQ(s(engine.extract_prefix("86 x.pdf").value_or("-")), "86");
}

TEST(ExtractPrefix, KeysWithLettersBeyondAsciiIgnoreCaseToo)
{
    auto rules = std::make_shared<RuleMap>(RuleMap{{"86đh", "86.A"}, {"86", "86.B"}, {"07Ä", "07.C"}});
    const RenamerEngine engine(rules);
    // Case folding covers Đ and Ä, and the key comes back in the catalogue's spelling (07Ä for
    // 07ä-1). A letter after the key (07Äb) or a partial key (86Đ) gives nothing, DH does not
    // match đh, and a space stops the match at 86.
    const std::vector<std::pair<const char *, const char *>> rows = {
        {"86ĐH x.pdf", "86đh"}, {"86đh.pdf", "86đh"}, {"86Đ x.pdf", ""}, {"07ä-1.pdf", "07Ä"},
        {"07Äb.pdf", ""},       {"86DH.pdf", ""},     {"86 đh.pdf", "86"}};
    for (const auto &[name, code] : rows) {
        const auto got = engine.extract_prefix(QString::fromUtf8(name));
        EXPECT_EQ(got ? s(*got) : std::string(), code) << name;
    }
}

TEST(FindRuleInfo, PadsBareNumbers)
{
    auto rules = std::make_shared<RuleMap>(RuleMap{{"07", "07.A"}, {"005", "005.B"}, {"123", "123.C"}});
    const RenamerEngine engine(rules);
    // A bare number finds the key of the same value whatever its zero padding: 7 and 007 find 07,
    // and 5 finds 005. 7a is not padded, and 8 has no key.
    const std::vector<std::pair<const char *, const char *>> rows = {
        {"7", "07"}, {"007", "07"}, {"5", "005"}, {"123", "123"}, {"8", ""}, {"", ""}, {"7a", ""}};
    for (const auto &[code, key] : rows) {
        const auto [found, templ] = engine.find_rule_info(code);
        EXPECT_EQ(found ? s(*found) : std::string(), key) << code;
    }
}

TEST(RuleSortKey, OrdersTheCatalogue)
{
    QStringList codes = {"104", "62", "6126", "61a", "6123", "61", "07a", "07", "abc", "86thpt", "86", "86cd",
                         "70tc", "70", "70cc", "08", "100", "9"};
    std::sort(codes.begin(), codes.end(), rule_less);
    // In the expected order numbers go by value (9 before 61, 86 before 100), and a code with
    // letters comes right after its bare number (07, 07a). The four-digit 6123 and 6126 sit after
    // 61a and before 62, and a code without digits (abc) comes last.
    EXPECT_EQ(s(codes.join(' ')), "07 07a 08 9 61 61a 6123 6126 62 70 70cc 70tc 86 86cd 86thpt 100 104 abc");
}

TEST(RuleSortKey, BuiltinCatalogueComesOutInItsDocumentedOrder)
{
    QStringList codes;
    const RuleMapPtr builtins = RulesetManager::get_builtin_rules();
    for (const auto &[code, templ] : builtins->entries())
        codes << code;
    // The built-in catalogue has 124 entries; the runs below fix its order in stretches rather
    // than in full.
    ASSERT_EQ(codes.size(), 124);
    std::sort(codes.begin(), codes.end(), rule_less);
    const QString joined = codes.join(' ');
    for (const char *run : {"07 07a 08", "61 6123 6124 6125 6126 62", "70 70cc 70cn 70sc 70tc 71",
                            "86 86cd 86dh 86ta 86th 86thic 86thpt 86ths 86ts 87 87bd 87dd 87luong 88",
                            "99 100 101 102 103 104"})
        EXPECT_TRUE(joined.contains(run)) << run;
    EXPECT_TRUE(joined.startsWith("01 02 03"));
}

TEST(RuleSortKey, HugeNumbersCompareWithoutOverflow)
{
    // Digit runs longer than any integer type still compare by value.
    EXPECT_TRUE(rule_less("99999999999999999999999", "100000000000000000000000"));
    EXPECT_TRUE(rule_less("5", "99999999999999999999999"));
}

TEST(NaturalSortKey, DigitRunsCompareAsNumbers)
{
    QStringList names = {"10.pdf", "2.pdf", "1.pdf", "01.pdf", "a10b", "a9b", "B1", "b01", "",
                         "x99999999999999999999999", "x100000000000000000000000"};
    // Digit runs compare by value (a9b before a10b) and letters without case (a10b before B1);
    // 01.pdf and 1.pdf tie on the key and are then ordered by their raw text.
    std::sort(names.begin(), names.end(), natural_less);
    EXPECT_EQ(s(names.join('|')),
              "|01.pdf|1.pdf|2.pdf|10.pdf|a9b|a10b|B1|b01|x99999999999999999999999|x100000000000000000000000");
    EXPECT_EQ(compare_natural_keys(natural_sort_key("01.pdf"), natural_sort_key("1.pdf")), 0);
    // Equal keys are still ordered, by the raw text.
    EXPECT_TRUE(natural_less("01.pdf", "1.pdf"));
    EXPECT_FALSE(natural_less("1.pdf", "01.pdf"));
}

TEST(RemoveVietnameseAccents, StripsMarksKeepsLetters)
{
    const std::vector<std::pair<const char *, const char *>> rows = {
        {"", ""},
        {"Đảng viên", "Dang vien"},
        {"đường Quyết định", "duong Quyet dinh"},
        {"Lý lịch người xin vào Đảng", "Ly lich nguoi xin vao Dang"},
        {"ỨNG Ỹ ẵ", "UNG Y a"},
        {"plain 123", "plain 123"},
    };
    // Accents and the Vietnamese Đ/đ become plain letters with their case kept; digits, spaces and
    // plain text pass through.
    for (const auto &[in, expected] : rows)
        EXPECT_EQ(s(remove_vietnamese_accents(QString::fromUtf8(in))), expected) << in;
}

TEST(NormalizeUnaccentNoSpaces, CodeDotAndUnderscores)
{
    // A leading code gets a dot after it, accents go, and each run of spaces and underscores
    // becomes one underscore, trimmed at both ends and before the extension. A dash is kept
    // (07a.-_Quyet_dinh), a doubled dot folds (01..pdf), and a name with no code or with a leading
    // dot gets no dot added.
    const std::vector<std::pair<const char *, const char *>> rows = {
        {"05 Quyết định kết nạp.pdf", "05.Quyet_dinh_ket_nap.pdf"},
        {"07a - Quyết định.pdf", "07a.-_Quyet_dinh.pdf"},
        {"01. Ly lich nguoi xin vao Dang.pdf", "01.Ly_lich_nguoi_xin_vao_Dang.pdf"},
        {"01__ x  y _.PDF", "01.x_y.PDF"},
        {"01..pdf", "01.pdf"},
        {"no code here.pdf", "no_code_here.pdf"},
        {"  lead.pdf", "lead.pdf"},
        {".hidden", ".hidden"},
        {"", ""},
    };
    for (const auto &[in, expected] : rows)
        EXPECT_EQ(s(normalize_unaccent_no_spaces(QString::fromUtf8(in))), expected) << in;
}

// The fast comparisons used by the preview agree with building the keys.
TEST(FastComparisons, AgreeWithTheirDefinitions)
{
    // The fast forms are checked against the slow definitions over every ordered pair, including
    // long shared starts, digit runs that differ in the middle, and digits outside ASCII.
    const QStringList names = {"", "a", "A", "1", "01", "a1", "a01", "a1b", "A1B", "a10", "a9", "1a", "_x",
                               "01 Ly lich.pdf", "01.Ly_lich.pdf", "01. Ly  lich .PDF", "01__ly lich_.pdf",
                               "01.pdf", "01..pdf", "01", "01a", "01a b", "01a.b", "x y.pdf", "x_y.pdf", " x.pdf",
                               "_ .pdf", "007", "7", "07a - Q.pdf", "07a.-_Q.pdf", ".hidden", "a.b.c", "2.pdf",
                               "10.pdf", "x99999999999999999999", "x100000000000000000000",
                               // a long shared start, digit runs that differ in their middle or end
                               "hs/100000000000_A", "hs/100000000001_A", "hs/10000000000_A", "hs/1000_a", "hs/0001",
                               "x12", "x123", "x19", "x1002", "ab1c2", "ab1c10", "Ab1C2", "x3", QStringLiteral("x\u0663"), QStringLiteral("x\u06631")};
    for (const QString &a : names)
        for (const QString &b : names) {
            const int slow = compare_natural_keys(natural_sort_key(a), natural_sort_key(b));
            const int fast = natural_compare(a, b);
            // Only the signs have to agree: (x > 0) - (x < 0) maps any comparison result to -1, 0
            // or 1.
            EXPECT_EQ((slow > 0) - (slow < 0), (fast > 0) - (fast < 0)) << s(a) << " vs " << s(b);
            // same_normalized_ascii must match normalising both names and comparing them without
            // case.
            const bool same = normalize_unaccent_no_spaces(a).compare(normalize_unaccent_no_spaces(b),
                                                                      Qt::CaseInsensitive) == 0;
            EXPECT_EQ(nametext::same_normalized_ascii(a, b), same) << s(a) << " vs " << s(b);
        }
}

TEST(EqualsLowered, AgreesWithLowerCasing)
{
    const QStringList texts = {"", ".pdf", ".PDF", ".Pdf", ".pdF", ".jpg", "PDF", ".PDFX", ".ĐÀ", ".đà", ".İ", ".i"};
    for (const QString &a : texts)
        for (const QString &b : texts) {
            const QString lowered = b.toLower();
            // The second argument is lowered beforehand, as equals_lowered expects; the rows with
            // Đ, À and İ check letters outside ASCII.
            EXPECT_EQ(nametext::equals_lowered(a, lowered), a.toLower() == lowered) << s(a) << " vs " << s(b);
        }
}

// Strings built to share one block behave as strings of their own.
TEST(SharedBlocks, EachStringKeepsItsTextWhateverHappensToTheOthers)
{
    using nametext::concat_pair;
    using nametext::shared_tail;
    const QString folder = QStringLiteral("/root/Chi bộ/");
    auto [path, new_path] = concat_pair({folder, u"01 scan.pdf"}, {folder, u"01.Ly_lich.pdf"});
    // The last 11 characters of path, which are its file name, taken from the block concat_pair
    // made.
    const QString name = shared_tail(path, 11);
    QString new_name = shared_tail(new_path, 14);
    EXPECT_EQ(s(path), "/root/Chi bộ/01 scan.pdf");
    EXPECT_EQ(s(new_path), "/root/Chi bộ/01.Ly_lich.pdf");
    EXPECT_EQ(s(name), "01 scan.pdf");
    EXPECT_EQ(s(new_name), "01.Ly_lich.pdf");
    // Each ends in a NUL, as C interfaces expect.
    for (const QString *each : std::initializer_list<const QString *>{&path, &new_path, &name, &new_name})
        EXPECT_EQ(std::char_traits<char16_t>::length(reinterpret_cast<const char16_t *>(each->utf16())),
                  static_cast<size_t>(each->size()));

    path.append(u"X");   // a change copies: the tails keep their text
    // Writing through new_name must not reach new_path, whose block it shares.
    new_name[0] = u'9';
    EXPECT_EQ(s(path), "/root/Chi bộ/01 scan.pdfX");
    EXPECT_EQ(s(name), "01 scan.pdf");
    EXPECT_EQ(s(new_path), "/root/Chi bộ/01.Ly_lich.pdf");
    EXPECT_EQ(s(new_name), "91.Ly_lich.pdf");

    // The last owner of a block may grow and shrink it in place.
    QString last = shared_tail(new_path, 7);
    // With new_path gone, last is the block's only owner.
    new_path = QString();
    last.append(QStringLiteral(" và thêm"));
    last.prepend(u"<");
    last.chop(2);
    last.squeeze();
    // ich.pdf plus " và thêm", with < put in front and the final êm chopped, gives this text.
    EXPECT_EQ(s(last), "<ich.pdf và th");
    EXPECT_EQ(s(name), "01 scan.pdf");

    // Tails of strings without a block of their own, and degenerate lengths.
    EXPECT_EQ(s(shared_tail(QStringLiteral("literal"), 3)), "ral");
    // A length of 0 gives an empty string, and a length past the end gives the whole string.
    EXPECT_EQ(s(shared_tail(name, 0)), "");
    EXPECT_EQ(s(shared_tail(name, 99)), "01 scan.pdf");
    // An empty first pair yields an empty string and leaves the second intact.
    const auto [empty, only] = concat_pair({}, {u"b"});
    EXPECT_TRUE(empty.isEmpty());
    EXPECT_EQ(s(only), "b");
}

TEST(NormalizeTitle, MakesTemplates)
{
    // The prefix is the code's leading digits (86 for 86dh, 612 for 612a), but the four-digit 6124
    // gives 61, and a code with no digits is used whole (abc). A leading 86dh or 86 in the title
    // is dropped with its separators. Yet 86DH only loses 86, abc.Title keeps its abc, and a title
    // that is the code alone stays whole. Spaces and underscores collapse to one underscore,
    // accents stay, and a blank title gives an empty result.
    const std::vector<std::tuple<const char *, const char *, const char *>> rows = {
        {"86dh", "86dh - Bang dai hoc", "86.Bang_dai_hoc"},
        {"86dh", "86. Bang dai hoc", "86.Bang_dai_hoc"},
        {"86dh", "86DH Bang", "86.DH_Bang"},
        {"86dh", "86dh", "86.86dh"},
        {"07", "07.QD_ket_nap", "07.QD_ket_nap"},
        {"6124", "Ban tu kiem diem nam 2024", "61.Ban_tu_kiem_diem_nam_2024"},
        {"612a", "x", "612.x"},
        {"105", "  Giay   khen  ", "105.Giay_khen"},
        {"abc", "abc.Title", "abc.abc.Title"},
        {"86dh", "Bằng đại học", "86.Bằng_đại_học"},
        {"07", "   ", ""},
        {"07", "_x_ _y_", "07.x_y"},
    };
    for (const auto &[code, title, expected] : rows)
        EXPECT_EQ(s(RulesetManager::normalize_title(QString::fromUtf8(code), QString::fromUtf8(title))), expected)
            << code << " / " << title;
}

TEST(ExtractDetail, KeepsOnlyMeaningfulText)
{
    const RenamerEngine engine = builtin_engine();
    const QString t86 = "86.Bang_dai_hoc";
    const QString t01 = "01.Ly_lich_nguoi_xin_vao_Dang";
    // The rows show no detail for text made only of numbers or copy counters ((1), .2, _2, -1(2)),
    // for words such as scan, copy, doc, Ban sao and ban_goc, or for the template's own title.
    // Other text comes back with spaces. Lý lịch gốc gives nothing, while the unaccented Ly lich
    // goc is kept.
    const std::vector<std::tuple<const char *, const char *, QString, const char *>> rows = {
        {"86 Bang dai hoc Luat.pdf", "86", t86, "Bang dai hoc Luat"},
        {"86dh.pdf", "86dh", t86, nullptr},
        {"86dh 2023.pdf", "86dh", t86, nullptr},
        {"86dh (1).pdf", "86dh", t86, nullptr},
        {"86dh .2.pdf", "86dh", t86, nullptr},
        {"01 scan (1).pdf", "01", t01, nullptr},
        {"01 copy_2.pdf", "01", t01, nullptr},
        {"01 doc-1(2).pdf", "01", t01, nullptr},
        {"01 scanned lich.pdf", "01", t01, "scanned lich"},
        {"01.Ly_lich_nguoi_xin_vao_Dang.pdf", "01", t01, nullptr},
        {"01.Ly_lich_nguoi_xin_vao_Dang.3.pdf", "01", t01, nullptr},
        {"01.Ly_lich_nguoi_xin_vao_Dang_ban_goc.pdf", "01", t01, nullptr},
        {"01 Ban sao.pdf", "01", t01, nullptr},
        {"01 Lý lịch gốc.pdf", "01", t01, nullptr},
        {"01 Ly lich goc.pdf", "01", t01, "Ly lich goc"},
        {"86DH Bằng đại học.pdf", "86dh", t86, nullptr},
    };
    for (const auto &[name, code, templ, expected] : rows) {
        const auto got = engine.extract_detail(QString::fromUtf8(name), code, templ);
        EXPECT_EQ(got ? s(*got) : std::string("<none>"), expected ? expected : "<none>") << name;
    }
}

TEST(SafeFileName, RefusesNamesThatLeaveTheFolder)
{
    // Refused: empty, . and .., any slash or backslash, and an embedded NUL. Accepted: a leading
    // dot, a doubled dot inside a name, and non-ASCII letters.
    for (const QString &bad : {QString(), QString("."), QString(".."), QString("a/b"), QString("..\\x"),
                               QString("a") + QChar(0) + "b"})
        EXPECT_FALSE(is_safe_file_name(bad)) << s(bad);
    for (const char *good : {"01.pdf", ".hidden", "a..b", "Đảng.pdf"})
        EXPECT_TRUE(is_safe_file_name(QString::fromUtf8(good))) << good;
}

TEST(SplitExt, LeadingDotBelongsToTheName)
{
    // A name with only dots before its last dot (.pdf, ..x) has no extension. Otherwise the
    // extension runs from the last dot, so a trailing dot is an extension of its own.
    const std::vector<std::tuple<const char *, const char *, const char *>> rows = {
        {"a.pdf", "a", ".pdf"}, {".pdf", ".pdf", ""}, {"..x", "..x", ""}, {"a.b.PDF", "a.b", ".PDF"},
        {"noext", "noext", ""}, {".a.b", ".a", ".b"}, {"a.", "a", "."}};
    for (const auto &[name, base, ext] : rows) {
        const auto [b, e] = split_ext(name);
        EXPECT_EQ(s(b), base) << name;
        EXPECT_EQ(s(e), ext) << name;
    }
}

}  // namespace
