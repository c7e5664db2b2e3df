// What the rename preview decides for each file, from its name and its folder.

#include "engine/preview_naming.h"

#include "base/name_text.h"
#include "base/native_names.h"

#include <algorithm>

using namespace nametext;

namespace preview_naming {

namespace {

// The rule's main code and the file's own detail; null when the template stands.
QString own_detail_base(const RenamerEngine &engine, QStringView base, const FileAnalysis &f, QStringView code)
{
    const auto detail = engine.detail_of(base, code, f.templ);
    if (!detail)
        return {};
    const QStringView key = f.rule->first;
    const qsizetype digits = leading_ascii_digit_count(key);
    const QStringView main_code = digits > 0 ? key.left(digits) : key;
    return collapse_whitespace_runs(concat({main_code, u".", underscore_words(*detail, true)}));
}

}  // namespace

FileAnalysis analyse_file(const RenamerEngine &engine, const QString &name)
{
    FileAnalysis f;
    f.unreadable = native::has_raw_bytes(name);
    if (f.unreadable)
        return f;
    const QStringView base = split_ext_view(name).first;
    f.code = engine.code_at_start(base);
    if (!f.code.found())
        return f;
    const QStringView code = f.code_in(name);
    f.rule = engine.rule_for(code);
    if (f.rule && !f.rule->second.isEmpty()) {
        f.templ = engine.known_template(f.rule->second);
        f.detail_base = own_detail_base(engine, base, f, code);
    }
    return f;
}

// Groups a folder's files by rule key (the code itself without a rule) and
// numbers the bases that repeat in a group, in the files' order. One sort of
// the files by (group, base, order) replaces lookups: order is scratch space.
void name_folder(const QString *file_names, const FileAnalysis *files, FileNaming *names, int count,
                 bool always_suffix, std::vector<int> &order)
{
    order.clear();
    for (int i = 0; i < count; ++i)
        if (!files[i].unreadable && files[i].code.found())
            order.push_back(i);
    const auto group = [&](int i) { return files[i].group_in(file_names[i]); };
    // Within a group: the files without a template first, then by base.
    std::sort(order.begin(), order.end(), [&](int a, int b) {
        if (const int c = group(a).compare(group(b)); c != 0)
            return c < 0;
        const bool ta = files[a].templ != nullptr, tb = files[b].templ != nullptr;
        if (ta != tb)
            return tb;
        if (ta)
            if (const int c = files[a].base().compare(files[b].base()); c != 0)
                return c < 0;
        return a < b;
    });
    for (size_t first = 0; first < order.size();) {
        size_t end = first + 1;
        while (end < order.size() && group(order[end]) == group(order[first]))
            ++end;
        const int group_count = static_cast<int>(end - first);
        for (size_t k = first; k < end;) {
            size_t same = k + 1;   // the files of the group with this file's base
            if (files[order[k]].templ)
                while (same < end && files[order[same]].base() == files[order[k]].base())
                    ++same;
            const bool numbered = files[order[k]].templ && (always_suffix || same - k > 1);
            for (size_t j = k; j < same; ++j) {
                names[order[j]].group_count = group_count;
                names[order[j]].suffix = numbered ? static_cast<int>(j - k + 1) : 0;
            }
            k = same;
        }
        first = end;
    }
}

bool is_same_name(const QString &current, const QString &proposed)
{
    if (current == proposed)
        return true;
    if (is_ascii(current) && is_ascii(proposed))
        return same_normalized_ascii(current, proposed);
    return remove_vietnamese_accents(current) == current &&
           normalize_unaccent_no_spaces(current).compare(normalize_unaccent_no_spaces(proposed),
                                                         Qt::CaseInsensitive) == 0;
}

}  // namespace preview_naming
