#pragma once
// Character and run helpers shared by the naming engine's sources.

#include <QString>
#include <QStringView>

#include <utility>

namespace nametext {

inline bool is_ascii_digit(QChar c) { return c >= u'0' && c <= u'9'; }

// Whitespace, ".", "_", "-", ")", "(", "]": what may follow a document code.
inline bool is_code_delimiter(QChar c)
{
    return c == u'.' || c == u'_' || c == u'-' || c == u')' || c == u'(' || c == u']' || c.isSpace();
}

// Whitespace, ".", "_" and "-": the run between a code and its text.
inline bool is_separator_run_char(QChar c) { return c == u'.' || c == u'_' || c == u'-' || c.isSpace(); }

inline qsizetype leading_ascii_digit_count(QStringView s)
{
    qsizetype n = 0;
    while (n < s.size() && is_ascii_digit(s[n]))
        ++n;
    return n;
}

bool is_ascii(QStringView text);
// Spaces (or all whitespace) to "_", runs of "_" merged, "_" trimmed at both ends.
QString underscore_words(QStringView text, bool all_whitespace);
// Every run of whitespace to one "_".
QString collapse_whitespace_runs(QStringView text);
inline QString collapse_whitespace_runs(const QString &text)
{
    for (QChar c : text)
        if (c.isSpace())
            return collapse_whitespace_runs(QStringView(text));
    return text;   // shared, not copied
}
// Code point order (UTF-16 order differs beyond the BMP).
int compare_code_points(QStringView a, QStringView b);
// normalize_unaccent_no_spaces(a) == normalize_unaccent_no_spaces(b), letter case
// ignored, for ASCII names, without building either.
bool same_normalized_ascii(QStringView a, QStringView b);
// Base and extension as views; a dot that only begins the name does not count.
std::pair<QStringView, QStringView> split_ext_view(QStringView name);

}  // namespace nametext
