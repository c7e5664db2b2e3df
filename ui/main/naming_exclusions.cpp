/*
 * Decides which ready preview items keep their names because their document code is excluded, and
 * builds renamed copies of the rest. is_code_excluded tries an exact match first, then a numeric
 * match that ignores leading zeros, then a prefix match. split_ready_items applies it to each item
 * and, when unaccent is set, rewrites names through normalize_unaccent_no_spaces. Each copy is
 * marked READY and its new path sits in the original's folder.
 */
#include "ui/main/naming_exclusions.h"


namespace {

bool is_ascii_digit(QChar c) { return c >= u'0' && c <= u'9'; }

bool is_ascii_number(QStringView s)
{
    if (s.isEmpty())
        return false;
    for (QChar c : s)
        if (!is_ascii_digit(c))
            return false;
    return true;
}

// Digits without leading zeros ("0" for all zeros).
QString unpadded(const QString &digits)
{
    qsizetype i = 0;
    // Stops one character short of the end, so "000" gives "0" and "007" gives "7".
    while (i < digits.size() - 1 && digits[i] == u'0')
        ++i;
    return digits.mid(i);
}

QString beside(const QString &original_path, const QString &name)
{
    // Only '/' is looked for. With no slash, the bare name is the new path.
    const qsizetype slash = original_path.lastIndexOf(u'/');
    return slash < 0 ? name : original_path.left(slash + 1) + name;
}

PreviewItem ready_copy(const PreviewItem &item)
{
    PreviewItem copy = item;
    copy.status = PreviewStatus::READY;
    copy.status_text = status_text_for(PreviewStatus::READY);
    return copy;
}

PreviewItem renamed_copy(const PreviewItem &item, const QString &new_name)
{
    PreviewItem copy = ready_copy(item);
    copy.new_name = new_name;
    copy.new_path = beside(item.original_path, new_name);
    copy.display_new = item.rel_dir.isEmpty() ? new_name : item.rel_dir + u'/' + new_name;
    return copy;
}

}  // namespace

bool is_code_excluded(const QString &item_code, const QSet<QString> &excluded_codes)
{
    const QString c = item_code.trimmed();
    if (c.isEmpty())
        return false;
    if (excluded_codes.contains(c))
        return true;
    // Numeric codes match with up to three digits of padding: "7", "07", "007" and "0007" all
    // reduce to "7" and match an excluded "7", "07" or "007". A code of four or more digits only
    // matches its unpadded form.
    if (is_ascii_number(c)) {
        const QString v = unpadded(c);
        return excluded_codes.contains(v) || excluded_codes.contains(v.rightJustified(2, u'0')) ||
               excluded_codes.contains(v.rightJustified(3, u'0'));
    }
    // Prefix matching is used only when the code is not a plain number. A match counts only if the
    // next character is not a digit: with "A1" excluded, "A1" and "A1b" match but "A12" does not.
    for (const QString &e : excluded_codes) {
        if (e.isEmpty() || !c.startsWith(e))
            continue;
        if (c.size() == e.size() || !is_ascii_digit(c[e.size()]))
            return true;
    }
    return false;
}

std::pair<std::vector<PreviewItem>, std::vector<PreviewItem>>
split_ready_items(const std::vector<PreviewItem> &ready_items, bool exclude_mode, const QSet<QString> &excluded,
                  bool unaccent)
{
    std::vector<PreviewItem> to_rename;
    std::vector<PreviewItem> kept;
    for (const PreviewItem &item : ready_items) {
        if (exclude_mode && is_code_excluded(item.code, excluded)) {
            // An excluded item is renamed only when unaccenting actually changes its original
            // name. Otherwise it goes to the kept list untouched.
            const QString n = unaccent ? normalize_unaccent_no_spaces(item.original_name) : QString();
            if (!n.isEmpty() && n != item.original_name)
                to_rename.push_back(renamed_copy(item, n));
            else
                kept.push_back(item);
        } else if (unaccent) {
            // Falls back to the original name when the engine proposed no new one.
            const QString proposed = item.new_name.isEmpty() ? item.original_name : item.new_name;
            to_rename.push_back(renamed_copy(item, normalize_unaccent_no_spaces(proposed)));
        } else {
            to_rename.push_back(ready_copy(item));
        }
    }
    return {std::move(to_rename), std::move(kept)};
}
