/*
 * Reads and writes the list of excluded codes, kept in a QSettings store under one key. Every
 * reader goes through exclusions_from_value. It accepts the stored value as comma-separated text,
 * a string list or a variant list. It gives the default set when the value is absent, of another
 * type, or exactly equal to the legacy set. Writers store the codes as one comma-joined text, and
 * sync_exclusion_settings flushes the store and prints a line when the write failed.
 */
#include "services/naming_exclusion_store.h"

#include "base/diagnostics.h"

#include <QSettings>
#include <QVariant>

#include <memory>

namespace {

const QString kExcludedCodesKey = QStringLiteral("excluded_codes");

// Built anew on each call from DEFAULT_EXCLUDED_CODES, so a code repeated in that list becomes a
// single set entry.
QSet<QString> default_set() { return QSet<QString>(DEFAULT_EXCLUDED_CODES.begin(), DEFAULT_EXCLUDED_CODES.end()); }

}  // namespace

QSettings *open_exclusion_settings(QObject *parent)
{
    // The caller owns the returned object unless a parent is given, in which case Qt deletes it
    // with its parent.
    return new QSettings(QStringLiteral("Velmoran"), QStringLiteral("BatchRenameExclusions"), parent);
}

QSet<QString> exclusions_from_value(const QVariant &value, bool *legacy_replaced)
{
    if (legacy_replaced)
        *legacy_replaced = false;
    QSet<QString> codes;
    // An absent key gives an invalid QVariant, whose type falls to the default branch and so
    // yields the default set.
    switch (value.typeId()) {
    case QMetaType::QString:
        // Example: " 22, ,61 " gives {22, 61}, because blank pieces are dropped; list elements in
        // the two branches below are taken untrimmed, and empty ones are kept.
        for (const QString &piece : value.toString().split(u','))
            if (const QString code = piece.trimmed(); !code.isEmpty())
                codes.insert(code);
        break;
    case QMetaType::QStringList:
        for (const QString &element : value.toStringList())
            codes.insert(element);
        break;
    case QMetaType::QVariantList:
        for (const QVariant &element : value.toList())
            codes.insert(element.toString());
        break;
    default:
        return default_set();
    }
    // Only an exact match with the legacy set is replaced; a legacy set with one code added or
    // removed is kept as stored.
    if (codes == LEGACY_EXCLUDED_CODES) {
        if (legacy_replaced)
            *legacy_replaced = true;
        return default_set();
    }
    return codes;
}

QSet<QString> read_stored_exclusions(const QSettings &settings, bool &legacy_replaced)
{
    return exclusions_from_value(settings.value(kExcludedCodesKey), &legacy_replaced);
}

QSet<QString> read_stored_exclusions(const QSettings &settings)
{
    return exclusions_from_value(settings.value(kExcludedCodesKey));
}

void write_excluded_codes(QSettings &settings, const QStringList &codes)
{
    settings.setValue(kExcludedCodesKey, codes.join(u','));
}

void sync_exclusion_settings(QSettings &settings)
{
    settings.sync();
    if (settings.status() != QSettings::NoError)
        print_diagnostic(QStringLiteral("Lỗi lưu cài đặt mã loại trừ: %1").arg(settings.fileName()));
}

QStringList read_sorted_exclusions()
{
    const std::unique_ptr<QSettings> settings(open_exclusion_settings());
    const QSet<QString> codes = read_stored_exclusions(*settings);
    // QSet iteration order is unspecified, so sorting gives callers a repeatable order.
    QStringList sorted(codes.begin(), codes.end());
    sorted.sort();
    return sorted;
}
