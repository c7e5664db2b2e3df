#pragma once
// The audit centre's settings: the grid of document codes, the tests to run and
// the naming exclusions; it gives the options every audit and quick fix takes.

#include "audit/member_audit.h"

#include <QGroupBox>
#include <QList>
#include <QStringList>

class QCheckBox;
class QPushButton;

class AuditSettingsPane : public QGroupBox {
    Q_OBJECT
public:
    explicit AuditSettingsPane(RuleMapPtr rules, QWidget *parent = nullptr);

    // Rules for the sheet of the window around the pane: the colours of the code boxes.
    static QString style_rules();

    // The options every audit and quick fix takes, read now.
    AuditOptions current_options() const;
    QStringList checked_codes() const;
    const QStringList &excluded_naming_codes() const { return excluded_naming_codes_; }

signals:
    // A line for the audit centre's status after the exclusions were chosen.
    void status(const QString &text);

private:
    QWidget *build_code_grid();
    void set_default_codes();
    void set_all_codes(bool checked);
    void toggle_code_grid();
    void open_exclusion_dialog();

    const RuleMapPtr rules_;
    QStringList excluded_naming_codes_;
    QList<QCheckBox *> code_boxes_;   // in grid order ("01" to "99", then "100" to "104")
    QCheckBox *chk_require_jpg_ = nullptr;
    QCheckBox *chk_naming_ = nullptr;
    QCheckBox *chk_max_size_ = nullptr;
    QPushButton *btn_toggle_grid_ = nullptr;
    QWidget *grid_codes_ = nullptr;
};
