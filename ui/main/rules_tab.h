#pragma once
// The rule catalogue tab: a searchable view of the catalogue and its edits;
// each edit reaches the engine at once and is announced by rules_changed().

#include "ui/main/shell_stores.h"

#include <QWidget>

class QGroupBox;
class QLineEdit;
class QPushButton;
class QTableWidget;
class QTableWidgetItem;

class RulesTab : public QWidget {
    Q_OBJECT
public:
    // The table stays empty until refresh_rules_table.
    explicit RulesTab(const ShellStores &stores, QWidget *parent = nullptr);

    // Off while a batch renames with the engine's rules.
    void set_edits_enabled(bool enabled);
    // The catalogue's rules that match the search field.
    void refresh_rules_table();

signals:
    // The catalogue changed and the engine has its new rules.
    void rules_changed();

private:
    void on_rule_select(QTableWidgetItem *item);
    void add_or_update_rule_click();
    void delete_rule_click();
    void reset_default_rules_click();
    void import_rules_file_click();
    void export_rules_file_click();
    void after_rules_changed();

    ShellStores stores_;
    QGroupBox *grp_rule_form = nullptr;
    QLineEdit *txt_rule_code = nullptr;
    QLineEdit *txt_rule_title = nullptr;
    QLineEdit *txt_rule_search = nullptr;
    QTableWidget *table_rules = nullptr;
    QPushButton *btn_add_rule = nullptr;
    QPushButton *btn_delete_rule = nullptr;
    QPushButton *btn_import_rules = nullptr;
    QPushButton *btn_export_rules = nullptr;
    QPushButton *btn_reset_rules = nullptr;
};
