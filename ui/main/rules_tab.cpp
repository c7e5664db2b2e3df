/*
 * Builds the rule catalogue editor: a form for one key and its template title, a search field, a
 * two-column table, and import, export and reset buttons. Every change goes to the rules manager
 * first. after_rules_changed then passes the manager's rules to the renamer engine, redraws the
 * filtered table and emits rules_changed, in that order. Clicking a table row copies its two cells
 * into the form, and that is how an existing rule is picked for update or deletion. The table
 * shows only the entries that find_rules keeps for the current search text.
 */
#include "ui/main/rules_tab.h"

#include "engine/renamer_logic.h"
#include "engine/rule_search.h"
#include "engine/ruleset_manager.h"
#include "ui/services/prompts.h"
#include "widgets/widget_style.h"

#include <QFileInfo>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

namespace {

const QString kRuleFilters = QStringLiteral("JSON Files (*.json);;Text Files (*.txt)");
constexpr ButtonShape kRuleButtonShape{7, 16, 6};

// Makes a button with font size 9.5 and the shared rule button shape, then passes it to
// name_widget under the given name, so all of the tab's buttons are built the same way.
QPushButton *rule_button(const QString &name, const QString &text, const ButtonColours &colours)
{
    QPushButton *button = make_button(text, colours, 9.5, kRuleButtonShape);
    name_widget(button, name);
    return button;
}

QLineEdit *rule_field(const QString &name, const QString &placeholder)
{
    auto *field = new QLineEdit;
    name_widget(field, name);
    field->setPlaceholderText(placeholder);
    return field;
}

// Column 0 sizes to its keys and column 1 takes the remaining width. Clicks select whole rows, so
// a click on either cell gives on_rule_select the same row.
QTableWidget *build_rules_table()
{
    auto *table = new QTableWidget(0, 2);
    name_widget(table, QStringLiteral("table_rules"));
    table->setHorizontalHeaderLabels({QStringLiteral("Mã Số Key"), QStringLiteral("Tên Mẫu Quy Tắc Tiêu Chuẩn")});
    table->horizontalHeader()->setSectionResizeMode(0, QHeaderView::ResizeToContents);
    table->horizontalHeader()->setSectionResizeMode(1, QHeaderView::Stretch);
    table->setSelectionBehavior(QAbstractItemView::SelectRows);
    return table;
}

}  // namespace

RulesTab::RulesTab(const ShellStores &stores, QWidget *parent) : QWidget(parent), stores_(stores)
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(10, 10, 10, 10);
    layout->setSpacing(8);

    grp_rule_form = new QGroupBox(QStringLiteral("Thêm hoặc chỉnh sửa Quy tắc Mã số"));
    grp_rule_form->setObjectName(QStringLiteral("grp_rule_form"));
    auto *form = new QHBoxLayout(grp_rule_form);
    form->addWidget(new QLabel(QStringLiteral("Mã số / Mã phụ (Key):")));
    txt_rule_code = rule_field(QStringLiteral("txt_rule_code"), QStringLiteral("VD: 01, 07a, 86dh,..."));
    txt_rule_code->setMaximumWidth(120);
    form->addWidget(txt_rule_code);
    form->addWidget(new QLabel(QStringLiteral("Tên mẫu tiêu chuẩn:")));
    txt_rule_title = rule_field(QStringLiteral("txt_rule_title"), QStringLiteral("VD: 86. Bang dai hoc"));
    form->addWidget(txt_rule_title, 1);
    btn_add_rule = rule_button(QStringLiteral("btn_add_rule"), QStringLiteral("Thêm / Cập Nhật"), palette::BLUE);
    btn_delete_rule = rule_button(QStringLiteral("btn_delete_rule"), QStringLiteral("Xóa Quy Tắc"), palette::DEEP_RED);
    form->addWidget(btn_add_rule);
    form->addWidget(btn_delete_rule);
    layout->addWidget(grp_rule_form);

    auto *search_row = new QHBoxLayout;
    search_row->addWidget(new QLabel(QStringLiteral("Tìm kiếm quy tắc:")));
    txt_rule_search = rule_field(QStringLiteral("txt_rule_search"), QStringLiteral("Gõ mã số hoặc tên mẫu để lọc..."));
    search_row->addWidget(txt_rule_search);
    layout->addLayout(search_row);

    table_rules = build_rules_table();
    layout->addWidget(table_rules, 1);

    auto *tool_row = new QHBoxLayout;
    btn_import_rules = rule_button(QStringLiteral("btn_import_rules"), QStringLiteral("Nhập Tệp Quy Tắc (.json / .txt)..."),
                                   palette::GREEN);
    btn_export_rules = rule_button(QStringLiteral("btn_export_rules"), QStringLiteral("Xuất Tệp Quy Tắc (.json / .txt)..."),
                                   palette::CYAN);
    btn_reset_rules = rule_button(QStringLiteral("btn_reset_rules"), QStringLiteral("Reset bộ tiêu chí về mặc định"),
                                  palette::DEEP_RED);
    tool_row->addWidget(btn_import_rules);
    tool_row->addWidget(btn_export_rules);
    tool_row->addStretch();
    tool_row->addWidget(btn_reset_rules);
    layout->addLayout(tool_row);

    // Every change to the search text redraws the table from the catalogue. The other connections
    // send each click to its handler.
    connect(txt_rule_search, &QLineEdit::textChanged, this, &RulesTab::refresh_rules_table);
    connect(table_rules, &QTableWidget::itemClicked, this, &RulesTab::on_rule_select);
    connect(btn_add_rule, &QPushButton::clicked, this, &RulesTab::add_or_update_rule_click);
    connect(btn_delete_rule, &QPushButton::clicked, this, &RulesTab::delete_rule_click);
    connect(btn_reset_rules, &QPushButton::clicked, this, &RulesTab::reset_default_rules_click);
    connect(btn_import_rules, &QPushButton::clicked, this, &RulesTab::import_rules_file_click);
    connect(btn_export_rules, &QPushButton::clicked, this, &RulesTab::export_rules_file_click);
}

// Switches off the whole form group (both fields and the add and delete buttons), plus import and
// reset. Search and export stay usable because neither changes the catalogue.
void RulesTab::set_edits_enabled(bool enabled)
{
    for (QWidget *edit : {static_cast<QWidget *>(grp_rule_form), static_cast<QWidget *>(btn_import_rules),
                          static_cast<QWidget *>(btn_reset_rules)})
        edit->setEnabled(enabled);
}

// Rebuilds the table in place: setRowCount drops any surplus rows, and setItem replaces whatever
// item a cell already holds. Rows left from an earlier filter are overwritten rather than appended
// to. Each kept entry puts its first element in column 0 and its second in column 1.
void RulesTab::refresh_rules_table()
{
    const std::vector<RuleMap::Entry> kept = find_rules(*stores_.rules_manager.get_rules(), txt_rule_search->text());

    table_rules->setRowCount(static_cast<int>(kept.size()));
    for (int row = 0; row < static_cast<int>(kept.size()); ++row) {
        auto *code = new QTableWidgetItem(kept[static_cast<size_t>(row)].first);
        code->setTextAlignment(Qt::AlignCenter);
        code->setForeground(QColor(QStringLiteral("#2563EB")));
        table_rules->setItem(row, 0, code);
        table_rules->setItem(row, 1, new QTableWidgetItem(kept[static_cast<size_t>(row)].second));
    }
}

// Reads both cells of the clicked item's row, whichever column was clicked. A missing cell clears
// its field instead of leaving stale text there.
void RulesTab::on_rule_select(QTableWidgetItem *item)
{
    if (!item)
        return;
    const QTableWidgetItem *code = table_rules->item(item->row(), 0);
    const QTableWidgetItem *templ = table_rules->item(item->row(), 1);
    txt_rule_code->setText(code ? code->text() : QString());
    txt_rule_title->setText(templ ? templ->text() : QString());
}

// The engine receives the new rules before rules_changed is emitted, so any rescan started by that
// signal already uses them.
void RulesTab::after_rules_changed()
{
    stores_.renamer_engine.set_rules(stores_.rules_manager.get_rules());
    refresh_rules_table();
    emit rules_changed();
}

// If the trimmed key or title is empty, nothing happens. Otherwise the trimmed pair goes to
// add_or_update_rule, listeners are refreshed, and both fields are cleared.
void RulesTab::add_or_update_rule_click()
{
    const QString code = txt_rule_code->text().trimmed();
    const QString title = txt_rule_title->text().trimmed();
    if (code.isEmpty() || title.isEmpty())
        return;
    stores_.rules_manager.add_or_update_rule(code, title);
    after_rules_changed();
    txt_rule_code->clear();
    txt_rule_title->clear();
}

// Deletion needs only the key field. The title field is ignored, but it is cleared along with the
// key.
void RulesTab::delete_rule_click()
{
    const QString code = txt_rule_code->text().trimmed();
    if (code.isEmpty())
        return;
    stores_.rules_manager.delete_rule(code);
    after_rules_changed();
    txt_rule_code->clear();
    txt_rule_title->clear();
}

void RulesTab::reset_default_rules_click()
{
    // No is the default button, so confirming the dialog without choosing leaves the catalogue
    // untouched.
    const auto answer = prompts::question(
        this, QStringLiteral("Xác nhận khôi phục"),
        QStringLiteral("Bạn có chắc chắn muốn khôi phục toàn bộ danh mục quy tắc về 104+ tiêu chí mặc định ban đầu?"),
        QMessageBox::Yes | QMessageBox::No, QMessageBox::No);
    if (answer != QMessageBox::Yes)
        return;
    stores_.rules_manager.reset_to_default();
    after_rules_changed();
    prompts::information(this, QStringLiteral("Khôi Phục Mặc Định"),
                         QStringLiteral("Đã khôi phục bộ quy tắc chuẩn về mặc định thành công!"));
}

// A cancelled file dialog returns an empty path and the method stops there. If the import fails,
// after_rules_changed is skipped, so the engine and the table are not refreshed and only the error
// text is shown.
void RulesTab::import_rules_file_click()
{
    const QString path = prompts::open_file(this, QStringLiteral("Nhập tệp bộ quy tắc"), {}, kRuleFilters);
    if (path.isEmpty())
        return;
    const ImportResult result = stores_.rules_manager.import_rules_file(path);
    if (!result.ok) {
        prompts::warning(this, QStringLiteral("Lỗi Nhập Quy Tắc"),
                         QStringLiteral("✖ Không thể nạp tệp quy tắc:\n") + result.error);
        return;
    }
    after_rules_changed();
    // The message combines the manager's own text with just the file name, not the full path.
    prompts::information(this, QStringLiteral("Nhập Quy Tắc Thành Công"),
                         QStringLiteral("✔ %1\n\nĐã nạp từ tệp: %2\nBộ máy đổi tên đã được đồng bộ thời gian thực!")
                             .arg(result.message, QFileInfo(path).fileName()));
}

// Export only reads the catalogue, so unlike import it does not call after_rules_changed. Its
// success message shows the full chosen path.
void RulesTab::export_rules_file_click()
{
    const QString path =
        prompts::save_file(this, QStringLiteral("Xuất tệp bộ quy tắc"), QStringLiteral("QuyTacVelmoran.json"), kRuleFilters);
    if (path.isEmpty())
        return;
    const ExportResult result = stores_.rules_manager.export_rules_file(path);
    if (!result.ok) {
        prompts::warning(this, QStringLiteral("Lỗi Xuất Quy Tắc"),
                         QStringLiteral("✖ Không thể xuất tệp quy tắc:\n") + result.error);
        return;
    }
    prompts::information(this, QStringLiteral("Xuất Quy Tắc Thành Công"),
                         QStringLiteral("✔ %1\n\nTệp đã lưu tại:\n%2").arg(result.message, path));
}
