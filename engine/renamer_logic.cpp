#include "engine/renamer_logic.h"

#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QRegularExpression>

#include <algorithm>
#include <map>

// ---------------------------------------------------------------- texts

QString status_text_for(PreviewStatus status, const QString &code)
{
    switch (status) {
    case PreviewStatus::READY: return QStringLiteral("Sẵn sàng đổi");
    case PreviewStatus::SAME_NAME: return QStringLiteral("Đã đúng tên");
    case PreviewStatus::NO_RULE: return QStringLiteral("Không có quy tắc cho mã [%1]").arg(code);
    case PreviewStatus::NO_CODE: return QStringLiteral("Không tìm thấy mã số ở đầu tên file");
    }
    return {};
}

namespace {

bool is_ascii_digit(QChar c) { return c >= u'0' && c <= u'9'; }

// Whitespace, ".", "_", "-", ")", "(", "]": what may follow a document code.
bool is_code_delimiter(QChar c)
{
    return c.isSpace() || c == u'.' || c == u'_' || c == u'-' || c == u')' || c == u'(' || c == u']';
}

bool is_separator_run_char(QChar c) { return c.isSpace() || c == u'.' || c == u'_' || c == u'-'; }

QString leading_ascii_digits(const QString &s)
{
    qsizetype n = 0;
    while (n < s.size() && is_ascii_digit(s[n]))
        ++n;
    return s.left(n);
}

// Spaces (or all whitespace) to "_", runs of "_" merged, "_" trimmed at both ends.
QString underscore_words(const QString &text, bool all_whitespace)
{
    QString out;
    out.reserve(text.size());
    for (QChar c : text) {
        const bool blank = all_whitespace ? c.isSpace() : c == u' ';
        const QChar put = blank ? QChar(u'_') : c;
        if (put == u'_' && !out.isEmpty() && out.back() == u'_')
            continue;
        out += put;
    }
    while (out.startsWith(u'_'))
        out.remove(0, 1);
    while (out.endsWith(u'_'))
        out.chop(1);
    return out;
}

QString collapse_whitespace_runs(const QString &text)
{
    QString out;
    out.reserve(text.size());
    bool in_run = false;
    for (QChar c : text) {
        if (c.isSpace()) {
            if (!in_run)
                out += u'_';
            in_run = true;
        } else {
            out += c;
            in_run = false;
        }
    }
    return out;
}

// Digits as a comparable number: ASCII, no leading zeros.
QString canonical_number(const QString &digits)
{
    QString out;
    out.reserve(digits.size());
    for (QChar c : digits) {
        const int v = c.digitValue();
        if (out.isEmpty() && v == 0)
            continue;
        out += QChar(u'0' + v);
    }
    return out.isEmpty() ? QStringLiteral("0") : out;
}

int compare_numbers(const QString &a, const QString &b)
{
    if (a.size() != b.size())
        return a.size() < b.size() ? -1 : 1;
    return a.compare(b);
}

// Code point order (UTF-16 order differs for characters beyond the BMP).
int compare_code_points(const QString &a, const QString &b)
{
    const qsizetype n = std::min(a.size(), b.size());
    for (qsizetype i = 0; i < n; ++i) {
        ushort x = a[i].unicode(), y = b[i].unicode();
        if (x == y)
            continue;
        auto fix = [](ushort u) -> int { return u >= 0xE000 ? u - 0x800 : (u >= 0xD800 ? u + 0x2000 : u); };
        return fix(x) < fix(y) ? -1 : 1;
    }
    if (a.size() == b.size())
        return 0;
    return a.size() < b.size() ? -1 : 1;
}

}  // namespace

std::pair<QString, QString> split_ext(const QString &name)
{
    const qsizetype dot = name.lastIndexOf(u'.');
    qsizetype lead = 0;
    while (lead < name.size() && name[lead] == u'.')
        ++lead;
    if (dot < lead)
        return {name, QString()};
    return {name.left(dot), name.mid(dot)};
}

bool is_safe_file_name(const QString &name)
{
    if (name.isEmpty() || name == u"." || name == u"..")
        return false;
    return !name.contains(u'/') && !name.contains(u'\\') && !name.contains(QChar(0));
}

QString remove_vietnamese_accents(const QString &text)
{
    if (text.isEmpty())
        return {};
    QString s = text;
    s.replace(u'Đ', u'D');
    s.replace(u'đ', u'd');
    const QString decomposed = s.normalized(QString::NormalizationForm_D);
    QString kept;
    kept.reserve(decomposed.size());
    for (QChar c : decomposed)
        if (c.category() != QChar::Mark_NonSpacing)
            kept += c;
    return kept.normalized(QString::NormalizationForm_C);
}

QString normalize_unaccent_no_spaces(const QString &filename)
{
    if (filename.isEmpty())
        return {};
    const auto [raw_base, ext] = split_ext(filename);
    const QString base = remove_vietnamese_accents(raw_base);
    static const QRegularExpression coded(QStringLiteral("^([0-9]+[A-Za-z]*)[.\\s_]+(.*)$"),
                                          QRegularExpression::UseUnicodePropertiesOption |
                                              QRegularExpression::DotMatchesEverythingOption);
    const auto m = coded.match(base);
    QString new_base;
    if (m.hasMatch()) {
        const QString rest = underscore_words(m.captured(2), false);
        new_base = rest.isEmpty() ? m.captured(1) : m.captured(1) + u'.' + rest;
    } else {
        new_base = underscore_words(base, false);
    }
    return new_base + ext;
}

// ---------------------------------------------------------------- sort keys

NaturalSortKey natural_sort_key(const QString &text)
{
    NaturalSortKey key;
    QString run;
    bool digits = false;
    for (QChar c : text) {
        const bool d = c.isDigit();
        if (d != digits) {
            key.parts.push_back(digits ? canonical_number(run) : run.toLower());
            run.clear();
            digits = d;
        }
        run += c;
    }
    key.parts.push_back(digits ? canonical_number(run) : run.toLower());
    return key;
}

int compare_natural_keys(const NaturalSortKey &a, const NaturalSortKey &b)
{
    const size_t n = std::min(a.parts.size(), b.parts.size());
    for (size_t i = 0; i < n; ++i) {
        const int c = (i % 2 == 1) ? compare_numbers(a.parts[i], b.parts[i])
                                   : compare_code_points(a.parts[i], b.parts[i]);
        if (c != 0)
            return c;
    }
    if (a.parts.size() == b.parts.size())
        return 0;
    return a.parts.size() < b.parts.size() ? -1 : 1;
}

bool natural_less(const QString &a, const QString &b)
{
    const int c = compare_natural_keys(natural_sort_key(a), natural_sort_key(b));
    return c != 0 ? c < 0 : compare_code_points(a, b) < 0;
}

RuleSortKey rule_sort_key(const QString &raw_code)
{
    const QString code = raw_code.trimmed();
    RuleSortKey key;
    if (code.size() == 4 && code.startsWith(QStringLiteral("61")) && is_ascii_digit(code[2]) &&
        is_ascii_digit(code[3])) {
        key.number = QStringLiteral("61");
        key.second = code.mid(2).toInt();
        key.third = code;
        return key;
    }
    const QString digits = leading_ascii_digits(code);
    if (digits.isEmpty()) {
        key.number = QStringLiteral("99999");
        key.third = code;
        return key;
    }
    key.number = canonical_number(digits);
    const QString rest = code.mid(digits.size());
    key.second = rest.isEmpty() ? 0 : 1;
    key.third = rest;
    key.fourth = code;
    key.has_fourth = true;
    return key;
}

int compare_rule_keys(const RuleSortKey &a, const RuleSortKey &b)
{
    if (int c = compare_numbers(a.number, b.number))
        return c;
    if (a.second != b.second)
        return a.second < b.second ? -1 : 1;
    if (int c = compare_code_points(a.third, b.third))
        return c;
    if (a.has_fourth != b.has_fourth)
        return a.has_fourth ? 1 : -1;
    return compare_code_points(a.fourth, b.fourth);
}

bool rule_less(const QString &a, const QString &b)
{
    const int c = compare_rule_keys(rule_sort_key(a), rule_sort_key(b));
    return c != 0 ? c < 0 : compare_code_points(a, b) < 0;
}

// ---------------------------------------------------------------- engine

RenamerEngine::RenamerEngine(RuleMapPtr rules) : rules_(rules ? std::move(rules) : std::make_shared<RuleMap>()) {}

void RenamerEngine::set_rules(RuleMapPtr rules) { rules_ = rules ? std::move(rules) : std::make_shared<RuleMap>(); }

const std::vector<QString> &RenamerEngine::prefix_keys() const
{
    if (prefix_keys_version_ != rules_->version()) {
        prefix_keys_.clear();
        for (const auto &[key, templ] : rules_->entries())
            if (!key.isEmpty() && key[0].isDigit())
                prefix_keys_.push_back(key);
        std::stable_sort(prefix_keys_.begin(), prefix_keys_.end(),
                         [](const QString &a, const QString &b) { return a.size() > b.size(); });
        prefix_keys_version_ = rules_->version();
    }
    return prefix_keys_;
}

std::optional<QString> RenamerEngine::extract_prefix(const QString &filename) const
{
    const QString base = split_ext(filename).first;
    if (!rules_->empty()) {
        for (const QString &key : prefix_keys()) {
            if (!base.startsWith(key, Qt::CaseInsensitive))
                continue;
            if (base.size() == key.size() || is_code_delimiter(base[key.size()]))
                return key;
        }
    }
    const QString digits = leading_ascii_digits(base.left(4));
    if (!digits.isEmpty() && digits.size() <= 3 &&
        (base.size() == digits.size() || is_code_delimiter(base[digits.size()])))
        return digits;
    return std::nullopt;
}

std::pair<std::optional<QString>, std::optional<QString>> RenamerEngine::find_rule_info(const QString &code) const
{
    if (code.isEmpty())
        return {};
    if (rules_->contains(code))
        return {code, rules_->value(code)};
    if (std::all_of(code.begin(), code.end(), is_ascii_digit)) {
        const QString n = canonical_number(code);
        const QString two = n.size() < 2 ? n.rightJustified(2, u'0') : n;
        const QString three = n.size() < 3 ? n.rightJustified(3, u'0') : n;
        for (const QString &candidate : {two, three, n})
            if (rules_->contains(candidate))
                return {candidate, rules_->value(candidate)};
    }
    return {};
}

namespace {

QString remainder_after_code(const QString &base, const QString &code)
{
    QString rest = base.startsWith(code, Qt::CaseInsensitive) ? base.mid(code.size()) : base;
    qsizetype i = 0;
    while (i < rest.size() && is_separator_run_char(rest[i]))
        ++i;
    return rest.mid(i).trimmed();
}

bool is_bare_number(const QString &text)
{
    static const QRegularExpression re(QStringLiteral("^\\(?\\.?[0-9]+\\)?$"));
    return re.match(text).hasMatch();
}

bool is_filler_copy(const QString &lower)
{
    static const QRegularExpression re(
        QStringLiteral("^(test|scan|doc|file|temp|copy)(\\s*[(_.\\-]\\s*[0-9]+\\)?)*$"),
        QRegularExpression::UseUnicodePropertiesOption);
    return re.match(lower).hasMatch();
}

QString clean_template(const QString &templ)
{
    qsizetype i = leading_ascii_digits(templ).size();
    while (i < templ.size() && is_separator_run_char(templ[i]))
        ++i;
    return templ.mid(i).trimmed().toLower();
}

QString clean_remainder(const QString &remainder)
{
    static const QRegularExpression numbered(QStringLiteral("[._\\-][0-9]+$"));
    QString s = remainder;
    s.remove(numbered);
    return s.trimmed().toLower();
}

bool has_key_word_missing(const QString &clean_templ, const QString &lower_remainder)
{
    static const QStringList stop_words = {"cua", "nguoi", "va",  "khi",  "cho", "doi",
                                           "voi", "cac",   "hoac", "dang", "vien"};
    QStringList words;
    QString word;
    auto flush = [&] {
        if (word.size() >= 3 && !stop_words.contains(word))
            words << word;
        word.clear();
    };
    for (QChar c : clean_templ) {
        if (c.isLetterOrNumber())
            word += c;
        else
            flush();
    }
    flush();
    if (words.isEmpty())
        return false;
    return std::none_of(words.begin(), words.end(), [&](const QString &w) { return lower_remainder.contains(w); });
}

}  // namespace

std::optional<QString> RenamerEngine::extract_detail(const QString &filename, const QString &code,
                                                     const std::optional<QString> &rule_template) const
{
    const QString remainder = remainder_after_code(split_ext(filename).first, code);
    if (remainder.isEmpty() || is_bare_number(remainder))
        return std::nullopt;
    const QString lower = remainder.toLower();
    if (is_filler_copy(lower))
        return std::nullopt;
    if (rule_template && !rule_template->isEmpty()) {
        const QString templ = clean_template(*rule_template);
        if (clean_remainder(remainder) == templ || lower.startsWith(templ))
            return std::nullopt;
        if (has_key_word_missing(templ, lower))
            return std::nullopt;
    }
    return remainder;
}

namespace {

struct Candidate {
    QString name;
    NaturalSortKey key;
};

std::vector<Candidate> list_candidates(const QString &folder, const QStringList &lower_exts, bool all_files)
{
    std::vector<Candidate> out;
    QDir dir(folder);
    const QFileInfoList entries = dir.entryInfoList(QDir::Files | QDir::Hidden | QDir::System, QDir::NoSort);
    for (const QFileInfo &info : entries) {
        const QString name = info.fileName();
        if (!all_files && !lower_exts.contains(split_ext(name).second.toLower()))
            continue;
        out.push_back({name, natural_sort_key(name)});
    }
    std::sort(out.begin(), out.end(), [](const Candidate &a, const Candidate &b) {
        const int c = compare_natural_keys(a.key, b.key);
        return c != 0 ? c < 0 : compare_code_points(a.name, b.name) < 0;
    });
    return out;
}

QStringList folders_to_scan(const QString &root, bool recursive)
{
    QStringList folders{root};
    if (!recursive)
        return folders;
    QDirIterator it(root, QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System,
                    QDirIterator::Subdirectories);
    while (it.hasNext())
        folders << it.next();
    std::vector<std::pair<NaturalSortKey, QString>> keyed;
    keyed.reserve(static_cast<size_t>(folders.size()));
    for (const QString &f : folders)
        keyed.emplace_back(natural_sort_key(f), f);
    std::sort(keyed.begin(), keyed.end(), [](const auto &a, const auto &b) {
        const int c = compare_natural_keys(a.first, b.first);
        return c != 0 ? c < 0 : compare_code_points(a.second, b.second) < 0;
    });
    folders.clear();
    for (auto &k : keyed)
        folders << k.second;
    return folders;
}

struct GroupFile {
    QString name;
    QString code;
    std::optional<QString> rule_key;
    std::optional<QString> templ;
    QString base;
};

QString join_rel(const QString &rel_dir, const QString &name)
{
    return rel_dir.isEmpty() ? name : rel_dir + u'/' + name;
}

bool is_same_name(const QString &current, const QString &proposed)
{
    if (current == proposed)
        return true;
    return remove_vietnamese_accents(current) == current &&
           normalize_unaccent_no_spaces(current).compare(normalize_unaccent_no_spaces(proposed),
                                                         Qt::CaseInsensitive) == 0;
}

}  // namespace

std::vector<PreviewItem> RenamerEngine::scan_folder(const QString &root, const QString &folder,
                                                    const QStringList &extensions, bool always_suffix,
                                                    const StepProgressCallback &progress) const
{
    QStringList lower_exts;
    for (const QString &e : extensions)
        lower_exts << e.toLower();
    const std::vector<Candidate> candidates = list_candidates(folder, lower_exts, extensions.contains("*"));
    std::vector<PreviewItem> items;
    if (candidates.empty())
        return items;

    const QString rel_dir = folder == root ? QString() : QDir(root).relativeFilePath(folder);
    std::vector<QString> group_order;
    std::map<QString, std::vector<GroupFile>> groups;
    std::vector<QString> no_code;
    const int n = static_cast<int>(candidates.size());
    for (int i = 0; i < n; ++i) {
        const QString &name = candidates[static_cast<size_t>(i)].name;
        if (progress)
            progress(i + 1, n, QStringLiteral("🔍 Đang phân tích file (%1/%2): %3").arg(i + 1).arg(n).arg(name));
        const auto code = extract_prefix(name);
        if (!code) {
            no_code.push_back(name);
            continue;
        }
        auto [key, templ] = find_rule_info(*code);
        const QString group_key = key ? *key : *code;
        if (!groups.count(group_key))
            group_order.push_back(group_key);
        groups[group_key].push_back({name, *code, key, templ, {}});
    }

    auto make_item = [&](const QString &name) {
        PreviewItem item;
        item.original_name = name;
        item.original_path = QDir(folder).filePath(name);
        item.rel_dir = rel_dir;
        item.display_orig = join_rel(rel_dir, name);
        item.ext = split_ext(name).second;
        return item;
    };

    for (const QString &group_key : group_order) {
        std::vector<GroupFile> &files = groups[group_key];
        QHash<QString, int> base_count;
        for (GroupFile &f : files) {
            if (f.templ && !f.templ->isEmpty()) {
                const QString main_code = leading_ascii_digits(*f.rule_key).isEmpty()
                                              ? *f.rule_key
                                              : leading_ascii_digits(*f.rule_key);
                const auto detail = extract_detail(f.name, f.code, f.templ);
                f.base = detail ? main_code + u'.' + underscore_words(*detail, true) : *f.templ;
                f.base = collapse_whitespace_runs(f.base);
                base_count[f.base] += 1;
            }
        }
        QHash<QString, int> counters;
        for (const GroupFile &f : files) {
            PreviewItem item = make_item(f.name);
            item.code = f.code;
            item.group_count = static_cast<int>(files.size());
            if (!f.templ || f.templ->isEmpty()) {
                item.rule_template = QStringLiteral("(Chưa thiết lập)");
                item.new_name = f.name;
                item.status = PreviewStatus::NO_RULE;
            } else {
                item.rule_template = *f.templ;
                QString new_base = f.base;
                if (always_suffix || base_count.value(f.base) > 1)
                    new_base += u'.' + QString::number(++counters[f.base]);
                item.new_name = new_base + item.ext;
                item.status = is_same_name(f.name, item.new_name) ? PreviewStatus::SAME_NAME : PreviewStatus::READY;
            }
            item.new_path = QDir(folder).filePath(item.new_name);
            item.display_new = join_rel(rel_dir, item.new_name);
            item.status_text = status_text_for(item.status, item.code);
            items.push_back(std::move(item));
        }
    }
    for (const QString &name : no_code) {
        PreviewItem item = make_item(name);
        item.rule_template = QStringLiteral("(Không có mã 1-3 số ở đầu tên file)");
        item.new_name = name;
        item.new_path = item.original_path;
        item.display_new = item.display_orig;
        item.status = PreviewStatus::NO_CODE;
        item.status_text = status_text_for(item.status);
        items.push_back(std::move(item));
    }
    return items;
}

std::vector<PreviewItem> RenamerEngine::scan_directory(const QString &folder_path, const QStringList &extensions,
                                                       bool always_suffix, bool recursive,
                                                       const StepProgressCallback &progress_callback) const
{
    const QFileInfo root_info(folder_path);
    if (folder_path.isEmpty() || !root_info.isDir())
        return {};
    const QString root = root_info.absoluteFilePath();
    std::vector<PreviewItem> items;
    for (const QString &folder : folders_to_scan(root, recursive)) {
        std::vector<PreviewItem> found = scan_folder(root, folder, extensions, always_suffix, progress_callback);
        std::move(found.begin(), found.end(), std::back_inserter(items));
    }
    std::vector<NaturalSortKey> keys;
    keys.reserve(items.size());
    std::vector<size_t> order(items.size());
    for (size_t i = 0; i < items.size(); ++i) {
        keys.push_back(natural_sort_key(items[i].display_orig));
        order[i] = i;
    }
    std::stable_sort(order.begin(), order.end(),
                     [&](size_t a, size_t b) { return compare_natural_keys(keys[a], keys[b]) < 0; });
    std::vector<PreviewItem> sorted;
    sorted.reserve(items.size());
    for (size_t i : order)
        sorted.push_back(std::move(items[i]));
    return sorted;
}
