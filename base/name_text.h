#pragma once
// Text helpers for file names and codes: accents, normalisation, sort keys,
// and the character runs the naming engine works with.

#include <QString>
#include <QStringView>

#include <initializer_list>
#include <utility>
#include <vector>

namespace nametext {

inline bool is_ascii_digit(QChar c) { return c >= u'0' && c <= u'9'; }

inline char16_t ascii_lower(char16_t c) { return (c >= u'A' && c <= u'Z') ? char16_t(c + 32) : c; }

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
// The pieces one after another, in one allocation of the exact size (QString's
// own + and % grow the first piece's block to the next power of two).
QString concat(std::initializer_list<QStringView> pieces);
// Two texts, each made of pieces, in one allocation: both strings share its
// block (copies share it too; a change to one copies it first, as for any
// shared string).
std::pair<QString, QString> concat_pair(std::initializer_list<QStringView> first,
                                        std::initializer_list<QStringView> second);
// The last n units of text, sharing text's block instead of copying it.
QString shared_tail(const QString &text, qsizetype n);
// text.toLower() == lowered, without building the lower-cased text for ASCII text.
bool equals_lowered(QStringView text, QStringView lowered);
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

// Text helpers shared by the catalogue, the preview and the dialogs.
QString remove_vietnamese_accents(const QString &text);
QString normalize_unaccent_no_spaces(const QString &filename);

// Sort keys: compare with natural_less / rule_less (ties broken by the raw text).
struct NaturalSortKey {
    std::vector<QString> parts;   // text, number, text, number, ...; numbers as digit strings
};
NaturalSortKey natural_sort_key(const QString &text);
int compare_natural_keys(const NaturalSortKey &a, const NaturalSortKey &b);
// The same order as comparing natural_sort_key of both, without building keys.
int natural_compare(QStringView a, QStringView b);
bool natural_less(const QString &a, const QString &b);

struct RuleSortKey {
    QString number;      // leading number as digits without leading zeros ("99999" for none)
    int second = 0;
    QString third;
    QString fourth;
    bool has_fourth = false;
};
RuleSortKey rule_sort_key(const QString &code);
int compare_rule_keys(const RuleSortKey &a, const RuleSortKey &b);
bool rule_less(const QString &a, const QString &b);

// Splits a name at its last dot; a dot that only begins the name does not count.
std::pair<QString, QString> split_ext(const QString &name);
// A name that can stand alone in a folder: not empty, ".", "..", no '/', '\\' or NUL.
bool is_safe_file_name(const QString &name);
