#pragma once
// Per-user preferences and the shared activity journal, both JSON files under HOME.
// Neither store raises: a failed write is printed and memory keeps the change.

#include "base/json_io.h"
#include "services/activity_types.h"
#include "services/store_files.h"

#include <QString>
#include <QVariant>

#include <utility>
#include <vector>

class UserPreferencesManager {
public:
    explicit UserPreferencesManager(const QString &user_name = {});

    // The stored value, or fallback when the key is absent.
    QVariant get(const QString &key, const QVariant &fallback = {}) const;
    // Stores the value and writes the whole file.
    void set(const QString &key, const QVariant &value);
    void save();

    QString file_path() const { return file_.path(); }
    const QString &user_key() const { return user_; }

private:
    QString user_;
    storefile::StoreFile file_;
    jsonio::Json data_;
};

struct ActivityRecord {
    QString id;
    QString time;
    QString user;
    ActivityType event_type = ActivityType::UNKNOWN;
    QString unknown_code;   // the stored code of an UNKNOWN type
    QString description;
    int count = 1;
    jsonio::Json details = jsonio::Json::array();

    // The code the journal stores for the record's type, and the type a stored code names.
    QString event_code() const;
    void set_event_code(const QString &code);
};

// The count a record stands for: that of a BATCH_PASSPORT_PHOTO record with
// count 1 is read from its description when it names one.
long long activity_count(const ActivityRecord &record);

class UserActivityLogger {
public:
    static constexpr int MAX_RECORDS = 1000;

    explicit UserActivityLogger(const QString &user_name = QStringLiteral("shared"));

    void log(ActivityType event_type, const QString &description, int count = 1,
             const jsonio::Json &details = jsonio::Json::array());
    // Totals by kind: total_renamed, total_booklets, total_a3, total_page_mgr,
    // total_img_pdf, total_passport_photos, total_actions, in this order.
    std::vector<std::pair<QString, long long>> get_stats() const;

    // Newest first.
    std::vector<ActivityRecord> logs;

    QString file_path() const { return file_.path(); }
    const QString &user_key() const { return user_; }

private:
    void load();
    fsafe::Result write_journal();

    QString user_;
    QString folder_;
    storefile::StoreFile file_;
};
