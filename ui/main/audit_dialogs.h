#pragma once
// The audit centre's two lists: the confirmation of the items a quick fix will
// solve, and the member folders that share a citizen number.

#include "audit/member_audit.h"

#include <QDialog>

#include <vector>

class QLabel;
class QPushButton;
class QTableWidget;
class QTableWidgetItem;
class QTextEdit;

class QuickFixConfirmDialog : public QDialog {
    Q_OBJECT
public:
    QuickFixConfirmDialog(const std::vector<AuditResult> &audit_results, QWidget *parent = nullptr);

    // The ticked rows' items, in row order; empty until confirmed.
    std::vector<FixableItem> get_selected_items() const { return selected_; }

    // Each result's items, with the result's cell and folder names, in order.
    const std::vector<FixableItem> &row_items() const { return rows_; }
    QTableWidget *table() const { return table_; }
    QLabel *counter() const { return lbl_counter_; }
    QPushButton *confirm_button() const { return btn_confirm_; }
    // The row's tick, a checkable item of the table.
    QTableWidgetItem *row_check(int row) const;
    void set_all_checked(bool checked);

private:
    QWidget *build_header();
    void fill_table();
    bool ticked(int row) const;
    void update_counter();
    void confirm();

    std::vector<FixableItem> rows_;
    std::vector<FixableItem> selected_;
    QTableWidget *table_ = nullptr;
    QLabel *lbl_counter_ = nullptr;
    QPushButton *btn_confirm_ = nullptr;
};

// The list's text: a "📌 NHÓM {i}" line per group, a line per folder, an empty line.
QString duplicate_groups_text(const std::vector<DuplicateGroup> &groups);

class DuplicateMemberListDialog : public QDialog {
    Q_OBJECT
public:
    DuplicateMemberListDialog(const std::vector<DuplicateGroup> &duplicate_groups, QWidget *parent = nullptr);

    QTextEdit *text_view() const { return txt_list_; }

private:
    void copy_list();

    QString text_;
    QTextEdit *txt_list_ = nullptr;
};
