#pragma once
// Records of the rename preview and of a rename batch.

#include <QHash>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

// UNREADABLE_NAME: the name's bytes are not valid UTF-8, so it cannot be renamed by its text.
enum class PreviewStatus { READY, SAME_NAME, NO_RULE, NO_CODE, UNREADABLE_NAME };

struct PreviewItem {
    QString original_name;
    QString original_path;
    QString rel_dir;
    QString display_orig;
    QString display_new;
    QString ext;
    QString code;
    QString rule_template;
    QString new_name;
    QString new_path;
    PreviewStatus status = PreviewStatus::NO_CODE;
    QString status_text;
    int group_count = 0;
    std::optional<int> suffix_index;
};

struct RenameOutcome {
    int success = 0;
    int errors = 0;
    QStringList log;
    // Each file of the batch left under its old name (by its original path):
    // the log line that says why, its own or the batch's (never begun, stopped).
    QHash<QString, QString> not_renamed;
};
