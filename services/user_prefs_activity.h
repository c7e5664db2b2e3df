#pragma once
// Per-user preferences and the shared activity journal, both JSON files under HOME.

#include "engine/json_io.h"

#include <QString>
#include <QVariant>

#include <vector>

class UserPreferencesManager {
public:
    explicit UserPreferencesManager(const QString &user_name = {});

    // The stored value, or fallback when the key is absent.
    QVariant get(const QString &key, const QVariant &fallback = {}) const;
    // Stores the value and writes the whole file.
    void set(const QString &key, const QVariant &value);
    void save();

    QString file_path() const { return path_; }

private:
    QString path_;
    jsonio::Json data_;
};

struct ActivityRecord {
    QString id;
    QString time;
    QString user;
    QString event_type;
    QString description;
    int count = 1;
    jsonio::Json details = jsonio::Json::array();
};

class UserActivityLogger {
public:
    explicit UserActivityLogger(const QString &user_name = QStringLiteral("shared"));

    void log(const QString &event_type, const QString &description, int count = 1,
             const jsonio::Json &details = jsonio::Json::array());
    // Totals by kind, keys in display order.
    std::vector<std::pair<QString, long long>> get_stats() const;

    // Newest first.
    std::vector<ActivityRecord> logs;

    QString file_path() const { return path_; }

private:
    QString user_;
    QString path_;
};
