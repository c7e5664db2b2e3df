#pragma once
// Codes whose files keep their names: the stored list, the matching rule and two dialogs.

#include "engine/renamer_logic.h"
#include "engine/rule_map.h"
#include "services/naming_exclusion_store.h"

#include <QDialog>
#include <QSet>
#include <QStringList>

#include <utility>
#include <vector>

class QCheckBox;
class QGroupBox;
class QLabel;
class QRadioButton;
class QSettings;
class ExclusionCodeList;

// Whether a file's document code falls under one of the excluded codes.
bool is_code_excluded(const QString &item_code, const QSet<QString> &excluded_codes);

// What the confirmation dialog does with the ready items: (items to rename, excluded items).
// With exclude_mode off nothing is excluded; unaccent turns names into their unaccented,
// blank-free form. The input items are never changed.
std::pair<std::vector<PreviewItem>, std::vector<PreviewItem>>
split_ready_items(const std::vector<PreviewItem> &ready_items, bool exclude_mode, const QSet<QString> &excluded,
                  bool unaccent);

class BatchRenameConfirmDialog : public QDialog {
    Q_OBJECT
public:
    explicit BatchRenameConfirmDialog(std::vector<PreviewItem> ready_items, QWidget *parent = nullptr,
                                      RuleMapPtr rules_dict = nullptr);
    // (items to rename, excluded items); the input items are never changed.
    std::pair<std::vector<PreviewItem>, std::vector<PreviewItem>> get_filtered_items() const;
    // The ticked codes; empty in "ALL" mode.
    QSet<QString> get_excluded_codes() const;

private:
    QWidget *build_header();
    QGroupBox *build_mode_box();
    QGroupBox *build_exclusion_box();
    QLayout *build_buttons();
    void load_settings();
    void apply_mode();
    void save_settings();
    void update_summary();
    bool exclude_mode() const;

    std::vector<PreviewItem> ready_items_;
    RuleMapPtr rules_dict_;
    QSettings *settings_ = nullptr;
    QRadioButton *rb_all_ = nullptr;
    QRadioButton *rb_exclude_ = nullptr;
    QCheckBox *chk_unaccent_ = nullptr;
    QGroupBox *group_exclusions_ = nullptr;
    ExclusionCodeList *code_list_ = nullptr;
    QLabel *lbl_summary_ = nullptr;
};

class NamingExclusionDialog : public QDialog {
    Q_OBJECT
public:
    explicit NamingExclusionDialog(RuleMapPtr rules_dict, const QStringList &current_exclusions = {},
                                   QWidget *parent = nullptr);
    // The excluded codes sorted as text.
    QStringList get_excluded_codes() const;

private:
    void save_and_accept();

    QStringList excluded_;
    ExclusionCodeList *code_list_ = nullptr;
};
