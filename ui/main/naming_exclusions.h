#pragma once
// Codes whose files keep their names: the stored list, the matching rule and two dialogs.

#include "engine/renamer_logic.h"
#include "engine/rule_map.h"

#include <QDialog>
#include <QSet>
#include <QStringList>

#include <utility>
#include <vector>

class QSettings;

extern const QStringList DEFAULT_EXCLUDED_CODES;
extern const QSet<QString> LEGACY_EXCLUDED_CODES;

// Whether a file's document code falls under one of the excluded codes.
bool is_code_excluded(const QString &item_code, const QSet<QString> &excluded_codes);

// The settings store of the exclusion list (organisation "Velmoran", application "BatchRenameExclusions").
QSettings *open_exclusion_settings(QObject *parent = nullptr);
// The stored exclusion list, read by the one shared rule (absent or legacy: the default).
QSet<QString> read_stored_exclusions(const QSettings &settings);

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
    std::vector<PreviewItem> ready_items_;
};

class NamingExclusionDialog : public QDialog {
    Q_OBJECT
public:
    explicit NamingExclusionDialog(RuleMapPtr rules_dict, const QStringList &current_exclusions = {},
                                   QWidget *parent = nullptr);
    // The excluded codes sorted as text.
    QStringList get_excluded_codes() const;

private:
    QStringList excluded_;
};
