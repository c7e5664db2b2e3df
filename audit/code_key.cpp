/*
 * Maps a raw code to the key the audit counts it under, trying in order the 61 prefix, the 07a
 * forms, the rules, and then the leading digits.
 */
#include "audit/code_key.h"

#include "base/name_text.h"

QString code_key(const RuleMap &rules, const QString &raw_code)
{
    const QString code = raw_code.trimmed();
    if (code.isEmpty())
        return {};
    if (code.startsWith(QStringLiteral("61")))
        return QStringLiteral("61");
    if (code.compare(QStringLiteral("07a"), Qt::CaseInsensitive) == 0 ||
        code.compare(QStringLiteral("7a"), Qt::CaseInsensitive) == 0)
        return QStringLiteral("07");
    if (rules.contains(code))
        return code;
    const qsizetype digits = nametext::leading_ascii_digit_count(code);
    if (digits == 0)
        return code;
    // The value of the digits, without overflow: leading zeros dropped, two digits at least.
    QString value = code.left(digits);
    // Stripping zeros as text keeps long digit runs exact; e.g. '005b', when not in the rules,
    // gives '5' and then '05'.
    while (value.size() > 1 && value.startsWith(u'0'))
        value.remove(0, 1);
    return value.rightJustified(2, u'0');
}
