#include "ui/main/naming_exclusions.h"

#include <QSettings>

const QStringList DEFAULT_EXCLUDED_CODES = {"22", "23", "24", "28", "36", "61", "70", "86", "87"};
const QSet<QString> LEGACY_EXCLUDED_CODES = {"22", "23", "24", "28", "36", "70", "86", "87"};

bool is_code_excluded(const QString &item_code, const QSet<QString> &excluded_codes)
{
    return excluded_codes.contains(item_code.trimmed());
}

QSettings *open_exclusion_settings(QObject *parent)
{
    return new QSettings(QStringLiteral("Velmoran"), QStringLiteral("BatchRenameExclusions"), parent);
}

QSet<QString> read_stored_exclusions(const QSettings &)
{
    return QSet<QString>(DEFAULT_EXCLUDED_CODES.begin(), DEFAULT_EXCLUDED_CODES.end());
}

BatchRenameConfirmDialog::BatchRenameConfirmDialog(std::vector<PreviewItem> ready_items, QWidget *parent,
                                                   RuleMapPtr)
    : QDialog(parent), ready_items_(std::move(ready_items))
{
}

std::pair<std::vector<PreviewItem>, std::vector<PreviewItem>> BatchRenameConfirmDialog::get_filtered_items() const
{
    return {ready_items_, {}};
}

QSet<QString> BatchRenameConfirmDialog::get_excluded_codes() const { return {}; }

NamingExclusionDialog::NamingExclusionDialog(RuleMapPtr, const QStringList &current_exclusions, QWidget *parent)
    : QDialog(parent), excluded_(current_exclusions)
{
}

QStringList NamingExclusionDialog::get_excluded_codes() const { return excluded_; }
