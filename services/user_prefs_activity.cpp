/*
 * Keeps two JSON stores under the home folder: per-user preferences and a shared activity journal.
 * UserPreferencesManager starts from built-in defaults, converts between QVariant and JSON on each
 * get and set, and rewrites its whole file on every set. UserActivityLogger loads the shared
 * journal and merges in records from other activity_*.json files in its folder. It keeps the
 * newest MAX_RECORDS by id and deletes the merged files only after the merged journal is written.
 * Each log call prepends one record and rewrites the journal, and get_stats sums record counts per
 * total name.
 */
#include "services/user_prefs_activity.h"

#include "base/diagnostics.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QRegularExpression>

#include <algorithm>
#include <set>

namespace {

jsonio::Json default_preferences()
{
    // Used only when no stored object exists: a stored object replaces this one whole, so a key
    // missing from it reads as the caller's fallback, not as these values.
    jsonio::Json d = jsonio::Json::object();
    d["last_folder"] = "";
    d["extensions"] = ".pdf";
    d["chk_recursive"] = false;
    d["chk_always_suffix"] = false;
    d["auto_rotate"] = true;
    return d;
}

// Lists and maps pass through Qt's JSON, which knows their variant forms.
jsonio::Json structured_to_json(const QVariant &value)
{
    const QJsonDocument doc = QJsonDocument::fromVariant(value);
    if (doc.isNull())
        return nullptr;
    // Qt's compact JSON text is parsed again with jsonio; any failure yields JSON null instead of
    // an exception.
    try {
        return jsonio::parse(doc.toJson(QJsonDocument::Compact));
    } catch (const std::exception &) {
        return nullptr;
    }
}

jsonio::Json to_json(const QVariant &value)
{
    switch (value.typeId()) {
    // An invalid variant is stored as JSON null, which to_variant turns back into an invalid
    // QVariant.
    case QMetaType::UnknownType: return nullptr;
    case QMetaType::Bool: return value.toBool();
    case QMetaType::Int:
    case QMetaType::Long:
    case QMetaType::LongLong: return value.toLongLong();
    case QMetaType::UInt:
    case QMetaType::ULong:
    // Unsigned types stay unsigned, so values above the signed 64-bit range keep their size.
    case QMetaType::ULongLong: return value.toULongLong();
    case QMetaType::Float:
    case QMetaType::Double: return value.toDouble();
    case QMetaType::QString: return value.toString().toStdString();
    case QMetaType::QStringList:
    case QMetaType::QVariantList:
    case QMetaType::QVariantMap: return structured_to_json(value);
    // Any other type is stored as its text form, so it reads back as a QString, not as its first
    // type.
    default: return value.toString().toStdString();
    }
}

QVariant to_variant(const jsonio::Json &v)
{
    if (v.is_boolean())
        return v.get<bool>();
    // Unsigned is tested before signed, so a non-negative integer that passes both checks is read
    // as qulonglong and keeps its full range.
    if (v.is_number_unsigned())
        return QVariant::fromValue(v.get<qulonglong>());
    if (v.is_number_integer())
        return QVariant::fromValue(v.get<qlonglong>());
    if (v.is_number())
        return v.get<double>();
    if (v.is_string())
        return QString::fromStdString(v.get<std::string>());
    if (v.is_null())
        return {};
    // Arrays and objects go back through Qt's JSON and come out as a QVariantList or QVariantMap.
    return QJsonDocument::fromJson(QByteArray::fromStdString(v.dump())).toVariant();
}

}  // namespace

UserPreferencesManager::UserPreferencesManager(const QString &user_name)
    : user_(storefile::user_key(user_name)),
      file_(storefile::home_folder(QStringLiteral(".velmoran_prefs")) + QStringLiteral("/pref_") + user_ +
            QStringLiteral(".json")),
      data_(default_preferences())
{
    // A file that parses but is not an object is marked, so the first save moves it aside rather
    // than overwriting it. A missing or unparsable file leaves the defaults in place.
    if (std::optional<jsonio::Json> stored = file_.read()) {
        if (stored->is_object())
            data_ = std::move(*stored);
        else
            file_.mark_unusable();
    }
}

QVariant UserPreferencesManager::get(const QString &key, const QVariant &fallback) const
{
    const auto it = data_.find(key.toStdString());
    return it == data_.end() ? fallback : to_variant(*it);
}

void UserPreferencesManager::set(const QString &key, const QVariant &value)
{
    // Every set rewrites the whole file; if the write fails, save only prints a line, and the
    // change stays in memory.
    data_[key.toStdString()] = to_json(value);
    save();
}

void UserPreferencesManager::save()
{
    const fsafe::Result r = file_.write(jsonio::dump_pretty(data_));
    if (!r)
        print_diagnostic(QStringLiteral("Lỗi lưu cấu hình cá nhân: %1").arg(r.error));
}

// ---------------------------------------------------------------------------

namespace {

const QString kSharedJournal = QStringLiteral("activity_shared.json");

// Example: activity_old.json is merged, while activity_shared.json itself and activity_old.txt are
// not.
bool is_older_journal(const QString &name)
{
    return name.startsWith(QLatin1String("activity_")) && name.endsWith(QLatin1String(".json")) &&
           name != kSharedJournal;
}

jsonio::Json record_to_json(const ActivityRecord &r)
{
    jsonio::Json j = jsonio::Json::object();
    j["id"] = r.id.toStdString();
    j["time"] = r.time.toStdString();
    j["user"] = r.user.toStdString();
    j["event_type"] = r.event_code().toStdString();
    j["description"] = r.description.toStdString();
    j["count"] = r.count;
    j["details"] = r.details;
    return j;
}

ActivityRecord record_from_json(const jsonio::Json &j)
{
    // A missing key gives empty text; other scalar values are turned into text by scalar_text.
    const auto text = [&](const char *key) {
        const auto it = j.find(key);
        return it == j.end() ? QString() : jsonio::scalar_text(*it);
    };
    ActivityRecord r;
    r.id = text("id");
    r.time = text("time");
    r.user = text("user");
    r.set_event_code(text("event_type"));
    r.description = text("description");
    // A fractional count is truncated: 2.7 becomes 2. A missing or non-numeric count keeps the
    // default 1.
    if (const auto it = j.find("count"); it != j.end() && it->is_number())
        r.count = it->is_number_integer() ? it->get<int>() : static_cast<int>(it->get<double>());
    if (const auto it = j.find("details"); it != j.end())
        r.details = *it;
    return r;
}

// Records of a journal array; nullopt when it is not an array of objects.
std::optional<std::vector<ActivityRecord>> records_of(const jsonio::Json &j)
{
    if (!j.is_array())
        return std::nullopt;
    std::vector<ActivityRecord> out;
    out.reserve(j.size());
    for (const auto &item : j) {
        // A single non-object element rejects the whole array, so the caller marks the journal
        // unusable instead of loading part of it.
        if (!item.is_object())
            return std::nullopt;
        out.push_back(record_from_json(item));
    }
    return out;
}

void sort_newest_first(std::vector<ActivityRecord> &records)
{
    // Ids are local stamps written as date, time and six-digit micros, so descending text order is
    // newest first; the stable sort keeps equal ids in their existing order.
    std::stable_sort(records.begin(), records.end(),
                     [](const ActivityRecord &a, const ActivityRecord &b) { return a.id > b.id; });
}

void keep_newest(std::vector<ActivityRecord> &records)
{
    // Records must already be newest first, so the cut drops the oldest past MAX_RECORDS.
    if (records.size() > static_cast<size_t>(UserActivityLogger::MAX_RECORDS))
        records.resize(UserActivityLogger::MAX_RECORDS);
}

// Takes the records of one older journal whose ids are not known yet.
// Returns false when the file could not be read whole (what it gave stays taken).
bool take_older_journal(const QString &path, std::set<QString> &known, std::vector<ActivityRecord> &into,
                        bool &took_any)
{
    const fsafe::FileBytes bytes = fsafe::read_regular_file(path);
    if (!bytes)
        return false;
    jsonio::Json j;
    try {
        j = jsonio::parse(QByteArray::fromStdString(bytes.data));
    } catch (const std::exception &) {
        return false;
    }
    if (!j.is_array())
        return false;
    for (const auto &item : j) {
        if (!item.is_object())
            return false;
        ActivityRecord r = record_from_json(item);
        // A record whose id was already seen is skipped. Records with an empty id are always
        // taken, because they cannot be matched.
        if (!r.id.isEmpty() && !known.insert(r.id).second)
            continue;
        into.push_back(std::move(r));
        took_any = true;
    }
    return true;
}

}  // namespace

UserActivityLogger::UserActivityLogger(const QString &user_name)
    : user_(storefile::user_key(user_name)),
      folder_(storefile::home_folder(QStringLiteral(".velmoran_activity"))),
      file_(folder_ + QLatin1Char('/') + kSharedJournal)
{
    load();
}

void UserActivityLogger::load()
{
    // The shared journal is read first, so its records win over copies with the same id in older
    // files.
    if (std::optional<jsonio::Json> stored = file_.read()) {
        if (auto records = records_of(*stored))
            logs = std::move(*records);
        else
            file_.mark_unusable();
    }

    std::set<QString> known;
    for (const ActivityRecord &r : logs)
        if (!r.id.isEmpty())
            known.insert(r.id);

    bool took_any = false;
    QStringList merged;
    const QDir dir(folder_);
    // QDir::Name gives a repeatable merge order, which decides which copy of an id found in two
    // older files is kept.
    const QStringList names =
        dir.exists() ? dir.entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name) : QStringList();
    for (const QString &name : names) {
        if (!is_older_journal(name))
            continue;
        const QString path = dir.filePath(name);
        // Only a file that was read whole is queued for removal; a file that failed partway stays
        // on disk, even though the records it gave are kept.
        if (take_older_journal(path, known, logs, took_any))
            merged << path;
    }
    sort_newest_first(logs);
    keep_newest(logs);

    // Older files go only once their records are safe in the shared journal.
    if (took_any) {
        // If the merged journal cannot be written, no older file is removed, so its records are
        // read again at the next start.
        const fsafe::Result r = write_journal();
        if (!r) {
            print_diagnostic(QStringLiteral("Lỗi lưu nhật ký thao tác: %1").arg(r.error));
            return;
        }
    }
    // Also runs when nothing new was taken, because then every record of the listed files was
    // already present in the journal loaded above.
    for (const QString &path : merged)
        QFile::remove(path);
}

fsafe::Result UserActivityLogger::write_journal()
{
    jsonio::Json array = jsonio::Json::array();
    for (const ActivityRecord &r : logs)
        array.push_back(record_to_json(r));
    // The journal is rewritten whole on each call and holds at most MAX_RECORDS records, since
    // every caller trims before writing.
    return file_.write(jsonio::dump_pretty(array));
}

void UserActivityLogger::log(ActivityType event_type, const QString &description, int count,
                             const jsonio::Json &details)
{
    const storefile::LocalStamp now = storefile::local_stamp();
    ActivityRecord r;
    r.id = now.id;
    r.time = now.display;
    r.user = user_;
    r.event_type = event_type;
    r.description = description;
    r.count = count;
    // A details value that is not an array is dropped, and the record keeps its empty-array
    // default.
    if (details.is_array())
        r.details = details;
    // Prepending keeps the list newest first without a sort, because the fresh stamp is taken now.
    logs.insert(logs.begin(), std::move(r));
    keep_newest(logs);

    const fsafe::Result written = write_journal();
    if (!written)
        print_diagnostic(QStringLiteral("Lỗi lưu nhật ký thao tác: %1").arg(written.error));
}

QString ActivityRecord::event_code() const
{
    const ActivityWord *word = activity_word(event_type);
    // For a type with no word, the code read from the journal is written back unchanged, so an
    // unknown code survives a rewrite.
    return word ? QLatin1String(word->code) : unknown_code;
}

void ActivityRecord::set_event_code(const QString &code)
{
    event_type = activity_type_of(code);
    // The stored text is kept only for UNKNOWN, which is what event_code falls back to.
    unknown_code = event_type == ActivityType::UNKNOWN ? code : QString();
}

long long activity_count(const ActivityRecord &record)
{
    // Only a BATCH_PASSPORT_PHOTO record with count 1 is re-read from its description; any other
    // count is taken as stored.
    if (record.event_type != ActivityType::BATCH_PASSPORT_PHOTO || record.count != 1)
        return record.count;
    static const QRegularExpression pattern(
        QStringLiteral("(?:Cắt\\s*(?:hàng\\s*loạt|tự\\s*động)?\\s*)([0-9]+)\\s*tệp"),
        QRegularExpression::CaseInsensitiveOption | QRegularExpression::UseUnicodePropertiesOption);
    // Example: a description containing "Cắt hàng loạt 12 tệp" matches, with 12 as the first
    // capture.
    const QRegularExpressionMatch m = pattern.match(record.description);
    if (!m.hasMatch())
        return record.count;
    bool ok = false;
    const long long n = m.captured(1).toLongLong(&ok);
    // A number too large for long long fails the conversion, and the stored count is used instead.
    return ok ? n : record.count;
}

std::vector<std::pair<QString, long long>> UserActivityLogger::get_stats() const
{
    std::vector<std::pair<QString, long long>> totals;
    // The totals start at zero in this fixed order, so kinds with no records still appear.
    for (const char *key : {"total_renamed", "total_booklets", "total_a3", "total_page_mgr", "total_img_pdf",
                            "total_passport_photos"})
        totals.emplace_back(QLatin1String(key), 0);
    for (const ActivityRecord &r : logs) {
        const ActivityWord *word = activity_word(r.event_type);
        if (!word || !word->total)
            continue;
        // A record is added to the total whose name equals its word's total; a total name not in
        // this list is ignored.
        for (auto &[key, total] : totals)
            if (key == QLatin1String(word->total))
                total += activity_count(r);
    }
    // This total counts records, not the counts they stand for.
    totals.emplace_back(QStringLiteral("total_actions"), static_cast<long long>(logs.size()));
    return totals;
}
