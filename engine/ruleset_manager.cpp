/*
 * Keeps the rule catalogue in a JSON file in the user's data folder, and imports and exports rules
 * in JSON or line text. Loading tries the user file first, adding any missing built-in codes and
 * saving them back, then the bundled default_rules.json, and last the built-in table. An
 * unreadable user file is moved aside before any save could overwrite it. Each edit (add, delete,
 * import, reset) changes the rules map and then calls save, and every title passes through
 * normalize_title so stored templates take the form "main code.words".
 */
#include "engine/ruleset_manager.h"

#include "base/diagnostics.h"
#include "base/file_safety.h"
#include "base/json_io.h"
#include "base/name_text.h"
#include "base/resource_paths.h"
#include "engine/builtin_rules.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>

#include <algorithm>

namespace {

struct ReadResult : Outcome {
    QByteArray data;
};

// Regular files only: a device or FIFO is refused, never read or waited on.
ReadResult read_bytes(const QString &path)
{
    fsafe::FileBytes read = fsafe::read_regular_file(path);
    // The file's bytes are turned into a QByteArray alongside the read status.
    return {read, QByteArray::fromStdString(read.data)};
}

// Members whose code and template are texts; other values are skipped.
RuleMapPtr read_rules_file(const QString &path)
{
    const ReadResult read = read_bytes(path);
    if (!read)
        throw EngineError(read.code, {}, {}, read.error);
    const std::optional<jsonio::Members> members = jsonio::parse_members(read.data);
    // Valid JSON that is not an object is reported as Damaged.
    if (!members)
        throw EngineError(ErrorCode::Damaged, {}, {}, QStringLiteral("rules file is not a JSON object"));
    auto rules = std::make_shared<RuleMap>();
    rules->reserve(static_cast<qsizetype>(members->size()));
    // Members are set in file order, and values that are not strings are skipped without a
    // message.
    for (const auto &[code, templ] : *members)
        if (templ.is_string())
            rules->set(QString::fromStdString(code), QString::fromStdString(templ.get_ref<const std::string &>()));
    return rules;
}

// Each code's sort key is made once, not at every comparison.
std::vector<RuleMap::Entry> sorted_entries(const RuleMap &rules)
{
    // Each code's sort key is made once; codes whose keys compare equal are ordered by code
    // points, so the output does not depend on insertion order.
    const std::vector<RuleMap::Entry> &entries = rules.entries();
    std::vector<std::pair<RuleSortKey, size_t>> keyed;
    keyed.reserve(entries.size());
    for (size_t i = 0; i < entries.size(); ++i)
        keyed.emplace_back(rule_sort_key(entries[i].first), i);
    std::stable_sort(keyed.begin(), keyed.end(), [&](const auto &a, const auto &b) {
        const int c = compare_rule_keys(a.first, b.first);
        return c != 0 ? c < 0 : nametext::compare_code_points(entries[a.second].first, entries[b.second].first) < 0;
    });
    std::vector<RuleMap::Entry> sorted;
    sorted.reserve(entries.size());
    for (const auto &k : keyed)
        sorted.push_back(entries[k.second]);
    return sorted;
}

bool ends_with_ci(const QString &path, const char *suffix)
{
    return path.endsWith(QLatin1String(suffix), Qt::CaseInsensitive);
}

// UTF-8 text with undecodable bytes dropped.
QString decode_utf8_dropping_invalid(const QByteArray &bytes)
{
    QString out;
    qsizetype start = 0;
    const qsizetype n = bytes.size();
    auto seq_len = [&](qsizetype i) -> int {
        const unsigned char c = static_cast<unsigned char>(bytes[i]);
        // The lead byte gives the sequence length: 0xxxxxxx 1, 110xxxxx 2, 1110xxxx 3, 11110xxx 4;
        // a continuation byte or any other lead byte counts as invalid.
        int len = c < 0x80 ? 1 : (c >> 5) == 0x6 ? 2 : (c >> 4) == 0xE ? 3 : (c >> 3) == 0x1E ? 4 : 0;
        // A sequence cut off by the end of the data is invalid too.
        if (len == 0 || i + len > n)
            return 0;
        for (int k = 1; k < len; ++k)
            if ((static_cast<unsigned char>(bytes[i + k]) & 0xC0) != 0x80)
                return 0;
        return len;
    };
    for (qsizetype i = 0; i < n;) {
        const int len = seq_len(i);
        // On an invalid byte, the valid run before it is decoded and the byte is skipped: "A",
        // 0xFF, "B" gives "AB".
        if (len == 0) {
            out += QString::fromUtf8(bytes.constData() + start, i - start);
            start = ++i;
            continue;
        }
        i += len;
    }
    out += QString::fromUtf8(bytes.constData() + start, n - start);
    // This also removes any real U+FFFD that was present in the input.
    out.remove(QChar(0xFFFD));   // overlong or surrogate forms the quick check let through
    return out;
}

// "code<sep>title" with the first separator of = | , : present in the line.
bool split_rule_line(const QString &line, QString &code, QString &title)
{
    // Separators are tried in this order, not by position in the line: "12:a=b" splits at "=" into
    // code "12:a" and title "b".
    for (QChar sep : {u'=', u'|', u',', u':'}) {
        const qsizetype at = line.indexOf(sep);
        if (at < 0)
            continue;
        code = line.left(at).trimmed();
        title = line.mid(at + 1).trimmed();
        return true;
    }
    return false;
}

}  // namespace

// Writes the rules in sorted code order, not in insertion order.
QByteArray rules_to_json(const RuleMap &rules)
{
    jsonio::Members object;
    for (const auto &[code, templ] : sorted_entries(rules))
        object.emplace_back(code.toStdString(), templ.toStdString());
    return jsonio::dump_pretty(object);
}

QString RulesetManager::rules_file_path()
{
    // Uses a folder under the APPDATA environment variable when it is set, else a dot-folder in
    // the home directory; the file is rules.json in either.
    const QString appdata = qEnvironmentVariable("APPDATA");
    const QString folder = appdata.isEmpty() ? QDir::homePath() + QStringLiteral("/.velmoran_rules")
                                             : QDir(appdata).filePath(QStringLiteral("Velmoran"));
    return QDir(folder).filePath(QStringLiteral("rules.json"));
}

// Both arguments are ignored; the path always comes from rules_file_path().
RulesetManager::RulesetManager(const QString &, const QString &)
    : default_json_path(rules_file_path()), rules(std::make_shared<RuleMap>())
{
    // Without its folder the catalogue lives in memory; each save says it could not be written.
    if (const QString folder = QFileInfo(default_json_path).absolutePath(); !QDir().mkpath(folder))
        print_diagnostic(QStringLiteral("Không tạo được thư mục quy tắc: '%1'").arg(folder));
    // Loading goes on even if the folder could not be made.
    load_default_rules();
}

// Examples: code "6123" has main code "61"; "86a" has "86"; "abc" has no digits and stays "abc".
// Title "86.Bang dai hoc" loses its lead and becomes "86.Bang_dai_hoc". An empty title gives an
// empty string.
QString RulesetManager::normalize_title(const QString &raw_code, const QString &raw_title)
{
    const QString code = raw_code.trimmed();
    const QString title = raw_title.trimmed();
    if (title.isEmpty())
        return {};
    QString main_code;
    if (code.size() == 4 && code.startsWith(QStringLiteral("61")) && code[2].isDigit() && code[3].isDigit())
        main_code = QStringLiteral("61");
    else {
        qsizetype n = 0;
        while (n < code.size() && code[n] >= u'0' && code[n] <= u'9')
            ++n;
        main_code = n > 0 ? code.left(n) : code;
    }
    // The regular expression has no case-insensitive option, so only lower-case letters after the
    // leading digits are stripped.
    static const QRegularExpression lead(QStringLiteral("^[0-9]+[a-z]*[\\s._\\-]*"),
                                         QRegularExpression::UseUnicodePropertiesOption);
    QString body = QString(title).remove(lead).trimmed();
    // A title that is only its lead, such as "12", would be left empty, so it is kept whole: code
    // "12" with title "12" gives "12.12".
    if (body.isEmpty())
        body = title;
    static const QRegularExpression blanks(QStringLiteral("\\s+"), QRegularExpression::UseUnicodePropertiesOption);
    static const QRegularExpression underscores(QStringLiteral("_+"));
    // Whitespace runs become "_" first, then underscore runs merge: "a _ b" turns into "a___b" and
    // then "a_b".
    body.replace(blanks, QStringLiteral("_")).replace(underscores, QStringLiteral("_"));
    while (body.startsWith(u'_'))
        body.remove(0, 1);
    while (body.endsWith(u'_'))
        body.chop(1);
    return main_code + u'.' + body;
}

RuleMapPtr RulesetManager::get_builtin_rules()
{
    auto rules = std::make_shared<RuleMap>();
    // Built-in titles take the same normalized form as the ones users enter.
    for (const BuiltinRule &r : builtin_rule_table()) {
        const QString code = QString::fromUtf8(r.code);
        rules->set(code, normalize_title(code, QString::fromUtf8(r.title)));
    }
    return rules;
}

bool RulesetManager::load_user_file()
{
    try {
        RuleMapPtr loaded = read_rules_file(default_json_path);
        bool added = false;
        const RuleMapPtr builtins = get_builtin_rules();
        // Only codes missing from the file are added; where a code is in both, the user's template
        // is kept.
        for (const auto &[code, templ] : builtins->entries())
            if (!loaded->contains(code)) {
                loaded->set(code, templ);
                added = true;
            }
        // rules now points to a new map object; anyone holding the previous pointer still sees the
        // previous map.
        rules = loaded;
        // Saves only when built-in codes were added, so an unchanged file is not rewritten.
        if (added)
            save();
        return true;
    } catch (const std::exception &e) {
        print_diagnostic(QStringLiteral("Lỗi nạp file rules: %1").arg(QString::fromUtf8(e.what())));
        return false;
    }
}

fsafe::Result RulesetManager::move_unreadable_aside() const
{
    const QString stamp = QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd_HHmmss"));
    QString aside = default_json_path + QStringLiteral(".unreadable_") + stamp;
    // If the stamped name is taken, "_1", "_2" and so on are appended until the name is free.
    for (int n = 1; QFileInfo::exists(aside); ++n)
        aside = default_json_path + QStringLiteral(".unreadable_%1_%2").arg(stamp).arg(n);
    const fsafe::Result moved = fsafe::move_no_replace(default_json_path, aside);
    if (moved)
        print_diagnostic(QStringLiteral("Đã chuyển tệp quy tắc không đọc được sang '%1'.").arg(aside));
    return moved;
}

RuleMapPtr RulesetManager::load_default_rules()
{
    const bool have_user_file = QFileInfo::exists(default_json_path);
    if (!have_user_file) {
        const QString resource = get_resource_path(QStringLiteral("default_rules.json"));
        if (QFileInfo::exists(resource)) {
            try {
                // A bundled file that cannot be read falls through to the built-in table without a
                // message.
                rules = read_rules_file(resource);
                save();
                return rules;
            } catch (const std::exception &) {
            }
        }
    } else if (load_user_file()) {
        return rules;
    }
    rules = get_builtin_rules();
    if (have_user_file) {
        // If the unreadable file cannot be moved, it is flagged and left unwritten; the built-in
        // rules live only in memory.
        if (const fsafe::Result moved = move_unreadable_aside(); !moved) {
            unreadable_in_place_ = true;
            print_diagnostic(QStringLiteral("Không thể chuyển tệp quy tắc không đọc được '%1' sang tên khác: %2. Đang "
                                            "dùng bộ quy tắc có sẵn trong bộ nhớ; tệp này không bị ghi đè.")
                                 .arg(default_json_path, moved.error));
            return rules;
        }
    }
    save();
    return rules;
}

void RulesetManager::save()
{
    // While the flag is set, each save first tries again to move the unreadable file aside, and
    // does not write if that fails.
    if (unreadable_in_place_ && QFileInfo::exists(default_json_path)) {
        if (const fsafe::Result moved = move_unreadable_aside(); !moved) {
            print_diagnostic(QStringLiteral("Lỗi khi lưu JSON: tệp quy tắc không đọc được '%1' chưa chuyển được sang "
                                            "tên khác (%2) nên không bị ghi đè; thay đổi chỉ giữ trong bộ nhớ.")
                                 .arg(default_json_path, moved.error));
            return;
        }
    }
    // The flag is cleared once the file has been moved, or if it has gone.
    unreadable_in_place_ = false;
    save_to_json(default_json_path);
}

RuleMapPtr RulesetManager::reset_to_default()
{
    rules = get_builtin_rules();
    save();
    return rules;
}

void RulesetManager::add_or_update_rule(const QString &code, const QString &title)
{
    const QString c = code.trimmed();
    const QString t = title.trimmed();
    // An empty code or title changes nothing and is not saved.
    if (c.isEmpty() || t.isEmpty())
        return;
    rules->set(c, normalize_title(c, t));
    save();
}

void RulesetManager::delete_rule(const QString &code)
{
    // Saves only when the code was present.
    if (rules->remove(code))
        save();
}

bool RulesetManager::save_to_json(const QString &file_path) const
{
    const fsafe::Result written = fsafe::write_file_atomic(file_path, rules_to_json(*rules));
    if (!written)
        print_diagnostic(QStringLiteral("Lỗi khi lưu JSON: %1: '%2'").arg(written.error, file_path));
    return written.ok;
}

ImportResult RulesetManager::import_rules_file(const QString &file_path)
{
    // A missing file is reported before any read is tried.
    if (!QFileInfo::exists(file_path))
        return Outcome::failure<ImportResult>(ErrorCode::FileSystem, QStringLiteral("Tệp không tồn tại."));
    const ReadResult read = read_bytes(file_path);
    if (!read)
        return Outcome::failure<ImportResult>(read.code, QStringLiteral("Lỗi nạp tệp quy tắc: %1").arg(read.error));

    std::vector<std::pair<QString, QString>> accepted;
    // The ".json" check ignores letter case; every other file is read as text lines.
    if (ends_with_ci(file_path, ".json")) {
        std::optional<jsonio::Members> members;
        try {
            // Parse errors are caught here so that their line and column can be reported.
            members = jsonio::parse_members(read.data);
        } catch (const jsonio::Json::parse_error &e) {
            const auto pos = jsonio::describe(e);
            return Outcome::failure<ImportResult>(ErrorCode::Damaged,
                                                  QStringLiteral("Lỗi cú pháp file JSON tại dòng %1, cột %2: %3")
                                                      .arg(pos.line)
                                                      .arg(pos.column)
                                                      .arg(pos.description));
        }
        if (!members)
            return Outcome::failure<ImportResult>(
                ErrorCode::BadInput,
                QStringLiteral("Định dạng file JSON không hợp lệ (cần là danh sách key-value dạng dictionary)."));
        // Every member is taken, its value turned to text by scalar_text; pairs left with an empty
        // code or title are dropped below.
        for (const auto &[key, value] : *members)
            accepted.emplace_back(QString::fromStdString(key).trimmed(), jsonio::scalar_text(value).trimmed());
    } else {
        QString text = decode_utf8_dropping_invalid(read.data);
        // A leading byte-order mark is dropped, so that it does not become part of the first code.
        if (text.startsWith(QChar(0xFEFF)))
            text.remove(0, 1);
        static const QRegularExpression line_end(QStringLiteral("\r\n|\r|\n"));
        for (const QString &raw : text.split(line_end)) {
            const QString line = raw.trimmed();
            QString code, title;
            // Blank lines, lines starting with "#" and lines with none of the separators are
            // skipped.
            if (line.isEmpty() || line.startsWith(u'#') || !split_rule_line(line, code, title))
                continue;
            accepted.emplace_back(code, title);
        }
    }

    int count = 0;
    // count counts accepted pairs, so a code repeated in the file counts twice but is stored once,
    // with its last title.
    for (const auto &[code, title] : accepted) {
        if (code.isEmpty() || title.isEmpty())
            continue;
        rules->set(code, normalize_title(code, title));
        ++count;
    }
    // When nothing was accepted, the rules are untouched and no save is made.
    if (count == 0)
        return Outcome::failure<ImportResult>(ErrorCode::BadInput,
                                              QStringLiteral("Không tìm thấy quy tắc hợp lệ nào trong tệp để nạp."));
    save();
    return {{}, count, QStringLiteral("Đã nạp thành công %1 quy tắc.").arg(count)};
}

ExportResult RulesetManager::export_rules_file(const QString &file_path) const
{
    QByteArray data;
    // The text form writes "code = template" lines, which the import splits again at the first
    // "=".
    if (ends_with_ci(file_path, ".txt")) {
        for (const auto &[code, templ] : sorted_entries(*rules))
            data += (code + QStringLiteral(" = ") + templ + u'\n').toUtf8();
    } else {
        data = rules_to_json(*rules);
    }
    const fsafe::Result written = fsafe::write_file_atomic(file_path, data);
    if (!written)
        return Outcome::failure<ExportResult>(written.code,
                                              QStringLiteral("Lỗi xuất tệp quy tắc: %1").arg(written.error));
    // The count reported is the number of rules in the catalogue.
    return {{}, QStringLiteral("Đã xuất thành công %1 quy tắc ra tệp.").arg(rules->size())};
}
