// The matching rule and the rule that reads the stored exclusion list.

#include "support_gui/gui_helpers.h"
#include "ui/main/exclusion_code_list.h"
#include "ui/main/naming_exclusions.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>

#include <memory>

using namespace guitest;

namespace {

// Turns a list into the set that is_code_excluded takes, so table rows can be written as plain
// lists.
QSet<QString> set_of(const QStringList &codes) { return QSet<QString>(codes.begin(), codes.end()); }

// The set the stored-list reader falls back to: the eight codes of the legacy rows below plus
// "61".
const QSet<QString> kDefault = {"22", "23", "24", "28", "36", "61", "70", "86", "87"};

struct ExcludedCase {
    const char *code;
    QStringList excluded;
    bool expected;
};

}  // namespace

TEST(IsCodeExcluded, Table)
{
    const QStringList defaults = DEFAULT_EXCLUDED_CODES;
    // The rows pin the matching rule. Blanks around a code are ignored. Purely numeric codes match
    // by value ("007" against "07", "0100" against "100"). A code with letters after its number
    // matches an entry equal to that number as written ("07a" against "07", not "7a"). A further
    // digit makes another number ("861" is not "86"). Letters compare case-sensitively. An empty
    // code or entry matches nothing. A 30-digit code does not wrap around to 30.
    const ExcludedCase cases[] = {
        {"", defaults, false},
        {"   ", {"", "22"}, false},
        {"22", defaults, true},
        {" 86 ", defaults, true},
        {"86dh", defaults, true},
        {"86d1", defaults, true},
        {"861", defaults, false},
        {"6123", defaults, false},
        {"61", defaults, true},
        {"21", defaults, false},
        {"7", {"07"}, true},
        {"007", {"07"}, true},
        {"07", {"7"}, true},
        {"100", {"100"}, true},
        {"0100", {"100"}, true},
        {"10", {"100"}, false},
        {"0", {"00"}, true},
        {"07a", {"07"}, true},
        {"7a", {"07"}, false},
        {"07A", {"07a"}, false},
        {"07a", {"07A"}, false},
        {"86DH", {"86dh"}, false},
        {"70sc", {"70"}, true},
        {"87luong", {"87"}, true},
        {"abc", {""}, false},
        {"123456789012345678901234567890", {"30"}, false},
    };
    // The streamed text names the failing row's code and list, since one loop checks every row.
    for (const auto &c : cases)
        EXPECT_EQ(is_code_excluded(QString::fromUtf8(c.code), set_of(c.excluded)), c.expected)
            << "code '" << c.code << "' in {" << c.excluded.join(',').toStdString() << "}";
}

TEST(StoredExclusions, ValueRuleTable)
{
    struct Case {
        const char *name;
        QVariant value;
        QSet<QString> expected;
        bool legacy;
    };
    // No value, or a value of another type such as 42, gives the default set. Empty or blank text
    // gives an empty set, not the default. Exactly the legacy eight codes, in any order or
    // repeated, read as the default and set the legacy flag. One code more and the stored set is
    // kept as written.
    const Case cases[] = {
        {"absent", QVariant(), kDefault, false},
        {"text trimmed, empty pieces dropped", QString(" 22, 86dh ,, 104 ,"), {"22", "86dh", "104"}, false},
        {"empty text excludes nothing", QString(""), {}, false},
        {"blank pieces only", QString(" , ,"), {}, false},
        {"text list", QStringList{"05", "100"}, {"05", "100"}, false},
        {"variant list as text", QVariantList{22, QString("07a")}, {"22", "07a"}, false},
        {"other value", QVariant(42), kDefault, false},
        {"legacy text", QString("22,23,24,28,36,70,86,87"), kDefault, true},
        {"legacy list in another order", QStringList{"87", "86", "70", "36", "28", "24", "23", "22"}, kDefault, true},
        {"legacy with a duplicate", QString("22,22,23,24,28,36,70,86,87"), kDefault, true},
        {"default itself", QString("22,23,24,28,36,61,70,86,87"), kDefault, false},
        {"legacy plus one", QString("22,23,24,28,36,70,86,87,01"),
         {"01", "22", "23", "24", "28", "36", "70", "86", "87"}, false},
    };
    for (const auto &c : cases) {
        // Starting from the opposite of the expected flag proves that the function writes the flag
        // in every row instead of leaving it unchanged.
        bool legacy = !c.legacy;
        EXPECT_EQ(exclusions_from_value(c.value, &legacy), c.expected) << c.name;
        EXPECT_EQ(legacy, c.legacy) << c.name;
    }
}

TEST(StoredExclusions, ReadFromTheSettingsStore)
{
    TempHome home;
    {
        // Each block's settings object is destroyed at the block's end, so the next block opens
        // the store afresh and reads what was synced, not what was cached.
        const std::unique_ptr<QSettings> s(open_exclusion_settings());
        EXPECT_EQ(s->organizationName(), "Velmoran");
        EXPECT_EQ(s->applicationName(), "BatchRenameExclusions");
        EXPECT_EQ(read_stored_exclusions(*s), kDefault);
        write_excluded_codes(*s, {"05", "86dh", "100"});
        sync_exclusion_settings(*s);
    }
    {
        const std::unique_ptr<QSettings> s(open_exclusion_settings());
        // The list is stored as one comma-joined string, not as a string list: "05", "86dh", "100"
        // becomes "05,86dh,100".
        const QVariant raw = s->value("excluded_codes");
        EXPECT_EQ(raw.typeId(), QMetaType::QString);
        EXPECT_EQ(raw.toString(), "05,86dh,100");
        EXPECT_EQ(read_stored_exclusions(*s), QSet<QString>({"05", "86dh", "100"}));
        write_excluded_codes(*s, {});
        sync_exclusion_settings(*s);
    }
    const std::unique_ptr<QSettings> s(open_exclusion_settings());
    // The flag starts true so the read must clear it: an empty list that was written explicitly is
    // not legacy and excludes nothing.
    bool legacy = true;
    EXPECT_TRUE(read_stored_exclusions(*s, legacy).isEmpty());
    EXPECT_FALSE(legacy);
}

TEST(StoredExclusions, HandWrittenStoreFile)
{
    struct Case {
        const char *line;
        QSet<QString> expected;
    };
    const Case cases[] = {
        {"excluded_codes=22, 86dh", {"22", "86dh"}},
        {"excluded_codes=\"23,87\"", {"23", "87"}},
        {"excluded_codes=", {}},
        {"excluded_codes=22,23,24,28,36,70,86,87", kDefault},
        {"excluded_codes=@Invalid()", kDefault},
        {"other=1", kDefault},
    };
    for (const auto &c : cases) {
        // A fresh temporary home for each row, so no row reads a file that an earlier row left
        // behind.
        TempHome home;
        QString path;
        {
            const std::unique_ptr<QSettings> s(open_exclusion_settings());
            // The store is opened only to learn its file path, and is closed again before the file
            // is written by hand, so it cannot write its own contents over the hand-made ones.
            path = s->fileName();
        }
        // The store's folder may not exist yet in a fresh home, and opening the file would fail
        // without it.
        QDir().mkpath(QFileInfo(path).path());
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // Each row is one key line under a [General] section. A quoted value reads as text, an
        // empty value as an empty set, and an unreadable value or a missing key as the default
        // set.
        f.write(QByteArray("[General]\n") + c.line + "\n");
        f.close();
        const std::unique_ptr<QSettings> s(open_exclusion_settings());
        EXPECT_EQ(read_stored_exclusions(*s), c.expected) << c.line;
    }
}

TEST(ExclusionCodeList, CodesAndLabels)
{
    const QStringList &codes = exclusion_list_codes();
    // 104 codes: 1 to 99 padded to two digits (index 8 is "09", index 98 is "99"), then "100" to
    // "104" unpadded.
    ASSERT_EQ(codes.size(), 104);
    EXPECT_EQ(codes.first(), "01");
    EXPECT_EQ(codes[8], "09");
    EXPECT_EQ(codes[98], "99");
    EXPECT_EQ(codes[99], "100");
    EXPECT_EQ(codes.last(), "104");

    const RuleMap rules{{"01", "01.Ly_lich__dang_vien"}, {"07", ""}};
    // A label is the code in brackets followed by the rule's text with underscores turned into
    // spaces; the double underscore in "Ly_lich__dang_vien" leaves two spaces.
    EXPECT_EQ(exclusion_code_label(rules, "01"), "[01] 01.Ly lich  dang vien");
    // A rule with empty text still counts as present: the label keeps only its bracketed code and
    // the space.
    EXPECT_EQ(exclusion_code_label(rules, "07"), "[07] ");
    // A code with no rule at all gets the fallback text built from its number.
    EXPECT_EQ(exclusion_code_label(rules, "104"), "[104] Mã 104");
}
