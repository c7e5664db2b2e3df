#pragma once
// The list of document codes both exclusion dialogs show: one check box per code
// (its label wrapping in the list's width) in a scroll area, select-all /
// clear-all buttons and a filter field.

#include "engine/rule_map.h"

#include <QSet>
#include <QStringList>
#include <QWidget>

class QCheckBox;
class QLineEdit;
class QPushButton;
class QScrollArea;

// "01" to "99", then "100" to "104".
const QStringList &exclusion_list_codes();
// "[{code}] {title}": the rule's template with blanks for "_", or "Mã {code}".
QString exclusion_code_label(const RuleMap &rules, const QString &code);

class ExclusionCodeList : public QWidget {
    Q_OBJECT
public:
    struct Texts {
        QString select_all;
        QString clear_all;
        QString filter_placeholder;
        int filter_width = 120;
    };

    ExclusionCodeList(const RuleMap &rules, const Texts &texts, QWidget *parent = nullptr);

    // Ticks exactly the boxes whose codes are in the set, without signals.
    void set_checked_codes(const QSet<QString> &codes);
    // Ticked codes in list order (hidden boxes included).
    QStringList checked_codes() const;
    int checked_count() const;
    int code_count() const { return static_cast<int>(boxes_.size()); }
    // Ticks or unticks every box, hidden ones included; one ticks_changed afterwards.
    void set_all_checked(bool checked);
    // Shows the boxes whose code or lower-case label holds the trimmed, lower-case text.
    void apply_filter(const QString &text);

    const QList<QCheckBox *> &boxes() const { return boxes_; }
    QCheckBox *box_for(const QString &code) const;
    QPushButton *select_all_button() const { return btn_select_all_; }
    QPushButton *clear_all_button() const { return btn_clear_all_; }
    QLineEdit *filter_field() const { return txt_filter_; }
    QWidget *codes_container() const { return codes_container_; }

signals:
    // A box was ticked or unticked by the user, or a select button was used.
    void ticks_changed();

private:
    QList<QCheckBox *> boxes_;
    QPushButton *btn_select_all_ = nullptr;
    QPushButton *btn_clear_all_ = nullptr;
    QLineEdit *txt_filter_ = nullptr;
    QScrollArea *scroll_codes_ = nullptr;
    QWidget *codes_container_ = nullptr;
};

// Shows the boxes (each with its "code" property) whose code or lower-case label
// holds the trimmed, lower-case text; hidden boxes keep their ticks.
void filter_code_boxes(const QList<QCheckBox *> &boxes, const QString &text);
// The codes of the ticked boxes, in list order (hidden boxes included).
QStringList checked_box_codes(const QList<QCheckBox *> &boxes);

// The dialogs' font: Segoe UI with the fallbacks of this platform.
void apply_dialog_font(QWidget *widget);
