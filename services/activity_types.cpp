/*
 * Looks up kActivityWords one entry at a time, in both directions: a type to its word entry, and a
 * stored code to its type.
 */
#include "services/activity_types.h"

const ActivityWord *activity_word(ActivityType type)
{
    for (const ActivityWord &word : kActivityWords)
        if (word.type == type)
            return &word;
    return nullptr;
}

ActivityType activity_type_of(const QString &code)
{
    for (const ActivityWord &word : kActivityWords)
        if (code == QLatin1String(word.code))
            return word.type;
    return ActivityType::UNKNOWN;
}
