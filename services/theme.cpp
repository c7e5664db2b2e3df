/*
 * Both builders return empty text; STYLE_SHEET caches the first result.
 */
#include "services/theme.h"

QString ensure_checkbox_icons() { return {}; }

QString get_global_stylesheet() { return {}; }

const QString &STYLE_SHEET()
{
    static const QString sheet = get_global_stylesheet();
    return sheet;
}
