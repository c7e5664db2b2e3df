#include "services/user_prefs_activity.h"

#include "engine/diagnostics.h"
#include "engine/file_safety.h"

#include <QDir>
#include <QFile>

namespace {

QString user_key(const QString &name)
{
    const QString key = name.trimmed().toLower();
    return key.isEmpty() ? QStringLiteral("guest") : key;
}

QString home_folder(const char *name)
{
    const QString folder = QDir::homePath() + QLatin1Char('/') + QLatin1String(name);
    QDir().mkpath(folder);
    return folder;
}

}  // namespace

UserPreferencesManager::UserPreferencesManager(const QString &user_name)
    : path_(home_folder(".velmoran_prefs") + QStringLiteral("/pref_") + user_key(user_name) + QStringLiteral(".json")),
      data_(jsonio::Json::object())
{
    QFile f(path_);
    if (f.open(QIODevice::ReadOnly)) {
        try {
            jsonio::Json j = jsonio::parse(f.readAll());
            if (j.is_object())
                data_ = std::move(j);
        } catch (const std::exception &) {
        }
    }
}

QVariant UserPreferencesManager::get(const QString &key, const QVariant &fallback) const
{
    const auto it = data_.find(key.toStdString());
    if (it == data_.end())
        return fallback;
    if (it->is_boolean())
        return it->get<bool>();
    if (it->is_number_integer())
        return QVariant::fromValue(it->get<long long>());
    if (it->is_number())
        return it->get<double>();
    if (it->is_string())
        return QString::fromStdString(it->get<std::string>());
    return fallback;
}

void UserPreferencesManager::set(const QString &key, const QVariant &value)
{
    jsonio::Json v;
    switch (value.typeId()) {
    case QMetaType::Bool: v = value.toBool(); break;
    case QMetaType::Int:
    case QMetaType::LongLong: v = value.toLongLong(); break;
    case QMetaType::Double: v = value.toDouble(); break;
    default: v = value.toString().toStdString(); break;
    }
    data_[key.toStdString()] = v;
    save();
}

void UserPreferencesManager::save()
{
    const fsafe::Result r = fsafe::write_file_atomic(path_, jsonio::dump_pretty(data_));
    if (!r)
        print_diagnostic(QStringLiteral("Lỗi lưu cấu hình cá nhân: %1").arg(r.error));
}

UserActivityLogger::UserActivityLogger(const QString &user_name)
    : user_(user_key(user_name)), path_(home_folder(".velmoran_activity") + QStringLiteral("/activity_shared.json"))
{
}

void UserActivityLogger::log(const QString &event_type, const QString &description, int count,
                             const jsonio::Json &details)
{
    ActivityRecord r;
    r.user = user_;
    r.event_type = event_type;
    r.description = description;
    r.count = count;
    r.details = details;
    logs.insert(logs.begin(), r);
}

std::vector<std::pair<QString, long long>> UserActivityLogger::get_stats() const
{
    return {};
}
