/*
 * Text helpers for file names: ASCII tests, string building in a single allocation, underscore and
 * whitespace rewriting, accent removal, a normal form for names, and two orderings. concat and
 * concat_pair write pieces into blocks of exact size, and concat_pair uses shared_tail so two
 * strings share one block. normalize_unaccent_no_spaces builds a name's normal form, while
 * same_normalized_ascii compares that form for two ASCII names through NormalizedCursor without
 * building it. natural_compare gives the number-aware order of natural_sort_key and
 * compare_natural_keys, and natural_less and rule_less break ties by code point order, so two
 * distinct texts never compare as equivalent.
 */
#include "base/name_text.h"

#include <algorithm>

namespace nametext {

bool is_ascii(QStringView text)
{
    // Checks UTF-16 units, so any surrogate or other unit of 0x80 and above makes the text
    // non-ASCII; an empty view counts as ASCII.
    return std::all_of(text.begin(), text.end(), [](QChar c) { return c.unicode() < 0x80; });
}

namespace {

qsizetype total_size(std::initializer_list<QStringView> pieces)
{
    qsizetype size = 0;
    for (const QStringView piece : pieces)
        size += piece.size();
    return size;
}

QChar *write_pieces(QChar *dst, std::initializer_list<QStringView> pieces)
{
    for (const QStringView piece : pieces)
        dst = std::copy(piece.begin(), piece.end(), dst);
    return dst;
}

}  // namespace

QString concat(std::initializer_list<QStringView> pieces)
{
    // Qt::Uninitialized leaves the units unset, and write_pieces then fills exactly total_size of
    // them.
    QString out(total_size(pieces), Qt::Uninitialized);
    write_pieces(out.data(), pieces);
    return out;
}

std::pair<QString, QString> concat_pair(std::initializer_list<QStringView> first,
                                        std::initializer_list<QStringView> second)
{
    const qsizetype first_size = total_size(first);
    const qsizetype second_size = total_size(second);
    // first, its NUL, second (and the NUL QString keeps after it).
    QString block(first_size + 1 + second_size, Qt::Uninitialized);
    // The NUL after the first part keeps block NUL-terminated once its size is cut to first_size.
    QChar *end_of_first = write_pieces(block.data(), first);
    *end_of_first = QChar(0);
    write_pieces(end_of_first + 1, second);
    // The tail must be taken while block still has its full size, because shared_tail copies when
    // n is not below the size. For first "ab" and second "cde", the block holds ab, NUL, cde; the
    // tail starts 3 units in with size 3, and block is then cut to size 2.
    QString tail = shared_tail(block, second_size);
    block.data_ptr().size = first_size;   // in place: data() would copy the shared block
    return {std::move(block), std::move(tail)};
}

QString shared_tail(const QString &text, qsizetype n)
{
    QString::DataPointer tail = text.data_ptr();   // one more owner of the block
    if (!tail.isMutable() || n <= 0 || n >= tail.size)
        return text.right(n);   // no block of its own, nothing or all of it
    // Moving the start forward by size - n keeps the tail ending where text ends, on its
    // terminator; for "hello" and n = 2 the start moves 3 units and the tail reads "lo".
    tail.setBegin(tail.data() + (tail.size - n));
    tail.size = n;
    return QString(std::move(tail));
}

bool equals_lowered(QStringView text, QStringView lowered)
{
    // Non-ASCII text needs Unicode lower-casing, which can change its length, so it is compared by
    // building the lowered text.
    if (!is_ascii(text))
        return text.toString().toLower() == lowered;
    if (text.size() != lowered.size())
        return false;
    for (qsizetype i = 0; i < text.size(); ++i)
        if (ascii_lower(text[i].unicode()) != lowered[i].unicode())
            return false;
    return true;
}

QString underscore_words(QStringView text, bool all_whitespace)
{
    // The result is never longer than the input, so one allocation of text's size suffices before
    // truncate.
    QString out(text.size(), Qt::Uninitialized);
    QChar *dst = out.data();
    qsizetype n = 0;
    for (QChar c : text) {
        const bool blank = all_whitespace ? c.isSpace() : c == u' ';
        const QChar put = blank ? QChar(u'_') : c;
        // Underscores already in the text merge with blanks. For example, with all_whitespace
        // false, "  a  b_ _c " gives "a_b_c", and a tab stays as it is.
        if (put == u'_' && (n == 0 || dst[n - 1] == u'_'))
            continue;   // merged, and never leading
        dst[n++] = put;
    }
    // At most one "_" can remain at the end, since runs are already merged.
    if (n > 0 && dst[n - 1] == u'_')
        --n;
    out.truncate(n);
    return out;
}

QString collapse_whitespace_runs(QStringView text)
{
    // Text with no whitespace skips the scan and is returned as a copy.
    if (std::none_of(text.begin(), text.end(), [](QChar c) { return c.isSpace(); }))
        return text.toString();
    QString out(text.size(), Qt::Uninitialized);
    QChar *dst = out.data();
    qsizetype n = 0;
    bool in_run = false;
    for (QChar c : text) {
        const bool blank = c.isSpace();
        // Only the first unit of each whitespace run is written, as "_". Existing underscores and
        // leading or trailing runs are kept, so "a  b\t" gives "a_b_".
        if (!blank || !in_run)
            dst[n++] = blank ? QChar(u'_') : c;
        in_run = blank;
    }
    out.truncate(n);
    return out;
}

namespace {
// UTF-16 units ranked in code point order.
int code_point_rank(char16_t u) { return u >= 0xE000 ? u - 0x800 : (u >= 0xD800 ? u + 0x2000 : u); }
}  // namespace

// Only the first differing unit decides. code_point_rank moves surrogates (0xD800 to 0xDFFF) above
// 0xE000 to 0xFFFF, so a character outside the BMP sorts after every BMP character, as its code
// point does. A text that is a prefix of the other is smaller.
int compare_code_points(QStringView a, QStringView b)
{
    const qsizetype n = std::min(a.size(), b.size());
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t x = a[i].unicode(), y = b[i].unicode();
        if (x != y)
            return code_point_rank(x) < code_point_rank(y) ? -1 : 1;
    }
    if (a.size() == b.size())
        return 0;
    return a.size() < b.size() ? -1 : 1;
}

namespace {

// Walks the characters of normalize_unaccent_no_spaces(name) for an ASCII name.
class NormalizedCursor {
public:
    // For ASCII names, finds the code the same way normalize_unaccent_no_spaces does: leading
    // digits, then letters, then a run of dots, underscores or whitespace. Without both the code
    // and the run, the name counts as uncoded and the walk starts at 0.
    explicit NormalizedCursor(QStringView name)
    {
        const auto [base, ext] = split_ext_view(name);
        base_ = base;
        ext_ = ext;
        code_end_ = leading_ascii_digit_count(base);
        while (code_end_ > 0 && code_end_ < base.size() && base[code_end_].isLetter())
            ++code_end_;
        qsizetype rest = code_end_;
        while (code_end_ > 0 && rest < base.size() && (base[rest] == u'.' || base[rest] == u'_' || base[rest].isSpace()))
            ++rest;
        coded_ = code_end_ > 0 && rest > code_end_;
        rest_start_ = coded_ ? rest : 0;
        if (!coded_)
            code_end_ = 0;
    }

    // The next character, or 0 at the end.
    char16_t next()
    {
        if (pos_ < code_end_)
            return base_[pos_++].unicode();
        // After the code, the walk jumps past the separator run. It emits the joining "." only
        // when the rest holds text, matching the code-only result of normalize_unaccent_no_spaces.
        if (pos_ == code_end_ && coded_) {
            pos_ = rest_start_;
            coded_ = false;
            if (rest_has_text())
                return u'.';
        }
        if (pos_ < rest_start_)
            pos_ = rest_start_;
        // Each run of spaces and underscores becomes one "_", emitted only when text came before
        // and more follows, since underscore_words trims both ends.
        while (pos_ < base_.size()) {
            const char16_t c = base_[pos_].unicode();
            if (c != u' ' && c != u'_') {
                ++pos_;
                emitted_ = true;
                return c;
            }
            while (pos_ < base_.size() && (base_[pos_] == u' ' || base_[pos_] == u'_'))
                ++pos_;
            if (pos_ < base_.size() && emitted_)
                return u'_';
        }
        // The extension follows unchanged, then 0 marks the end.
        if (ext_pos_ < ext_.size())
            return ext_[ext_pos_++].unicode();
        return 0;
    }

private:
    bool rest_has_text() const
    {
        for (qsizetype i = rest_start_; i < base_.size(); ++i)
            if (base_[i] != u' ' && base_[i] != u'_')
                return true;
        return false;
    }

    QStringView base_, ext_;
    // pos_ walks base_ and ext_pos_ walks ext_; coded_ is cleared once the jump past the separator
    // run has happened.
    qsizetype code_end_ = 0, rest_start_ = 0, pos_ = 0, ext_pos_ = 0;
    bool coded_ = false;
    // Set once any rest character has been emitted, so leading blanks never produce "_".
    bool emitted_ = false;
};

}  // namespace

bool same_normalized_ascii(QStringView a, QStringView b)
{
    NormalizedCursor x(a), y(b);
    for (;;) {
        // Both cursors advance in step and compare ASCII-lowered, so a name that ends early
        // returns 0 against a character and counts as a mismatch.
        const char16_t p = x.next(), q = y.next();
        if (ascii_lower(p) != ascii_lower(q))
            return false;
        // p and q lowered are equal here, so p being 0 means both names have ended.
        if (p == 0)
            return true;
    }
}

std::pair<QStringView, QStringView> split_ext_view(QStringView name)
{
    const qsizetype dot = name.lastIndexOf(u'.');
    qsizetype lead = 0;
    // Leading dots are skipped, so ".bashrc" and ".." have no extension. "a." gives the extension
    // ".", and "..a.b" splits into "..a" and ".b".
    while (lead < name.size() && name[lead] == u'.')
        ++lead;
    if (dot < lead)
        return {name, QStringView()};
    return {name.left(dot), name.mid(dot)};
}

}  // namespace nametext

using namespace nametext;

std::pair<QString, QString> split_ext(const QString &name)
{
    const auto [base, ext] = split_ext_view(name);
    return {base.toString(), ext.toString()};
}

bool is_safe_file_name(const QString &name)
{
    // Only these exact names, path separators and NUL are refused; other characters are not
    // checked.
    if (name.isEmpty() || name == u"." || name == u"..")
        return false;
    return !name.contains(u'/') && !name.contains(u'\\') && !name.contains(QChar(0));
}

QString remove_vietnamese_accents(const QString &text)
{
    if (text.isEmpty())
        return {};
    // ASCII text has nothing to strip and is returned sharing its data.
    if (is_ascii(text))
        return text;
    QString s = text;
    // Đ and đ have no canonical decomposition, so they are mapped by hand before NFD splits other
    // letters into a base letter and marks.
    s.replace(u'Đ', u'D');
    s.replace(u'đ', u'd');
    const QString decomposed = s.normalized(QString::NormalizationForm_D);
    QString kept;
    kept.reserve(decomposed.size());
    // Dropping non-spacing marks after NFD removes tone and vowel marks, and NFC recomposes what
    // remains, so "Việt" becomes "Viet".
    for (QChar c : decomposed)
        if (c.category() != QChar::Mark_NonSpacing)
            kept += c;
    return kept.normalized(QString::NormalizationForm_C);
}

QString normalize_unaccent_no_spaces(const QString &filename)
{
    if (filename.isEmpty())
        return {};
    const auto [raw_base, ext] = split_ext_view(filename);
    // Only the base is unaccented; the extension is appended as it was. unaccented stays null for
    // ASCII bases, so base views the original without a copy.
    const QString unaccented = is_ascii(raw_base) ? QString() : remove_vietnamese_accents(raw_base.toString());
    const QStringView base = unaccented.isNull() ? raw_base : QStringView(unaccented);
    // A code (digits, then ASCII letters) followed by a run of dots, blanks or underscores.
    qsizetype code_end = leading_ascii_digit_count(base);
    // Unlike NormalizedCursor, letters here must be below 0x80, because an unaccented base can
    // still hold non-ASCII letters.
    while (code_end > 0 && code_end < base.size() && base[code_end].unicode() < 0x80 && base[code_end].isLetter())
        ++code_end;
    qsizetype rest_start = code_end;
    while (code_end > 0 && rest_start < base.size() &&
           (base[rest_start] == u'.' || base[rest_start] == u'_' || base[rest_start].isSpace()))
        ++rest_start;
    const bool coded = code_end > 0 && rest_start > code_end;
    // For "01 Bien ban.docx" the code is "01", the rest "Bien ban" becomes "Bien_ban", and the
    // result is "01.Bien_ban.docx". "01 .txt" has nothing after its separators and gives "01.txt".
    // "12ab" has no separator run and is uncoded.
    QString out = underscore_words(coded ? base.mid(rest_start) : base, false);
    if (coded)
        out = out.isEmpty() ? base.left(code_end).toString() : base.left(code_end).toString() + u'.' + out;
    out += ext;
    return out;
}

// ---------------------------------------------------------------- natural order

namespace {

bool is_digit_fast(QChar c)
{
    const char16_t u = c.unicode();
    // Non-ASCII units count as digits when Unicode classes them as decimal digits, so natural
    // order also reads digits from other scripts.
    return u < 0x80 ? (u >= u'0' && u <= u'9') : c.isDigit();
}

int digit_value_fast(QChar c)
{
    const char16_t u = c.unicode();
    // Only called on units that is_digit_fast accepted, so the ASCII branch yields 0 to 9.
    return u < 0x80 ? u - u'0' : c.digitValue();
}

char16_t fold_case(QChar c)
{
    const char16_t u = c.unicode();
    if (u < 0x80)
        return (u >= u'A' && u <= u'Z') ? char16_t(u + 32) : u;
    return c.toLower().unicode();
}

qsizetype digit_run_end(QStringView s, qsizetype i)
{
    while (i < s.size() && is_digit_fast(s[i]))
        ++i;
    return i;
}

// Digits without leading zeros (one zero stays).
QStringView significant_digits(QStringView v)
{
    qsizetype i = 0;
    // At least one unit is kept, so "007" gives "7" and "000" gives "0".
    while (i + 1 < v.size() && digit_value_fast(v[i]) == 0)
        ++i;
    return v.mid(i);
}

// Two digit runs compared as whole numbers, of any length.
int compare_digit_runs(QStringView a, QStringView b)
{
    const QStringView x = significant_digits(a), y = significant_digits(b);
    // Without leading zeros, the longer run is the larger number, so runs longer than any integer
    // type still compare correctly; runs of equal length compare digit by digit by value.
    if (x.size() != y.size())
        return x.size() < y.size() ? -1 : 1;
    for (qsizetype i = 0; i < x.size(); ++i)
        if (const int d = digit_value_fast(x[i]) - digit_value_fast(y[i]))
            return d < 0 ? -1 : 1;
    return 0;
}

QString canonical_number(QStringView digits)
{
    QString out;
    for (QChar c : significant_digits(digits))
        out += QChar(u'0' + digit_value_fast(c));
    return out;
}

}  // namespace

NaturalSortKey natural_sort_key(const QString &text)
{
    NaturalSortKey key;
    const QStringView s(text);
    qsizetype i = 0;
    for (;;) {
        const qsizetype start = i;
        while (i < s.size() && !is_digit_fast(s[i]))
            ++i;
        // Parts always alternate text and number, starting and ending with a text part that may be
        // empty. "File10b" gives file, 10, b, and "10" gives an empty part, 10 and an empty part;
        // compare_natural_keys relies on these positions.
        key.parts.push_back(s.mid(start, i - start).toString().toLower());
        if (i >= s.size())
            break;
        const qsizetype end = digit_run_end(s, i);
        key.parts.push_back(canonical_number(s.mid(i, end - i)));
        i = end;
        if (i >= s.size()) {
            key.parts.push_back(QString());
            break;
        }
    }
    return key;
}

int compare_natural_keys(const NaturalSortKey &a, const NaturalSortKey &b)
{
    const size_t n = std::min(a.parts.size(), b.parts.size());
    for (size_t i = 0; i < n; ++i) {
        // Odd positions hold numbers and compare by value; even positions hold lowered text and
        // compare in code point order. When all shared parts tie, the key with fewer parts is
        // smaller.
        const int c = (i % 2 == 1) ? compare_digit_runs(a.parts[i], b.parts[i])
                                   : compare_code_points(a.parts[i], b.parts[i]);
        if (c != 0)
            return c;
    }
    if (a.parts.size() == b.parts.size())
        return 0;
    return a.parts.size() < b.parts.size() ? -1 : 1;
}

namespace {

// Where two texts stop being the same unit for unit, moved back to the start
// of a digit run there: what comes before compares equal, run by run.
qsizetype shared_runs_end(QStringView a, QStringView b)
{
    const qsizetype n = std::min(a.size(), b.size());
    qsizetype m = 0;
    while (m < n && a[m] == b[m])
        ++m;
    // Backing up to the start of a digit run keeps numbers whole. For "x19" and "x100" the shared
    // "x1" shrinks to "x", so 19 and 100 are compared instead of "9" and "00".
    while (m > 0 && is_digit_fast(a[m - 1]))
        --m;
    return m;
}

}  // namespace

int natural_compare(QStringView a, QStringView b)
{
    // Both texts are identical up to the shared point, so the walk in each starts at the same
    // index.
    qsizetype i = shared_runs_end(a, b), j = i;
    for (;;) {
        // A text run, compared in lower case; a run that ends first is smaller.
        for (;;) {
            // A text run ends at a digit or at the end of the text, and the text whose run ends
            // first is smaller, so "ab2" comes before "abc".
            const bool a_done = i >= a.size() || is_digit_fast(a[i]);
            const bool b_done = j >= b.size() || is_digit_fast(b[j]);
            if (a_done || b_done) {
                if (a_done != b_done)
                    return a_done ? -1 : 1;
                break;
            }
            const char16_t x = fold_case(a[i]), y = fold_case(b[j]);
            if (x != y)
                return compare_code_points(QStringView(&x, 1), QStringView(&y, 1));
            ++i;
            ++j;
        }
        // Both runs have ended here. If either text is at its end, the shorter text is smaller or
        // both are equal; otherwise both stand at a digit run.
        const bool a_end = i >= a.size(), b_end = j >= b.size();
        if (a_end || b_end)
            return a_end == b_end ? 0 : (a_end ? -1 : 1);
        const qsizetype ie = digit_run_end(a, i), je = digit_run_end(b, j);
        // Numbers of equal value, such as 01 and 1, tie, and the walk continues after both runs.
        if (const int c = compare_digit_runs(a.mid(i, ie - i), b.mid(j, je - j)))
            return c;
        i = ie;
        j = je;
    }
}

bool natural_less(const QString &a, const QString &b)
{
    const int c = natural_compare(a, b);
    // Texts that tie in natural order, such as "a01" and "a1", are ordered by code points.
    return c != 0 ? c < 0 : compare_code_points(a, b) < 0;
}

// ---------------------------------------------------------------- rule order

RuleSortKey rule_sort_key(const QString &raw_code)
{
    // Surrounding whitespace does not affect the key.
    const QString code = raw_code.trimmed();
    RuleSortKey key;
    // A four-character code made of "61" and two digits ranks under number 61 by its last two
    // digits, with no fourth field. "6105" gets second 5, so it follows "61a" (second 1) and "61"
    // (second 0).
    if (code.size() == 4 && code.startsWith(QStringLiteral("61")) && is_ascii_digit(code[2]) &&
        is_ascii_digit(code[3])) {
        key.number = QStringLiteral("61");
        key.second = code.mid(2).toInt();
        key.third = code;
        return key;
    }
    const qsizetype digits = leading_ascii_digit_count(code);
    if (digits == 0) {
        // A code without leading digits ranks as number 99999, after every number below that.
        key.number = QStringLiteral("99999");
        key.third = code;
        return key;
    }
    key.number = canonical_number(QStringView(code).left(digits));
    key.third = code.mid(digits);
    // second is 0 for a bare number and 1 when text follows the digits, so "12" comes before
    // "12b". Leading zeros are dropped from number, and fourth keeps the whole code.
    key.second = key.third.isEmpty() ? 0 : 1;
    key.fourth = code;
    key.has_fourth = true;
    return key;
}

int compare_rule_keys(const RuleSortKey &a, const RuleSortKey &b)
{
    if (int c = compare_digit_runs(a.number, b.number))
        return c;
    if (a.second != b.second)
        return a.second < b.second ? -1 : 1;
    if (int c = compare_code_points(a.third, b.third))
        return c;
    // When number, second and third tie, keys that carry fourth come after those that do not.
    if (a.has_fourth != b.has_fourth)
        return a.has_fourth ? 1 : -1;
    return compare_code_points(a.fourth, b.fourth);
}

bool rule_less(const QString &a, const QString &b)
{
    const int c = compare_rule_keys(rule_sort_key(a), rule_sort_key(b));
    // Codes whose keys tie fall back to code point order of the raw text.
    return c != 0 ? c < 0 : compare_code_points(a, b) < 0;
}
