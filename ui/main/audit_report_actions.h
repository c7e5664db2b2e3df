#pragma once
// The audit centre's report: its text over the results shown, copied to the
// clipboard or saved as a text file, by the two buttons of the footer.

#include <QWidget>

#include <functional>

class AuditResultsPane;
class AuditUnitPane;

class AuditReportActions : public QWidget {
    Q_OBJECT
public:
    // refuse_stale: warns and returns true when the results belong to another folder or model.
    AuditReportActions(const AuditResultsPane &results, const AuditUnitPane &unit, std::function<bool()> refuse_stale,
                       QWidget *parent = nullptr);

private:
    QString report_text() const;
    void copy_report_to_clipboard();
    void export_report_txt();

    const AuditResultsPane &results_;
    const AuditUnitPane &unit_;
    const std::function<bool()> refuse_stale_;
};
