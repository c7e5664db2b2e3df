#pragma once
// The stored list of codes whose files keep their names: read by the rename
// confirmation, the audit centre and the bench the same way.

#include <QSet>
#include <QString>
#include <QStringList>

class QObject;
class QSettings;
class QVariant;

// Inline, so other files' start-up values may be built from them.
inline const QStringList DEFAULT_EXCLUDED_CODES = {"22", "23", "24", "28", "36", "61", "70", "86", "87"};
inline const QSet<QString> LEGACY_EXCLUDED_CODES = {"22", "23", "24", "28", "36", "70", "86", "87"};

// The settings store of the exclusion list (organisation "Velmoran", application "BatchRenameExclusions").
QSettings *open_exclusion_settings(QObject *parent = nullptr);
// The stored exclusion list, read by the one shared rule (absent or legacy: the default).
QSet<QString> read_stored_exclusions(const QSettings &settings);
// The same; legacy_replaced tells whether a stored legacy list was read as the default.
QSet<QString> read_stored_exclusions(const QSettings &settings, bool &legacy_replaced);
// The stored list, sorted: what the audit centre starts with.
QStringList read_sorted_exclusions();
// The rule applied to one stored value (an invalid variant means absent).
QSet<QString> exclusions_from_value(const QVariant &value, bool *legacy_replaced = nullptr);
// Stores the codes as one text joined by ",".
void write_excluded_codes(QSettings &settings, const QStringList &codes);
// Flushes the store; a failed write is reported on the console output.
void sync_exclusion_settings(QSettings &settings);
