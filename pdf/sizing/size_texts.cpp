/*
 * Formats size changes, percentages and the clock as short texts, through snprintf with one
 * decimal.
 */
#include "pdf/sizing/size_texts.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace {

QString one_decimal(double value, const char *prefix)
{
    char text[64];
    std::snprintf(text, sizeof text, "%s%.1f%%", prefix, value);
    return QString::fromLatin1(text);
}

}  // namespace

QString size_change_text(std::int64_t input_size, std::int64_t result_size)
{
    // Percentage saved: input 100 and result 48 give 52, shown as "-52.0%". Result 103 gives -3,
    // shown as "+3.0%". Input 0 gives 0.
    const double r = input_size > 0
                         ? static_cast<double>(input_size - result_size) / static_cast<double>(input_size) * 100.0
                         : 0.0;
    return r >= 0 ? one_decimal(r, "-") : one_decimal(-r, "+");
}

QString file_change_text(std::int64_t input_size, std::int64_t result_size)
{
    // Equal sizes would otherwise print "-0.0%".
    if (input_size <= 0 || input_size == result_size)
        return QStringLiteral("0.0%");
    return size_change_text(input_size, result_size);
}

double clamp_percent(double percent)
{
    // NaN would pass through std::clamp unchanged, so it maps to 0 first.
    if (std::isnan(percent))
        return 0.0;
    return std::clamp(percent, 0.0, 100.0);
}

QString percent_text(double percent) { return one_decimal(clamp_percent(percent), ""); }

// The small epsilon keeps a product that rounding leaves just under a whole number from truncating
// one step low.
int percent_bar_value(double percent) { return static_cast<int>(clamp_percent(percent) * 10.0 + 1e-9); }

QString clock_text(int seconds)
{
    char text[32];
    // 75 seconds gives "01:15".
    std::snprintf(text, sizeof text, "%02d:%02d", seconds / 60, seconds % 60);
    return QStringLiteral("⏱️ ") + QString::fromLatin1(text);
}
