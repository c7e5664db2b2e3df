/*
 * Puts the report's copy and export buttons in a margin-free row. Both handlers first call
 * refuse_stale, which warns and stops them when the results belong to another folder or model.
 * They then build the text from the pane's results, the unit's folder text, its unit type and the
 * current time. Copy puts the text on the clipboard. Export asks for a path, writes the file and
 * shows either the path or the write error.
 */
#include "ui/main/audit_report_actions.h"

#include "audit/audit_report.h"
#include "ui/main/audit_centre_parts.h"
#include "ui/main/audit_results_pane.h"
#include "ui/main/audit_unit_pane.h"
#include "ui/services/prompts.h"

#include <QApplication>
#include <QClipboard>
#include <QDateTime>
#include <QHBoxLayout>
#include <QPushButton>

using namespace auditcentre;

AuditReportActions::AuditReportActions(const AuditResultsPane &results, const AuditUnitPane &unit,
                                       std::function<bool()> refuse_stale, QWidget *parent)
    : QWidget(parent), results_(results), unit_(unit), refuse_stale_(std::move(refuse_stale))
{
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    QPushButton *copy =
        button(QStringLiteral("btn_copy_report"), QStringLiteral("📋 Sao Chép Báo Cáo"), palette::BLUE, 9.5);
    QPushButton *save =
        button(QStringLiteral("btn_export_report"), QStringLiteral("📥 Xuất Báo Cáo TXT"), palette::EMERALD, 9.5);
    row->addWidget(copy);
    row->addWidget(save);
    connect(copy, &QPushButton::clicked, this, &AuditReportActions::copy_report_to_clipboard);
    connect(save, &QPushButton::clicked, this, &AuditReportActions::export_report_txt);
}

QString AuditReportActions::report_text() const
{
    // The time is read on each call, so the report carries the moment of the click.
    return generate_audit_report_text(results_.results(),
                                      {unit_.folder_text(), unit_.unit_type(), QDateTime::currentDateTime()});
}

void AuditReportActions::copy_report_to_clipboard()
{
    if (refuse_stale_())
        return;
    QApplication::clipboard()->setText(report_text());
    prompts::information(this, QStringLiteral("Thông báo"),
                         QStringLiteral("📋 Đã sao chép nội dung báo cáo vào bộ nhớ tạm (Clipboard)!"));
}

void AuditReportActions::export_report_txt()
{
    if (refuse_stale_())
        return;
    // Built before the file prompt, from the results as they stood when the button was pressed.
    const QString text = report_text();
    const QString path = prompts::save_file(this, QStringLiteral("Xuất báo cáo văn bản"),
                                            default_report_file_name(QDateTime::currentDateTime()),
                                            QStringLiteral("Text Files (*.txt)"));
    // An empty path means the prompt was cancelled: nothing is written and no message shows.
    if (path.isEmpty())
        return;
    const fsafe::Result written = write_audit_report(path, text);
    // A failed write is reported with the result's error text appended.
    if (!written) {
        prompts::critical(this, QStringLiteral("Lỗi"), QStringLiteral("Không thể lưu file báo cáo: ") + written.error);
        return;
    }
    prompts::information(this, QStringLiteral("Thành công"), QStringLiteral("📥 Đã xuất báo cáo thành công tại:\n") + path);
}
