#pragma once
// The audit centre's title band with its four counters over the results.

#include "audit/member_audit.h"

#include <QFrame>

#include <vector>

class QLabel;

class AuditHeader : public QFrame {
    Q_OBJECT
public:
    explicit AuditHeader(QWidget *parent = nullptr);

    // The counters over all results (their own words while there are none).
    void show_totals(const std::vector<AuditResult> &results);

private:
    void set_counters(const QString &total, const QString &compliant, const QString &needing, const QString &fixable);

    QLabel *lbl_count_total_ = nullptr;
    QLabel *lbl_count_compliant_ = nullptr;
    QLabel *lbl_count_needing_ = nullptr;
    QLabel *lbl_count_fixable_ = nullptr;
};
