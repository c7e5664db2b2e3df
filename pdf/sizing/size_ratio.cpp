/*
 * Formats the percentage change from an input size to a result size, to one decimal place, with
 * "-" for a reduction and "+" for growth.
 */
#include "pdf/sizing/size_ratio.h"

#include <cstdio>

namespace {

QString signed_percent(double value, const char *sign)
{
    char text[64];
    std::snprintf(text, sizeof text, "%s%.1f%%", sign, value);
    return QString::fromLatin1(text);
}

}  // namespace

QString size_change_text(std::int64_t input_size, std::int64_t result_size)
{
    const double r = input_size > 0
                         ? static_cast<double>(input_size - result_size) / static_cast<double>(input_size) * 100.0
                         : 0.0;
    return r >= 0 ? signed_percent(r, "-") : signed_percent(-r, "+");
}

QString file_change_text(std::int64_t input_size, std::int64_t result_size)
{
    // Equal sizes would otherwise come out of size_change_text as "-0.0%".
    if (input_size <= 0 || input_size == result_size)
        return QStringLiteral("0.0%");
    return size_change_text(input_size, result_size);
}
