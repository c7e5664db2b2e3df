#pragma once
// Which folder and model the audit centre's results were made for: fixes and
// reports wait for a new audit when another is chosen, and the status line
// says so while the choice differs.

#include "audit/unit_model.h"

#include <QString>

#include <optional>

class AuditResultsPane;
class AuditUnitPane;
class QLabel;
class QWidget;

class AuditResultsScope {
public:
    AuditResultsScope(const AuditUnitPane &unit, const AuditResultsPane &results, QLabel *status);

    // New results, made for folder and unit_type.
    void remember(const QString &folder, UnitModel unit_type);
    // True when the results shown were made for the folder and model chosen now
    // (or there are none).
    bool matches_choice() const;
    // Warns on teller and returns true when the results belong to another folder or model.
    bool refuse_stale(QWidget *teller) const;
    // The folder field or the model changed: says so once when the results no longer match.
    void on_choice_changed();

private:
    struct Scope {
        QString folder;   // absolute, cleaned
        UnitModel unit_type;
    };

    const AuditUnitPane &unit_;
    const AuditResultsPane &results_;
    QLabel *status_;
    std::optional<Scope> scope_;
    bool stale_noted_ = false;
    QString status_before_stale_;
};
