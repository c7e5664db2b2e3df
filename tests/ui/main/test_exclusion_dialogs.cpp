// The batch-rename confirmation and the naming-exclusion dialog: what they show,
// what they return and what they store.

#include "engine/ruleset_manager.h"
#include "support_gui/gui_helpers.h"
#include "support_gui/layout_checks.h"
#include "support_gui/text_clipping.h"
#include "ui/main/batch_rename_confirm_dialog.h"
#include "ui/main/exclusion_code_list.h"
#include "ui/main/naming_exclusions.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QSettings>
#include <QTextDocument>

#include <map>
#include <memory>
#include <stdexcept>

using namespace guitest;

namespace {

const QString kRoot = QStringLiteral("/data/unit");

PreviewItem ready_item(const QString &code, const QString &original, const QString &proposed,
                       const QString &rel_dir = {})
{
    // An empty rel_dir puts the file directly under kRoot, with no extra separator and no prefix
    // on its display names. With rel_dir "Chi bo 1" and original "86. Bằng khen.pdf", the item
    // gets original_path "/data/unit/Chi bo 1/86. Bằng khen.pdf" and display_orig "Chi bo 1/86.
    // Bằng khen.pdf".
    const QString folder = rel_dir.isEmpty() ? kRoot : kRoot + u'/' + rel_dir;
    const QString prefix = rel_dir.isEmpty() ? QString() : rel_dir + u'/';
    PreviewItem item;
    item.code = code;
    item.original_name = original;
    item.original_path = folder + u'/' + original;
    item.rel_dir = rel_dir;
    item.display_orig = prefix + original;
    item.new_name = proposed;
    // An empty proposal leaves new_path and display_new empty instead of pointing at the bare
    // folder. UnaccentFilteredItems relies on this for item 07, whose new name the dialog must
    // then derive from the original name.
    item.new_path = proposed.isEmpty() ? QString() : folder + u'/' + proposed;
    item.display_new = proposed.isEmpty() ? QString() : prefix + proposed;
    item.status = PreviewStatus::READY;
    // The status text comes from the same helper the preview uses, so these items look like ones a
    // real scan would produce. No file is created on disk; the paths are only data.
    item.status_text = status_text_for(PreviewStatus::READY);
    return item;
}

// 22, 86 and 86dh fall under the defaults; 6123 and 05 do not.
std::vector<PreviewItem> sample_items()
{
    // The order is part of the expectations. The filtered lists keep it: kept is 22, 86, 86dh and
    // to_rename is 6123, 05. The UnaccentFilteredItems table lists its rows in this order too.
    return {ready_item("22", "22 ky luat.pdf", "22.QD_ky_luat_Dang.pdf"),
            ready_item("6123", "6123 nhan xet.pdf", "6123.Nhan_xet.pdf", "Chi bo 1"),
            ready_item("86", "86. Bằng khen.pdf", "86.Bang_khen.pdf", "Chi bo 1"),
            ready_item("86dh", "86dh giay khen.pdf", "86dh.Giay_khen.pdf"),
            ready_item("05", "05 ket nap.pdf", "05.QD_ket_nap_dang_vien.pdf")};
}

// Keeps item order, so comparing two of these lists checks both membership and order.
QStringList original_names(const std::vector<PreviewItem> &items)
{
    QStringList out;
    for (const auto &i : items)
        out << i.original_name;
    return out;
}

// Throws instead of returning null. A widget whose object name no longer matches then ends the
// test with that name in the failure, instead of a null dereference.
template <class T>
T *child(QObject &parent, const char *name)
{
    T *w = parent.findChild<T *>(QLatin1String(name));
    if (!w)
        throw std::runtime_error(std::string("no child ") + name);
    return w;
}

// Writes through the same settings object the dialogs open, then syncs, so a dialog that opens its
// own QSettings afterwards reads these values. The unique_ptr deletes the object each helper
// receives.
void store(const std::map<QString, QVariant> &values)
{
    const std::unique_ptr<QSettings> s(open_exclusion_settings());
    for (const auto &[k, v] : values)
        s->setValue(k, v);
    s->sync();
}

// Returns an invalid QVariant for a key never written. Several tests use isValid() to prove that a
// dialog stored nothing.
QVariant stored(const char *key)
{
    const std::unique_ptr<QSettings> s(open_exclusion_settings());
    return s->value(QLatin1String(key));
}

// Label texts are rich text with colour spans and &nbsp; entities. Rendering them through
// QTextDocument gives the text a user reads, which is what the summary and total checks compare.
QString plain(const QLabel *label)
{
    QTextDocument doc;
    doc.setHtml(label->text());
    return doc.toPlainText();
}

// Both dialogs embed one ExclusionCodeList under the object name "exclusion_code_list", so this
// helper and code_box serve either dialog. checked_codes comes back in the list's order, not the
// order ticked.
QStringList checked_codes(QObject &dialog) { return child<ExclusionCodeList>(dialog, "exclusion_code_list")->checked_codes(); }

QCheckBox *code_box(QObject &dialog, const QString &code)
{
    return child<ExclusionCodeList>(dialog, "exclusion_code_list")->box_for(code);
}

// The comma-joined form of the nine defaults as the confirmation dialog stores them. It includes
// 61, which the legacy lists below lack.
const QString kDefaultText = QStringLiteral("22,23,24,28,36,61,70,86,87");
// QTextDocument gives a non-breaking blank back as a plain one.
const QString kBar = QStringLiteral(" | ");

}  // namespace

// ---------------------------------------------------------------- confirmation dialog

TEST(BatchRenameConfirmDialog, FirstRunDefaults)
{
    // The empty-store check at the end needs the test to start with no stored keys, so the
    // TempHome comes before anything that opens the settings.
    TempHome home;
    const auto items = sample_items();
    BatchRenameConfirmDialog d(items);
    d.show();

    EXPECT_EQ(d.windowTitle(), "Xác Nhận Đổi Tên Hàng Loạt");
    EXPECT_GE(d.minimumWidth(), 640);
    EXPECT_GE(d.minimumHeight(), 560);
    EXPECT_TRUE(child<QRadioButton>(d, "rb_exclude")->isChecked());
    EXPECT_FALSE(child<QCheckBox>(d, "chk_unaccent")->isChecked());
    EXPECT_EQ(checked_codes(d), DEFAULT_EXCLUDED_CODES);
    EXPECT_TRUE(child<QGroupBox>(d, "group_exclusions")->isEnabled());
    // 104 is the size of the code list and 9 is the number of default codes.
    EXPECT_EQ(child<QGroupBox>(d, "group_exclusions")->title(),
              "Danh sách các mã tài liệu LOẠI TRỪ (104 mã - Đã chọn: 9/104 mã)");
    EXPECT_EQ(plain(child<QLabel>(d, "lbl_total")), "Tổng số file sẵn sàng đổi tên: 5 file");

    // The result is a pair: the items to rename first, the items kept second. 86dh is kept
    // although "86dh" is not itself one of the default codes.
    const auto [to_rename, kept] = d.get_filtered_items();
    EXPECT_EQ(original_names(kept), QStringList({"22 ky luat.pdf", "86. Bằng khen.pdf", "86dh giay khen.pdf"}));
    EXPECT_EQ(original_names(to_rename), QStringList({"6123 nhan xet.pdf", "05 ket nap.pdf"}));
    // In exclude mode the excluded set equals the ticked codes, given here as a QSet.
    EXPECT_EQ(d.get_excluded_codes(), QSet<QString>(DEFAULT_EXCLUDED_CODES.begin(), DEFAULT_EXCLUDED_CODES.end()));

    const QString summary = child<QLabel>(d, "lbl_summary")->text();
    EXPECT_EQ(plain(child<QLabel>(d, "lbl_summary")),
              "✨ Sẽ đổi tên: 2 file" + kBar + "🚫 Loại trừ chừa lại: 3 file");
    // The colour checks read the raw label text: green on the rename count, red on the kept count,
    // joined by &nbsp;|&nbsp;.
    EXPECT_TRUE(summary.contains("&nbsp;|&nbsp;"));
    EXPECT_TRUE(summary.contains("#16A34A"));
    EXPECT_TRUE(summary.contains("#DC2626"));

    // Opening writes nothing.
    const std::unique_ptr<QSettings> s(open_exclusion_settings());
    EXPECT_TRUE(s->allKeys().isEmpty());
}

// Two stored forms of the old eight-code list are covered: a comma string and an unordered
// QStringList. Both are replaced by the current defaults, which add 61. Only excluded_codes is
// written back; mode and unaccent_no_spaces stay absent.
TEST(BatchRenameConfirmDialog, LegacyListIsReplacedAndWrittenBack)
{
    for (const QVariant &legacy : {QVariant(QString("22,23,24,28,36,70,86,87")),
                                   QVariant(QStringList{"87", "22", "23", "24", "28", "36", "70", "86"})}) {
        // Each form gets its own TempHome, so the first form's rewrite cannot satisfy the second
        // form's checks.
        TempHome home;
        store({{"excluded_codes", legacy}});
        BatchRenameConfirmDialog d(sample_items());
        EXPECT_TRUE(code_box(d, "61")->isChecked());
        EXPECT_EQ(checked_codes(d), DEFAULT_EXCLUDED_CODES);
        // The rewrite uses the comma-string form even when the legacy value was stored as a list.
        EXPECT_EQ(stored("excluded_codes"), kDefaultText);
        EXPECT_FALSE(stored("mode").isValid());
        EXPECT_FALSE(stored("unaccent_no_spaces").isValid());
    }
}

// A stored empty string is not a missing key. A missing key gives the defaults, as
// FirstRunDefaults shows. An empty value ticks nothing, so all five items go to rename.
TEST(BatchRenameConfirmDialog, StoredEmptyListExcludesNothing)
{
    TempHome home;
    store({{"excluded_codes", QString()}});
    BatchRenameConfirmDialog d(sample_items());
    EXPECT_TRUE(checked_codes(d).isEmpty());
    const auto [to_rename, kept] = d.get_filtered_items();
    EXPECT_EQ(to_rename.size(), 5u);
    EXPECT_TRUE(kept.empty());
    EXPECT_EQ(stored("excluded_codes"), QString(""));
}

// The loading rules, case by case. Only the exact text "ALL" selects all mode; "all", "EXCLUDE",
// "?", a list and no value give exclude mode. Unaccent is on for "true", "True", "1" and a bool
// true. It is off for "yes", "false" and an int 1.
TEST(BatchRenameConfirmDialog, LoadsModeAndUnaccentLeniently)
{
    struct Case {
        QVariant mode;
        QVariant unaccent;
        bool all;
        bool unaccent_on;
    };
    const Case cases[] = {
        {QString("ALL"), QString("true"), true, true},
        {QString("all"), QString("True"), false, true},
        {QString("EXCLUDE"), QString("1"), false, true},
        {QString("?"), QString("yes"), false, false},
        {QStringList{"ALL"}, QString("false"), false, false},
        {QVariant(), QVariant(true), false, true},
        {QVariant(), QVariant(1), false, false},
    };
    for (const auto &c : cases) {
        TempHome home;
        QSettings *s = open_exclusion_settings();
        // An invalid mode in the table means the key is left absent, which covers the no-mode
        // rows.
        if (c.mode.isValid())
            s->setValue("mode", c.mode);
        s->setValue("unaccent_no_spaces", c.unaccent);
        // Held open so in-memory typed values (bool, int) reach the dialog as stored.
        BatchRenameConfirmDialog d(sample_items());
        EXPECT_EQ(child<QRadioButton>(d, "rb_all")->isChecked(), c.all) << c.mode.toString().toStdString();
        EXPECT_EQ(child<QRadioButton>(d, "rb_exclude")->isChecked(), !c.all);
        EXPECT_EQ(child<QCheckBox>(d, "chk_unaccent")->isChecked(), c.unaccent_on)
            << c.unaccent.toString().toStdString();
        // The exclusion group is enabled exactly when exclude mode is chosen.
        EXPECT_EQ(child<QGroupBox>(d, "group_exclusions")->isEnabled(), !c.all);
        delete s;
    }
}

// One tick stores all three keys. After ticking 05, mode "EXCLUDE" and unaccent "false" appear in
// the store although the user changed neither.
TEST(BatchRenameConfirmDialog, EachTickSavesAllThreeKeys)
{
    TempHome home;
    BatchRenameConfirmDialog d(sample_items());
    d.show();

    code_box(d, "05")->click();
    EXPECT_EQ(stored("mode"), QString("EXCLUDE"));
    // 05 is stored ahead of 22. The stored list follows the code list's order, not the order of
    // clicks.
    EXPECT_EQ(stored("excluded_codes"), QString("05,") + kDefaultText);
    EXPECT_EQ(stored("unaccent_no_spaces"), QString("false"));
    EXPECT_EQ(child<QGroupBox>(d, "group_exclusions")->title(),
              "Danh sách các mã tài liệu LOẠI TRỪ (104 mã - Đã chọn: 10/104 mã)");
    // With 05 also excluded, only 6123 is left to rename, so the counts are 1 and 4.
    EXPECT_EQ(plain(child<QLabel>(d, "lbl_summary")),
              "✨ Sẽ đổi tên: 1 file" + kBar + "🚫 Loại trừ chừa lại: 4 file");

    code_box(d, "22")->click();
    // Unticking 22 removes it and leaves the others in place, 05 still first.
    EXPECT_EQ(stored("excluded_codes"), QString("05,23,24,28,36,61,70,86,87"));

    // The unaccent box also saves on click, and the codes stay as they were.
    child<QCheckBox>(d, "chk_unaccent")->click();
    EXPECT_EQ(stored("unaccent_no_spaces"), QString("true"));
    EXPECT_EQ(stored("excluded_codes"), QString("05,23,24,28,36,61,70,86,87"));
}

// Filter "8" hides 01. Select all still ticks every box, hidden ones included, so the result is
// the full exclusion_list_codes().
TEST(BatchRenameConfirmDialog, SelectButtonsReachHiddenBoxesAndSaveOnce)
{
    TempHome home;
    BatchRenameConfirmDialog d(sample_items());
    d.show();
    child<QLineEdit>(d, "txt_filter")->setText("8");
    ASSERT_TRUE(code_box(d, "01")->isHidden());

    child<QPushButton>(d, "btn_select_all")->click();
    const QStringList all = checked_codes(d);
    EXPECT_EQ(all, exclusion_list_codes());
    EXPECT_EQ(stored("excluded_codes"), all.join(','));
    // The stored order is the list's numeric order: 98,99,100,101 are adjacent. A text sort would
    // put 100 and 101 before 98, as the naming dialog's save does.
    EXPECT_TRUE(stored("excluded_codes").toString().contains("98,99,100,101"));
    EXPECT_EQ(child<QGroupBox>(d, "group_exclusions")->title(),
              "Danh sách các mã tài liệu LOẠI TRỪ (104 mã - Đã chọn: 104/104 mã)");
    EXPECT_EQ(stored("mode"), QString("EXCLUDE"));

    child<QPushButton>(d, "btn_clear_all")->click();
    EXPECT_TRUE(checked_codes(d).isEmpty());
    EXPECT_EQ(stored("excluded_codes"), QString(""));
    // With nothing excluded, all five sample items go to rename.
    EXPECT_EQ(d.get_filtered_items().first.size(), 5u);
}

// A mode switch alone is not saved, but it takes effect at once: the group is disabled, the
// excluded set is empty and every item is renamed. The earlier tick stays in the store, and start
// writes mode "ALL" beside it.
TEST(BatchRenameConfirmDialog, AllModeRenamesEverythingAndKeepsTicksStored)
{
    TempHome home;
    const auto items = sample_items();
    BatchRenameConfirmDialog d(items);
    d.show();
    code_box(d, "05")->click();
    const QVariant ticks = stored("excluded_codes");

    child<QRadioButton>(d, "rb_all")->click();
    EXPECT_EQ(stored("mode"), QString("EXCLUDE"));   // a mode change alone is not stored
    EXPECT_FALSE(child<QGroupBox>(d, "group_exclusions")->isEnabled());
    EXPECT_TRUE(d.get_excluded_codes().isEmpty());
    const auto [to_rename, kept] = d.get_filtered_items();
    EXPECT_EQ(original_names(to_rename), original_names(items));
    EXPECT_TRUE(kept.empty());
    EXPECT_EQ(plain(child<QLabel>(d, "lbl_summary")), "✨ Sẽ đổi tên: 5 file (Không loại trừ file nào)");
    // A disabled box ignores the click, so the stored ticks match the snapshot taken before the
    // switch.
    code_box(d, "01")->click();   // disabled in this mode
    EXPECT_FALSE(code_box(d, "01")->isChecked());

    child<QPushButton>(d, "btn_start")->click();
    EXPECT_EQ(d.result(), QDialog::Accepted);
    // Start is what saves the mode; it rewrites the codes and unaccent with their current values.
    EXPECT_EQ(stored("mode"), QString("ALL"));
    EXPECT_EQ(stored("excluded_codes"), ticks);
    EXPECT_EQ(stored("unaccent_no_spaces"), QString("false"));
}

// The tick of 61 was saved the moment it was clicked. Cancel leaves that value and never writes
// the unsaved switch to all mode. The result reads like the legacy list, yet this dialog does not
// rewrite it.
TEST(BatchRenameConfirmDialog, CancelRejectsButEarlierTicksStay)
{
    TempHome home;
    BatchRenameConfirmDialog d(sample_items());
    d.show();
    code_box(d, "61")->click();
    child<QRadioButton>(d, "rb_all")->click();
    child<QPushButton>(d, "btn_cancel")->click();
    EXPECT_EQ(d.result(), QDialog::Rejected);
    EXPECT_EQ(stored("excluded_codes"), QString("22,23,24,28,36,70,86,87"));
    EXPECT_EQ(stored("mode"), QString("EXCLUDE"));
}

// With unaccent on and the defaults excluded, excluded items are renamed to a plain form of their
// own names, not to the proposal. "22 ky luat.pdf" becomes "22.ky_luat.pdf", while 6123 and 05
// keep their proposals. Item 07 has no proposal, so "07 Quyết định.pdf" becomes
// "07.Quyet_dinh.pdf".
TEST(BatchRenameConfirmDialog, UnaccentFilteredItems)
{
    TempHome home;
    store({{"unaccent_no_spaces", QString("true")}});
    auto items = sample_items();
    items.push_back(ready_item("07", "07 Quyết định.pdf", ""));   // no proposal: its own name is used
    const auto before = items;
    BatchRenameConfirmDialog d(items);

    const auto [to_rename, kept] = d.get_filtered_items();
    // Excluded files are renamed too when their names change.
    EXPECT_TRUE(kept.empty());
    EXPECT_EQ(original_names(to_rename),
              QStringList({"22 ky luat.pdf", "6123 nhan xet.pdf", "86. Bằng khen.pdf", "86dh giay khen.pdf",
                           "05 ket nap.pdf", "07 Quyết định.pdf"}));

    struct Expect {
        const char *new_name;
        const char *new_path;
        const char *display_new;
    };
    // Rows in input order, with paths rebuilt under each item's folder. For example, 86 in "Chi bo
    // 1" gets "/data/unit/Chi bo 1/86.Bang_khen.pdf".
    const Expect expected[] = {
        {"22.ky_luat.pdf", "/data/unit/22.ky_luat.pdf", "22.ky_luat.pdf"},
        {"6123.Nhan_xet.pdf", "/data/unit/Chi bo 1/6123.Nhan_xet.pdf", "Chi bo 1/6123.Nhan_xet.pdf"},
        {"86.Bang_khen.pdf", "/data/unit/Chi bo 1/86.Bang_khen.pdf", "Chi bo 1/86.Bang_khen.pdf"},
        {"86dh.giay_khen.pdf", "/data/unit/86dh.giay_khen.pdf", "86dh.giay_khen.pdf"},
        {"05.QD_ket_nap_dang_vien.pdf", "/data/unit/05.QD_ket_nap_dang_vien.pdf", "05.QD_ket_nap_dang_vien.pdf"},
        {"07.Quyet_dinh.pdf", "/data/unit/07.Quyet_dinh.pdf", "07.Quyet_dinh.pdf"},
    };
    ASSERT_EQ(to_rename.size(), std::size(expected));
    for (size_t i = 0; i < to_rename.size(); ++i) {
        EXPECT_EQ(to_rename[i].new_name, expected[i].new_name);
        EXPECT_EQ(to_rename[i].new_path, expected[i].new_path);
        EXPECT_EQ(to_rename[i].display_new, expected[i].display_new);
        EXPECT_EQ(to_rename[i].status, PreviewStatus::READY);
    }
    // The caller's items keep their original proposals; the renamed names exist only in the
    // returned copies.
    for (size_t i = 0; i < items.size(); ++i) {
        EXPECT_EQ(items[i].new_name, before[i].new_name);
        EXPECT_EQ(items[i].new_path, before[i].new_path);
    }

    // Unaccent adds a third blue part to the summary. The kept count still shows, at 0.
    EXPECT_EQ(plain(child<QLabel>(d, "lbl_summary")),
              "✨ Sẽ đổi tên: 6 file" + kBar + "🚫 Loại trừ chừa lại: 0 file" + kBar +
                  " 🔤 Không dấu, không khoảng trắng");
    EXPECT_TRUE(child<QLabel>(d, "lbl_summary")->text().contains("#2563EB"));
}

// Excluded file 22 already has a plain name, so it stays in kept unchanged, proposal and all.
// Excluded file 86 has a name that changes, so it is renamed to "86.Bang_khen.pdf" from its own
// name instead of the "_2" proposal.
TEST(BatchRenameConfirmDialog, UnaccentKeepsAlreadyPlainExcludedNames)
{
    TempHome home;
    store({{"unaccent_no_spaces", QString("true")}, {"excluded_codes", QString("22,86")}});
    const std::vector<PreviewItem> items = {ready_item("22", "22.QD_ky_luat.pdf", "22.QD_ky_luat_Dang.pdf"),
                                            ready_item("86", "86. Bằng khen.pdf", "86.Bang_khen_2.pdf")};
    BatchRenameConfirmDialog d(items);
    const auto [to_rename, kept] = d.get_filtered_items();
    ASSERT_EQ(kept.size(), 1u);
    EXPECT_EQ(kept[0].original_name, "22.QD_ky_luat.pdf");
    EXPECT_EQ(kept[0].new_name, "22.QD_ky_luat_Dang.pdf");   // the item itself, untouched
    ASSERT_EQ(to_rename.size(), 1u);
    EXPECT_EQ(to_rename[0].new_name, "86.Bang_khen.pdf");   // its own name, not the proposal

    // In all mode the summary counts both files and keeps the unaccent part.
    child<QRadioButton>(d, "rb_all")->click();
    EXPECT_EQ(plain(child<QLabel>(d, "lbl_summary")), "✨ Sẽ đổi tên: 2 file (Không loại trừ file nào)" + kBar +
                                                           " 🔤 Không dấu, không khoảng trắng");
}

// Labels read "[code] " plus the rule's name with underscores shown as blanks ("01.Ly_lich" gives
// "01.Ly lich"). A code without a rule shows as "Mã" plus the code. The filter matches label text
// too: "8" shows 05 through "05.Mau_so_8".
TEST(BatchRenameConfirmDialog, FilterAndLabels)
{
    TempHome home;
    const auto rules = std::make_shared<RuleMap>(RuleMap{{"01", "01.Ly_lich"}, {"05", "05.Mau_so_8"}});
    BatchRenameConfirmDialog d(sample_items(), nullptr, rules);
    EXPECT_EQ(code_box(d, "01")->text(), "[01] 01.Ly lich");
    EXPECT_EQ(code_box(d, "104")->text(), "[104] Mã 104");

    auto *filter = child<QLineEdit>(d, "txt_filter");
    filter->setText("8");
    QStringList shown;
    for (const QString &code : exclusion_list_codes())
        if (!code_box(d, code)->isHidden())
            shown << code;
    EXPECT_EQ(shown, QStringList({"05", "08", "18", "28", "38", "48", "58", "68", "78", "80", "81", "82", "83", "84",
                                  "85", "86", "87", "88", "89", "98"}));
    EXPECT_TRUE(code_box(d, "28")->isChecked());
    // Ticked codes stay ticked while their boxes are hidden.
    EXPECT_TRUE(code_box(d, "22")->isChecked());   // hidden boxes keep their ticks

    // Surrounding blanks are trimmed and case is ignored, so "  LY LICH " finds the label "01.Ly
    // lich" and hides 05.
    filter->setText("  LY LICH ");
    EXPECT_FALSE(code_box(d, "01")->isHidden());
    EXPECT_TRUE(code_box(d, "05")->isHidden());
    filter->setText("");
    EXPECT_FALSE(code_box(d, "104")->isHidden());
}

// An empty rule map falls back to the built-in rules, so 02 gets a named label instead of the bare
// code form.
TEST(BatchRenameConfirmDialog, EmptyRulesFallBackToBuiltins)
{
    TempHome home;
    BatchRenameConfirmDialog d(sample_items(), nullptr, std::make_shared<RuleMap>());
    EXPECT_TRUE(code_box(d, "02")->text().startsWith("[02] 02.Ly lich dang vien"));
}

// ---------------------------------------------------------------- naming-exclusion dialog

TEST(NamingExclusionDialog, SaveSortsAsTextAndLeavesOtherKeys)
{
    // The naming dialog leaves mode and unaccent alone when it saves. These two values are stored
    // first so the end of the test can prove that.
    TempHome home;
    store({{"mode", QString("ALL")}, {"unaccent_no_spaces", QString("true")}});
    // The list passed in decides the opening ticks, here only 11. With null rules every label is
    // the bare code form, as 05 shows.
    NamingExclusionDialog d(nullptr, {"11"});
    EXPECT_EQ(d.windowTitle().toStdString(), std::string("⚙️ SETTING CÁC MÃ LOẠI TRỪ KHÔNG CHUẨN HÓA TÊN 7402"));
    EXPECT_EQ(d.size(), QSize(620, 560));
    EXPECT_FALSE(d.windowFlags() & Qt::WindowContextHelpButtonHint);
    EXPECT_EQ(checked_codes(d), QStringList({"11"}));
    EXPECT_EQ(code_box(d, "05")->text(), "[05] Mã 05");

    d.show();
    code_box(d, "100")->click();
    code_box(d, "05")->click();
    // Ticks are not saved as they happen. get_excluded_codes still returns the opening list until
    // the save button is pressed.
    EXPECT_FALSE(stored("excluded_codes").isValid());   // nothing stored before the save button
    EXPECT_EQ(d.get_excluded_codes(), QStringList({"11"}));

    child<QPushButton>(d, "btn_save")->click();
    EXPECT_EQ(d.result(), QDialog::Accepted);
    // Save sorts the codes as text: "100" comes before "11" because the first characters tie and
    // '0' sorts before '1'.
    EXPECT_EQ(d.get_excluded_codes(), QStringList({"05", "100", "11"}));
    EXPECT_EQ(stored("excluded_codes"), QString("05,100,11"));
    EXPECT_EQ(stored("mode"), QString("ALL"));
    EXPECT_EQ(stored("unaccent_no_spaces"), QString("true"));
}

// An empty list means the ticks come from the store. "23, 87" with its blank still parses to 23
// and 87. Cancel rejects and leaves the stored text exactly as it was.
TEST(NamingExclusionDialog, WithoutAListShowsTheStoredSet)
{
    TempHome home;
    store({{"excluded_codes", QString("23, 87")}});
    NamingExclusionDialog d(std::make_shared<RuleMap>(), {});
    EXPECT_EQ(checked_codes(d), QStringList({"23", "87"}));
    EXPECT_EQ(d.get_excluded_codes(), QStringList({"23", "87"}));
    child<QPushButton>(d, "btn_cancel")->click();
    EXPECT_EQ(d.result(), QDialog::Rejected);
    EXPECT_EQ(stored("excluded_codes"), QString("23, 87"));
}

// The naming dialog maps the old eight-code list to the current defaults, whether it is read from
// the store or passed in any order. Unlike the confirmation dialog, it does not write the defaults
// back.
TEST(NamingExclusionDialog, LegacyIsReadAsDefaultWithoutWriting)
{
    TempHome home;
    store({{"excluded_codes", QString("22,23,24,28,36,70,86,87")}});
    NamingExclusionDialog from_store(nullptr);
    EXPECT_EQ(checked_codes(from_store), DEFAULT_EXCLUDED_CODES);
    NamingExclusionDialog from_list(nullptr, {"87", "86", "70", "36", "28", "24", "23", "22"});
    EXPECT_EQ(checked_codes(from_list), DEFAULT_EXCLUDED_CODES);
    EXPECT_EQ(stored("excluded_codes"), QString("22,23,24,28,36,70,86,87"));
}

// Box colours are fixed by the ticks the dialog opened with. 22 stays red after clear all, and 23
// stays slate after select all. Neither button stores anything.
TEST(NamingExclusionDialog, LookFollowsTheOpeningTicksOnly)
{
    TempHome home;
    NamingExclusionDialog d(nullptr, {"22"});
    d.show();
    EXPECT_TRUE(code_box(d, "22")->styleSheet().contains("#DC2626"));
    EXPECT_TRUE(code_box(d, "23")->styleSheet().contains("#334155"));
    child<QPushButton>(d, "btn_select_all")->click();
    EXPECT_EQ(checked_codes(d), exclusion_list_codes());
    EXPECT_TRUE(code_box(d, "23")->styleSheet().contains("#334155"));
    child<QPushButton>(d, "btn_clear_all")->click();
    EXPECT_TRUE(checked_codes(d).isEmpty());
    EXPECT_TRUE(code_box(d, "22")->styleSheet().contains("#DC2626"));
    EXPECT_FALSE(stored("excluded_codes").isValid());

    // Saving with nothing ticked stores an empty string, not a missing key.
    child<QPushButton>(d, "btn_save")->click();
    EXPECT_EQ(stored("excluded_codes"), QString(""));
    EXPECT_TRUE(d.get_excluded_codes().isEmpty());
}

// ---------------------------------------------------------------- both dialogs at their size

// At the size each opens with, every code's label shows whole in the list's
// width (a long one over two lines), without a sideways scroll.
TEST(ExclusionCodeLists, ShowEveryLabelWholeWithoutASidewaysScroll)
{
    TempHome home;
    BatchRenameConfirmDialog confirm(sample_items());
    // The confirmation dialog is checked at its minimum size. The naming dialog is checked at the
    // size it opens with.
    confirm.resize(confirm.minimumSize());
    // Built-in rules give real catalogue labels, some long enough to need two lines.
    NamingExclusionDialog naming(RulesetManager::get_builtin_rules());
    for (QDialog *d : {static_cast<QDialog *>(&confirm), static_cast<QDialog *>(&naming)}) {
        SCOPED_TRACE(d->windowTitle().toStdString());
        d->show();
        pump();
        auto *list = child<ExclusionCodeList>(*d, "exclusion_code_list");
        const auto *area = child<QScrollArea>(*list, "scroll_codes");
        EXPECT_FALSE(horizontal_scroll_bar_shown(area));
        QStringList too_wide;
        int wrapped = 0;
        for (const QCheckBox *box : list->boxes()) {
            // A box whose right edge reaches the viewport's width does not show its label whole.
            if (box->geometry().right() >= area->viewport()->width())
                too_wide << box->text();
            // Counts boxes taller than the first one; the first label is expected to fit on one
            // line.
            wrapped += box->height() > list->boxes().front()->height() ? 1 : 0;
        }
        EXPECT_EQ(too_wide, QStringList());
        EXPECT_GT(wrapped, 0) << "the longest labels take two lines";
        EXPECT_EQ(clipped_text_after_layout(d), QString());
    }
}

// ---------------------------------------------------------------- both dialogs on one store

TEST(ExclusionSettings, RoundTripThroughTheStore)
{
    // Both dialogs share one store in this TempHome, so each block reads what the block before it
    // saved.
    TempHome home;
    {
        BatchRenameConfirmDialog d(sample_items());
        d.show();
        child<QPushButton>(d, "btn_clear_all")->click();
        code_box(d, "104")->click();
        code_box(d, "07")->click();
        child<QCheckBox>(d, "chk_unaccent")->click();
        child<QRadioButton>(d, "rb_all")->click();
        // Start saves mode ALL, unaccent true and the ticks 07 and 104. The dialog goes out of
        // scope at the block's end.
        child<QPushButton>(d, "btn_start")->click();
    }
    {
        const std::unique_ptr<QSettings> s(open_exclusion_settings());
        EXPECT_EQ(read_stored_exclusions(*s), QSet<QString>({"07", "104"}));
        // The codes are stored in list order, "07,104".
        EXPECT_EQ(s->value("excluded_codes"), QString("07,104"));
    }
    {
        NamingExclusionDialog d(nullptr);
        EXPECT_EQ(checked_codes(d), QStringList({"07", "104"}));
        d.show();
        code_box(d, "11")->click();
        child<QPushButton>(d, "btn_save")->click();
        // The naming dialog's save sorts as text, so the store now holds "07,104,11".
        EXPECT_EQ(d.get_excluded_codes(), QStringList({"07", "104", "11"}));
    }
    BatchRenameConfirmDialog again(sample_items());
    EXPECT_TRUE(child<QRadioButton>(again, "rb_all")->isChecked());
    EXPECT_TRUE(child<QCheckBox>(again, "chk_unaccent")->isChecked());
    // The new confirmation dialog reads all three keys. It shows the ticks in list order, 07, 11,
    // 104, not in the stored text order.
    EXPECT_EQ(checked_codes(again), QStringList({"07", "11", "104"}));
}
