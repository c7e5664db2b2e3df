#pragma once
// Codes whose files keep their names: the stored list, the matching rule and the
// dialog that edits the list.

#include "engine/renamer_logic.h"
#include "engine/rule_map.h"
#include "services/naming_exclusion_store.h"

#include <QDialog>
#include <QSet>
#include <QStringList>

#include <utility>
#include <vector>

class ExclusionCodeList;

// Whether a file's document code falls under one of the excluded codes.
bool is_code_excluded(const QString &item_code, const QSet<QString> &excluded_codes);

// What the confirmation dialog does with the ready items: (items to rename, excluded items).
// With exclude_mode off nothing is excluded; unaccent turns names into their unaccented,
// blank-free form. The input items are never changed.
std::pair<std::vector<PreviewItem>, std::vector<PreviewItem>>
split_ready_items(const std::vector<PreviewItem> &ready_items, bool exclude_mode, const QSet<QString> &excluded,
                  bool unaccent);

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
