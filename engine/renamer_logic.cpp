// Document codes, rule lookup and the preview's status texts (the preview
// itself: rename_preview.cpp).

#include "engine/renamer_logic.h"

#include "base/name_text.h"

#include <QVarLengthArray>


#include <algorithm>
#include <cstdint>

using namespace nametext;

// A null map is replaced by a new empty one, so rules_ is never null and every lookup below can
// dereference it without a check.
RenamerEngine::RenamerEngine(RuleMapPtr rules) : rules_(rules ? std::move(rules) : std::make_shared<RuleMap>()) {}

// Any new map has a version of its own, so the next rule_index() call sees the change and rebuilds
// the cached index.
void RenamerEngine::set_rules(RuleMapPtr rules) { rules_ = rules ? std::move(rules) : std::make_shared<RuleMap>(); }

// ---------------------------------------------------------------- rule index

namespace {

// The words that show a remainder speaks of the rule's own title.
QStringList key_words(const QString &clean_template)
{
    static const QStringList stop_words = {"cua", "nguoi", "va",  "khi",  "cho", "doi",
                                           "voi", "cac",   "hoac", "dang", "vien"};
    QStringList words;
    QString word;
    // Keeps the collected word only if it has at least three units and is not a stop word, then
    // starts a new one; "bang_dai_hoc" splits at each "_" into "bang", "dai" and "hoc", and all
    // three are kept.
    auto flush = [&] {
        if (word.size() >= 3 && !stop_words.contains(word))
            words << word;
        word.clear();
    };
    for (QChar c : clean_template) {
        if (c.isLetterOrNumber())
            word += c;
        else
            flush();
    }
    // The last word runs to the end of the text with no separator after it, so it must be flushed
    // here.
    flush();
    return words;
}

// "86.Bang_dai_hoc" -> "bang_dai_hoc".
QString clean_template(const QString &templ)
{
    // Skips the leading ASCII digits, then the separator run after them, and lower-cases what is
    // left.
    qsizetype i = leading_ascii_digit_count(templ);
    while (i < templ.size() && is_separator_run_char(templ[i]))
        ++i;
    return templ.mid(i).trimmed().toLower();
}

// Builds the title, its required words and the whitespace-collapsed template in one place, for the
// cache and for templates outside the catalogue.
RenamerEngine::TemplateInfo template_info_of(const QString &templ)
{
    const QString clean = clean_template(templ);
    return {clean, key_words(clean), collapse_whitespace_runs(templ)};
}

}  // namespace

const RenamerEngine::RuleIndex &RenamerEngine::rule_index() const
{
    // The cache starts at version 0, and map versions come from a counter that starts above zero,
    // so the first call always builds; after that any set, remove or new map forces a rebuild.
    if (rule_index_.version != rules_->version()) {
        RuleIndex index;
        index.version = rules_->version();
        for (const auto &[key, templ] : rules_->entries()) {
            // Only digit-initial keys are indexed, because code_at_start gives up on names that do
            // not start with a digit.
            if (key.isEmpty() || !key[0].isDigit())
                continue;
            const QString lowered = key.toLower();
            if (!index.by_lowered.contains(lowered))
                index.by_lowered.insert(lowered, key);   // equal keys: the first in map order
            // Each distinct key length is kept once; for example, keys "86", "612" and "61a" give
            // the lengths {2, 3}.
            if (std::find(index.lengths.begin(), index.lengths.end(), key.size()) == index.lengths.end())
                index.lengths.push_back(key.size());
        }
        // Templates are indexed for every entry, including keys that are not digit-initial, and
        // each distinct template text only once.
        for (const auto &[key, templ] : rules_->entries())
            if (!index.templates.contains(templ))
                index.templates.insert(templ, template_info_of(templ));
        // Longest first, so that code_at_start prefers "612" to "61" when both are keys.
        std::sort(index.lengths.begin(), index.lengths.end(), std::greater<>());
        rule_index_ = std::move(index);
    }
    return rule_index_;
}

// The pointer aims into the mutable cache and stays valid only until the rules' version changes
// and the index is rebuilt.
const RenamerEngine::TemplateInfo *RenamerEngine::known_template(const QString &templ) const
{
    const RuleIndex &index = rule_index();
    const auto it = index.templates.constFind(templ);
    return it == index.templates.constEnd() ? nullptr : &*it;
}

// ---------------------------------------------------------------- codes

namespace {

using LowerBuffer = QVarLengthArray<char16_t, 32>;

// The first n units of text.toLower(): written into buf when they are ASCII
// (lower-casing maps them one to one), else taken from the whole lowered text.
QStringView lowered_head(QStringView text, qsizetype n, LowerBuffer &buf, QString &whole)
{
    const QStringView head = text.left(std::min(n, text.size()));
    // Lower-casing a non-ASCII text can change its length, so the whole text is lowered into the
    // caller's string, and the view returned may be longer or shorter than n.
    if (!is_ascii(head)) {
        whole = text.toString().toLower();
        return whole;
    }
    // ASCII maps one unit to one unit, so only the head is lowered, into the caller's buffer; the
    // view lives as long as that buffer.
    buf.resize(head.size());
    for (qsizetype i = 0; i < head.size(); ++i)
        buf[i] = ascii_lower(head[i].unicode());
    return QStringView(buf.data(), head.size());
}

}  // namespace

RenamerEngine::CodeMatch RenamerEngine::code_at_start(QStringView base) const
{
    // Without a leading digit there is no code at all, neither a catalogue key nor bare digits.
    if (base.isEmpty() || !base[0].isDigit())
        return {};
    if (!rules_->empty()) {
        // Longest key first: only lengths followed by the end or a delimiter can match.
        const RuleIndex &index = rule_index();
        LowerBuffer buf;
        QString whole;
        std::optional<QStringView> lowered;
        for (const qsizetype len : index.lengths) {
            // A length fits only if the text after it is empty or starts with a delimiter: in
            // "612_x" with lengths {3, 2}, length 3 is tried, while length 2 is skipped because
            // "2" follows, so "61" never matches the start of "612".
            if (len > base.size() || (len < base.size() && !is_code_delimiter(base[len])))
                continue;
            // Lower-casing happens at most once, sized to the longest key, and only when some
            // length passes the check above.
            if (!lowered)
                lowered = lowered_head(base, index.lengths.front(), buf, whole);
            // In the non-ASCII case the lowered text may be shorter than base, so a length past
            // its end cannot be looked up.
            if (len > lowered->size())
                continue;
            // fromRawData wraps the first len units without copying them, for the hash lookup.
            const auto it = index.by_lowered.constFind(QString::fromRawData(lowered->data(), len));
            // Returns the key as stored in the catalogue, in its own letter case, not the file's.
            if (it != index.by_lowered.constEnd())
                return {&*it, 0};
        }
    }
    // Without a catalogue key, one to three ASCII digits followed by the end or a delimiter make
    // the code; base.left(4) makes a run of four or more digits count 4 and fail, so "0123_x" has
    // no code while "12-a" gives "12".
    const qsizetype digits = leading_ascii_digit_count(base.left(4));
    if (digits > 0 && digits <= 3 && (base.size() == digits || is_code_delimiter(base[digits])))
        return {nullptr, digits};
    return {};
}

std::optional<QString> RenamerEngine::extract_prefix(const QString &filename) const
{
    // The extension is split off first, so that "86.pdf" is matched as "86" with nothing after it.
    const QStringView base = split_ext_view(filename).first;
    const CodeMatch match = code_at_start(base);
    if (match.key)
        return *match.key;
    if (match.digits > 0)
        return base.left(match.digits).toString();
    return std::nullopt;
}

const RuleMap::Entry *RenamerEngine::rule_for(QStringView code) const
{
    if (code.isEmpty())
        return nullptr;
    // An exact key match wins over every padded form.
    if (const RuleMap::Entry *entry = rules_->find(code))
        return entry;
    if (leading_ascii_digit_count(code) != code.size())
        return nullptr;
    QStringView n = code;
    // Leading zeros are stripped, but one digit always stays: "007" becomes "7" and "000" becomes
    // "0".
    while (n.size() > 1 && n.startsWith(u'0'))
        n = n.mid(1);
    const QString plain = n.toString();
    // Tries the 2-wide, then the 3-wide, then the bare form: "7" tries "07", "007" and "7", and
    // "0012" tries "12", "012" and "12".
    for (const QString &candidate : {plain.rightJustified(2, u'0'), plain.rightJustified(3, u'0'), plain})
        if (const RuleMap::Entry *entry = rules_->find(candidate))
            return entry;
    return nullptr;
}

std::pair<std::optional<QString>, std::optional<QString>> RenamerEngine::find_rule_info(const QString &code) const
{
    // Copies the key and its template; when there is no rule, both halves are empty.
    if (const RuleMap::Entry *entry = rule_for(code))
        return {entry->first, entry->second};
    return {};
}

// ---------------------------------------------------------------- detail

namespace {

// The base without its code and the separator run after it, trimmed.
QStringView remainder_after_code(QStringView base, QStringView code)
{
    // The code is stripped without regard to case; if base does not start with it, the whole base
    // counts as the remainder.
    QStringView rest = base.startsWith(code, Qt::CaseInsensitive) ? base.mid(code.size()) : base;
    qsizetype i = 0;
    while (i < rest.size() && is_separator_run_char(rest[i]))
        ++i;
    return rest.mid(i).trimmed();
}

// "2023", "(1)", ".2": a number with at most "(" and "." before it and ")" after it.
bool is_bare_number(QStringView text)
{
    qsizetype i = 0;
    // Both prefixes and the ")" are optional and independent, so "(3" and "(.5)" pass as well,
    // while "1a" fails because the text must end after the number.
    if (i < text.size() && text[i] == u'(')
        ++i;
    if (i < text.size() && text[i] == u'.')
        ++i;
    const qsizetype digits = leading_ascii_digit_count(text.mid(i));
    if (digits == 0)
        return false;
    i += digits;
    if (i < text.size() && text[i] == u')')
        ++i;
    return i == text.size();
}

// A filler word followed only by numbered copies: "scan", "scan (1)", "copy_2", "doc-1(2)".
bool is_filler_copy(QStringView lower)
{
    static const QStringList fillers = {"test", "scan", "doc", "file", "temp", "copy"};
    // Fillers are matched as prefixes, so "document" takes "doc" and then fails, because the "u"
    // that follows is not one of "(_.-".
    const auto filler =
        std::find_if(fillers.begin(), fillers.end(), [&](const QString &w) { return lower.startsWith(w); });
    if (filler == fillers.end())
        return false;
    qsizetype i = filler->size();
    auto skip_blanks = [&] {
        while (i < lower.size() && lower[i].isSpace())
            ++i;
    };
    // Each round needs one of "(", "_", "." or "-", then digits, with an optional ")": "doc-1(2)"
    // passes in two rounds. The bare filler word, with nothing after it, also passes.
    while (i < lower.size()) {
        skip_blanks();
        if (i >= lower.size() || !QStringView(u"(_.-").contains(lower[i]))
            return false;
        ++i;
        skip_blanks();
        const qsizetype digits = leading_ascii_digit_count(lower.mid(i));
        if (digits == 0)
            return false;
        i += digits;
        if (i < lower.size() && lower[i] == u')')
            ++i;
    }
    return true;
}

// The lower-cased remainder without one trailing ".N", "_N" or "-N".
QStringView clean_remainder(QStringView lower)
{
    // Walks back over trailing digits and drops them together with the one separator before them:
    // "bang_dai_hoc_2" gives "bang_dai_hoc". An all-digit text, or digits with no separator before
    // them as in "abc12", is left whole.
    qsizetype i = lower.size();
    while (i > 0 && is_ascii_digit(lower[i - 1]))
        --i;
    if (i < lower.size() && i > 0 && QStringView(u"._-").contains(lower[i - 1]))
        lower = lower.left(i - 1);
    return lower.trimmed();
}

}  // namespace

// No detail when the remainder is empty, a bare number, a filler copy, or only a repeat of the
// template's own title. The returned view points into base.
std::optional<QStringView> RenamerEngine::detail_of(QStringView base, QStringView code,
                                                    const TemplateInfo *info) const
{
    const QStringView remainder = remainder_after_code(base, code);
    if (remainder.isEmpty() || is_bare_number(remainder))
        return std::nullopt;
    const QString lower = remainder.toString().toLower();
    if (is_filler_copy(lower))
        return std::nullopt;
    if (info) {
        // With template "86.Bang_dai_hoc" and base "86_bang_dai_hoc_2", the remainder
        // "bang_dai_hoc_2" cleans to "bang_dai_hoc", which equals the title, so there is no
        // detail.
        if (clean_remainder(lower) == info->clean || lower.startsWith(info->clean))
            return std::nullopt;
        // When the template has key words, the detail must contain at least one of them as a
        // substring; a template with no kept words imposes no such test.
        if (!info->words.isEmpty() &&
            std::none_of(info->words.begin(), info->words.end(), [&](const QString &w) { return lower.contains(w); }))
            return std::nullopt;
    }
    return remainder;
}

std::optional<QString> RenamerEngine::extract_detail(const QString &filename, const QString &code,
                                                     const std::optional<QString> &rule_template) const
{
    // Built in this frame so that info stays valid until detail_of returns; catalogue templates
    // reuse the cached entry instead.
    std::optional<TemplateInfo> outside;   // a template that is not one of the rules'
    const TemplateInfo *info = nullptr;
    if (rule_template && !rule_template->isEmpty()) {
        info = known_template(*rule_template);
        if (!info)
            info = &outside.emplace(template_info_of(*rule_template));
    }
    const auto detail = detail_of(split_ext_view(filename).first, code, info);
    return detail ? std::optional<QString>(detail->toString()) : std::nullopt;
}

// The code fills in only the NO_RULE text; any status value not listed gives an empty string.
QString status_text_for(PreviewStatus status, const QString &code)
{
    switch (status) {
    case PreviewStatus::READY: return QStringLiteral("Sẵn sàng đổi");
    case PreviewStatus::SAME_NAME: return QStringLiteral("Đã đúng tên");
    case PreviewStatus::NO_RULE: return QStringLiteral("Không có quy tắc cho mã [%1]").arg(code);
    case PreviewStatus::NO_CODE: return QStringLiteral("Không tìm thấy mã số ở đầu tên file");
    case PreviewStatus::UNREADABLE_NAME:
        return QStringLiteral("Tên file không phải UTF-8 hợp lệ, không thể đổi tên");
    }
    return {};
}
