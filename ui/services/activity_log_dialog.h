#pragma once
// The window onto the activity journal: a card of totals, a live search and the
// journal as a table; it also opens the temporary-name recovery tool.

#include <QDialog>
#include <QString>

#include <utility>
#include <vector>

class QLineEdit;
class QTableWidget;
class UserActivityLogger;
struct ActivityRecord;

// The readable name of the record's type; a type without one is shown as its code.
QString activity_type_name(const ActivityRecord &record);

// The statistics card's rich text for the totals of UserActivityLogger::get_stats().
QString activity_stats_html(const std::vector<std::pair<QString, long long>> &stats);

// True when the filter (already trimmed and lower-cased) is empty or occurs in the
// record's description, type code or time, letter case ignored.
bool activity_matches(const ActivityRecord &record, const QString &filter);

class ActivityLogDialog : public QDialog {
    Q_OBJECT
public:
    explicit ActivityLogDialog(UserActivityLogger &logger, QWidget *parent = nullptr);

private:
    void _setup_ui();
    QWidget *_build_stats_card();
    void _fill_table();
    void _open_recovery_tool();

    UserActivityLogger &logger_;
    QLineEdit *txt_search_ = nullptr;
    QTableWidget *table_ = nullptr;
};
