// The rule catalogue tab: search, add, update, delete, reset, import and export,
// each change reaching the engine and the preview at once.

#include "engine/rule_search.h"
#include "support_gui/window_fixture.h"

#include <QDir>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QPlainTextEdit>

using namespace guitest;

namespace {

// Drives the rule catalogue tab of the window fixture by typing into its named line edits and
// clicking its buttons. It then checks both the table_rules rows and the rule map held by the
// renamer engine, so each edit is shown to reach the engine at once. No dialog appears: prompts
// answers message boxes and file pickers from queued replies and records each request, which the
// tests read back for titles, texts, filters and suggested names. The helpers read codes from
// column 0 and templates from column 1 of the table, and template_of gives an empty string for an
// unknown code.
class RulesTabTest : public WindowTest {
protected:
    QTableWidget *table() const { return find<QTableWidget>("table_rules"); }
    QStringList codes() const { return column(table(), 0); }
    QString template_of(const QString &code) const
    {
        const int row = static_cast<int>(codes().indexOf(code));
        return row < 0 ? QString() : table()->item(row, 1)->text();
    }
    void add(const QString &code, const QString &title)
    {
        find<QLineEdit>("txt_rule_code")->setText(code);
        find<QLineEdit>("txt_rule_title")->setText(title);
        find<QPushButton>("btn_add_rule")->click();
    }
    QString engine_rule(const QString &code) const { return w->renamer_engine->rules()->value(code); }
};

}  // namespace

TEST_F(RulesTabTest, ShowsTheCatalogueInRuleOrderAndFiltersIt)
{
    // The table must list every rule and keep rule_less order for each neighbouring pair, not
    // plain string order.
    const RuleMap &rules = *w->rules_manager->get_rules();
    ASSERT_EQ(table()->rowCount(), rules.size());
    const QStringList all = codes();
    for (int i = 1; i < all.size(); ++i)
        EXPECT_TRUE(rule_less(all[i - 1], all[i])) << all[i - 1].toStdString() << " " << all[i].toStdString();
    EXPECT_EQ(table()->item(0, 0)->textAlignment(), Qt::AlignCenter);

    const struct {
        QString query;
        QString must_show;
    } cases[] = {{"86", "86dh"}, {"  DAI_HOC ", "86dh"}, {"dai hoc", "86dh"}, {"07a", "07a"}};
    for (const auto &c : cases) {
        find<QLineEdit>("txt_rule_search")->setText(c.query);
        EXPECT_TRUE(codes().contains(c.must_show)) << c.query.toStdString();
        for (int row = 0; row < table()->rowCount(); ++row)
            EXPECT_TRUE(rule_matches_query(table()->item(row, 0)->text(), table()->item(row, 1)->text(), c.query));
    }
    // Clearing the filter brings back the full list in its original order.
    find<QLineEdit>("txt_rule_search")->clear();
    EXPECT_EQ(codes(), all);
}

TEST_F(RulesTabTest, AddUpdateAndDeleteReachTheEngine)
{
    // The title is turned into a template, so "105. Giay khen" becomes "105.Giay_khen", and the
    // new row lands right after 104.
    add("105", "105. Giay khen");
    EXPECT_EQ(template_of("105"), "105.Giay_khen");
    EXPECT_EQ(codes().indexOf("105"), codes().indexOf("104") + 1);
    EXPECT_EQ(engine_rule("105"), "105.Giay_khen");
    // A successful add empties both fields for the next entry.
    EXPECT_TRUE(find<QLineEdit>("txt_rule_code")->text().isEmpty());
    EXPECT_TRUE(find<QLineEdit>("txt_rule_title")->text().isEmpty());

    const qsizetype rows = codes().size();
    // Adding a code that already exists replaces its template in place with no second row, giving
    // "07.Quyet_dinh_khac" in both the table and the engine.
    add("07a", "07a Quyet dinh khac");
    EXPECT_EQ(codes().size(), rows);
    EXPECT_EQ(codes().count("07a"), 1);
    EXPECT_EQ(template_of("07a"), "07.Quyet_dinh_khac");
    EXPECT_EQ(engine_rule("07a"), "07.Quyet_dinh_khac");

    // Delete trims the code first, so the padded text still removes 86dh from both the table and
    // the engine.
    find<QLineEdit>("txt_rule_code")->setText(" 86dh ");
    find<QPushButton>("btn_delete_rule")->click();
    EXPECT_FALSE(codes().contains("86dh"));
    EXPECT_FALSE(w->renamer_engine->rules()->contains("86dh"));
    EXPECT_TRUE(find<QLineEdit>("txt_rule_code")->text().isEmpty());

    // Empty fields change nothing.
    add("", "abc");
    add("200", "  ");
    find<QPushButton>("btn_delete_rule")->click();
    // Only the earlier delete shrank the table, so the blank code, the blank title and the delete
    // with an empty field each left it unchanged.
    EXPECT_EQ(codes().size(), rows - 1);
}

TEST_F(RulesTabTest, SelectingARowAndAddingKeepsItsTemplate)
{
    const int row = static_cast<int>(codes().indexOf("37"));
    const QString before = template_of("37");
    // Clicking the template cell fills the code field and puts the current template into the title
    // field.
    emit table()->itemClicked(table()->item(row, 1));
    EXPECT_EQ(find<QLineEdit>("txt_rule_code")->text(), "37");
    EXPECT_EQ(find<QLineEdit>("txt_rule_title")->text(), before);
    // Re-adding that template must leave it unchanged rather than put the code in front a second
    // time.
    find<QPushButton>("btn_add_rule")->click();
    EXPECT_EQ(template_of("37"), before);
}

TEST_F(RulesTabTest, ResetAsksFirst)
{
    add("105", "105. Giay khen");
    // The first confirmation is answered No; its default button must also be No, so pressing Enter
    // does not reset.
    prompts.answer_standard(QMessageBox::No);
    find<QPushButton>("btn_reset_rules")->click();
    ASSERT_EQ(prompts.messages.size(), 1);
    EXPECT_EQ(prompts.messages[0].title, "Xác nhận khôi phục");
    EXPECT_EQ(prompts.messages[0].default_standard, QMessageBox::No);
    EXPECT_TRUE(codes().contains("105"));

    prompts.answer_standard(QMessageBox::Yes);
    find<QPushButton>("btn_reset_rules")->click();
    EXPECT_FALSE(codes().contains("105"));
    EXPECT_FALSE(w->renamer_engine->rules()->contains("105"));
    // After the reset the engine holds the very same rules object as the manager, compared by
    // pointer.
    EXPECT_EQ(w->renamer_engine->rules(), w->rules_manager->get_rules());
    EXPECT_EQ(prompts.messages.last().title, "Khôi Phục Mặc Định");
    EXPECT_EQ(prompts.messages.last().text, "Đã khôi phục bộ quy tắc chuẩn về mặc định thành công!");
}

TEST_F(RulesTabTest, ImportReportsItsOutcome)
{
    const QString bad = root.filePath("bad.txt");
    // A comment line and a line with no separator give no valid rule, so the import fails with an
    // error box.
    testutil::write_file(bad, QByteArray("# nothing here\nno separator\n"));
    prompts.files.push_back({bad});
    find<QPushButton>("btn_import_rules")->click();
    EXPECT_EQ(prompts.file_requests.last().caption, "Nhập tệp bộ quy tắc");
    EXPECT_EQ(prompts.file_requests.last().filter, "JSON Files (*.json);;Text Files (*.txt)");
    EXPECT_EQ(prompts.messages.last().title, "Lỗi Nhập Quy Tắc");
    EXPECT_EQ(prompts.messages.last().text,
              "✖ Không thể nạp tệp quy tắc:\nKhông tìm thấy quy tắc hợp lệ nào trong tệp để nạp.");

    const QString good = root.filePath("moi.txt");
    // Both "=" and "|" are accepted as separators, loading two rules that reach the engine and the
    // table.
    testutil::write_file(good, QByteArray("105 = Giay khen\n106 | Bang ghi cong\n"));
    prompts.files.push_back({good});
    find<QPushButton>("btn_import_rules")->click();
    EXPECT_EQ(prompts.messages.last().title, "Nhập Quy Tắc Thành Công");
    EXPECT_EQ(prompts.messages.last().text, "✔ Đã nạp thành công 2 quy tắc.\n\nĐã nạp từ tệp: moi.txt\n"
                                            "Bộ máy đổi tên đã được đồng bộ thời gian thực!");
    EXPECT_EQ(engine_rule("106"), "106.Bang_ghi_cong");
    EXPECT_TRUE(codes().contains("106"));

    const qsizetype boxes = prompts.messages.size();
    // No reply is queued, so the picker returns nothing and no message box is shown.
    find<QPushButton>("btn_import_rules")->click();   // cancelled
    EXPECT_EQ(prompts.messages.size(), boxes);
}

TEST_F(RulesTabTest, ExportWritesTheCatalogue)
{
    const QString target = root.filePath("QuyTac.txt");
    prompts.files.push_back({target});
    find<QPushButton>("btn_export_rules")->click();
    EXPECT_EQ(prompts.file_requests.last().caption, "Xuất tệp bộ quy tắc");
    EXPECT_EQ(prompts.file_requests.last().directory, "QuyTacVelmoran.json");
    EXPECT_EQ(prompts.messages.last().title, "Xuất Quy Tắc Thành Công");
    EXPECT_TRUE(prompts.messages.last().text.endsWith("\n\nTệp đã lưu tại:\n" + target));
    EXPECT_TRUE(testutil::read_file(target).contains("86dh = 86.Bang_dai_hoc"));

    // A target inside folders that do not exist makes the write fail and shows the export error.
    prompts.files.push_back({root.filePath("missing/dir/x.json")});
    find<QPushButton>("btn_export_rules")->click();
    EXPECT_EQ(prompts.messages.last().title, "Lỗi Xuất Quy Tắc");
    EXPECT_TRUE(prompts.messages.last().text.startsWith("✖ Không thể xuất tệp quy tắc:\n"));
}

TEST_F(RulesTabTest, ARuleEditRescansThePreview)
{
    // Code 105 has no rule at first, so its file stays NO_RULE until the add triggers a rescan.
    scan(make_folder({"105 khac.pdf", "01 scan.pdf"}));
    ASSERT_EQ(item_named("105 khac.pdf")->status, PreviewStatus::NO_RULE);
    add("105", "105. Giay khen");
    ASSERT_TRUE(wait_idle());
    EXPECT_EQ(item_named("105 khac.pdf")->status, PreviewStatus::READY);
    EXPECT_EQ(item_named("105 khac.pdf")->rule_template, "105.Giay_khen");

    // Without a folder the change scans nothing.
    find<QPushButton>("btn_clear_folder")->click();
    const QString log = find<QPlainTextEdit>("txt_log")->toPlainText();
    add("106", "106. Khac");
    EXPECT_FALSE(tab().is_scanning());
    EXPECT_EQ(find<QPlainTextEdit>("txt_log")->toPlainText(), log);
}
