#pragma once
// Files left under the older temporary names "__temp_rename_<seq>_<pid><ext>"
// or under the rename's swap names "__velmoran_swp_<index>_<pid><ext>": finding
// them in a folder tree and proposing each one's name, from the rename journal
// for a swap name it recorded, else from the text of its first two pages.
// Temporaries of the writers (base/temp_names.h) are found too, to be shown,
// never renamed.

#include "base/outcome.h"
#include "engine/rule_map.h"

#include <QString>
#include <QStringList>

#include <vector>

// The whole file name must match, letters compared without regard to case.
extern const QString TEMP_RENAME_PATTERN;
bool is_temp_rename_name(const QString &filename);
extern const QString SWAP_NAME_PATTERN;
bool is_swap_name(const QString &filename);

// Detection types.
inline const QString METHOD_JOURNAL_MATCH = QStringLiteral("JOURNAL_MATCH");
inline const QString METHOD_CONTENT_MATCH = QStringLiteral("CONTENT_MATCH");
inline const QString METHOD_SCAN_ORDER = QStringLiteral("SCAN_ORDER");
inline const QString METHOD_ERROR = QStringLiteral("ERROR");
inline const QString METHOD_LEFTOVER = QStringLiteral("LEFTOVER");

// One file stuck under a temporary name.
struct TempRenameRecord {
    QString file_path;
    QString filename;
    QString folder;        // base name of the folder that holds it
    QString parent_dir;    // full path of that folder
    qint64 seq_idx = 0;
    qint64 pid = 0;
    QString ext;           // with its dot; ".pdf" when the name has none
    qint64 size_bytes = 0;
    QString size_str;
    double mtime_epoch = 0;
    QString mtime_str;     // local "%d/%m/%Y %I:%M %p"; empty when the time is 0
    QString suggested_name;
    QString detection_method;
    QString method_type = METHOD_SCAN_ORDER;
    bool swap_name = false;   // a swap name of the rename, not a __temp_rename_ name
    // The name the journal gives it: its old name, or its new one when the
    // folder's second pass had begun (or the old name is taken); may be empty.
    QString journal_name;
    bool journal_finishes = false;   // journal_name is the batch's new name
    bool leftover = false;           // a writer's temporary: listed, never renamed
};

struct RecoveryKeywordRule {
    QString code;
    QString target_name;
    QStringList patterns;
};
// The 20 keyword rules, in the order they are tried.
const std::vector<RecoveryKeywordRule> &RECOVERY_KEYWORD_RULES();

struct TempDetection {
    QString suggested_name;
    QString detection_method;
    QString method_type;
};

// "Đ"/"đ" to D/d, combining marks dropped, then upper case.
QString remove_vietnamese_accents_upper(const QString &text);
// "512 B", "1.5 KB", "2.25 MB".
QString format_bytes_human(qint64 num_bytes);
// Local "%d/%m/%Y %I:%M %p" of a time in seconds since the epoch; empty for 0.
QString format_mtime_12h(double mtime_epoch);

// Every qualifying file under root_folder (folder links not followed), sorted
// by parent_dir, then seq_idx, then mtime_epoch; a folder's leftover
// temporaries come after its other records. Swap names carry the name the
// rename journal gives them.
std::vector<TempRenameRecord> scan_for_temp_renames(const QString &root_folder);

// The keyword rules over normalised page text: the first matching rule, or null.
const RecoveryKeywordRule *match_recovery_rule(const QString &normalized_text);

// The proposed name of one record; rules_dict may be null. Never throws.
TempDetection analyze_and_detect_temp_file(const TempRenameRecord &item, const RuleMap *rules_dict = nullptr);

// Renames one stuck file to name inside parent_dir: ok once it bears the name.
// A target that names another existing file is refused (ErrorCode::NameTaken)
// and both stay as they are; a name that would leave the folder fails
// (ErrorCode::BadInput), as does a move the platform refuses.
using RecoverResult = Outcome;
RecoverResult recover_temp_file(const QString &source, const QString &parent_dir, const QString &name);
// parent_dir joined with name.
QString recovery_target(const QString &parent_dir, const QString &name);
