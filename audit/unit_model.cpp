/*
 * Converts between UnitModel values and their words by a linear scan of UNIT_MODEL_WORDS; an
 * unmatched value gives an empty string and an unmatched word gives no model.
 */
#include "audit/unit_model.h"

QString unit_model_word(UnitModel model)
{
    for (const UnitModelWord &w : UNIT_MODEL_WORDS)
        if (w.model == model)
            return QString::fromLatin1(w.word);
    return {};
}

std::optional<UnitModel> find_unit_model(const QString &word)
{
    for (const UnitModelWord &w : UNIT_MODEL_WORDS)
        if (word == QLatin1String(w.word))
            return w.model;
    return std::nullopt;
}
