#pragma once
// The confirmation before a batch rename: rename all, or keep the files of ticked codes.

#include "engine/renamer_logic.h"
#include "engine/rule_map.h"

#include <QDialog>
#include <QSet>

#include <utility>
#include <vector>

class ExclusionCodeList;
class QCheckBox;
class QGroupBox;
class QLabel;
class QLayout;
class QRadioButton;
class QSettings;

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
