/*
 * Builds the audit centre's gradient title band: a plain-text heading and a box of four rich-text
 * counters separated by "|" labels. A FlowLayout holds them, so the counter box drops under the
 * title when the band is too narrow for both. show_totals fills the counters from audit_totals
 * with coloured numbers, or with zero wording while there are no results.
 */
#include "ui/main/audit_header.h"

#include "ui/main/audit_centre_parts.h"
#include "ui/main/audit_views.h"
#include "widgets/flow_layout.h"
#include "widgets/heading_label.h"
#include "widgets/widget_style.h"

#include <QHBoxLayout>
#include <QLabel>

AuditHeader::AuditHeader(QWidget *parent) : QFrame(parent)
{
    setObjectName(QStringLiteral("AuditHeader"));
    // The object-name selectors apply the gradient to this frame only and the white text to its
    // labels. The counter box is made transparent so the gradient shows through it.
    setStyleSheet(QStringLiteral(
        "#AuditHeader { background: qlineargradient(x1:0, y1:0, x2:1, y2:1, stop:0 #312E81, stop:0.6 #4338CA,"
        " stop:1 #6366F1); border-radius: 8px; }"
        " #AuditHeader QLabel { background: transparent; color: #FFFFFF; font-size: 10pt; }"
        " #AuditCounters { background: transparent; }"));
    // The counters go under the title where the band is too narrow for both.
    auto *row = new FlowLayout(this, 12);
    row->setContentsMargins(14, 6, 14, 6);
    auto *title = new HeadingLabel(QStringLiteral("📊 TRUNG TÂM KIỂM TRA ALL-IN-ONE (CÔNG VĂN 7402)"));
    title->setObjectName(QStringLiteral("lbl_audit_title"));
    // Plain text, so the title is never read as markup; the counters below use rich text for their
    // <b> numbers.
    title->setTextFormat(Qt::PlainText);
    title->setStyleSheet(font_css(13, true));
    row->addWidget(title);
    // When the title and counters share a line, the stretch pushes the counters to the right edge.
    row->add_stretch();
    auto *counter_box = new QWidget;
    counter_box->setObjectName(QStringLiteral("AuditCounters"));
    auto *counter_row = new QHBoxLayout(counter_box);
    counter_row->setContentsMargins(0, 0, 0, 0);
    row->addWidget(counter_box);
    const auto counter = [](const QString &name) {
        auto *label = new QLabel;
        label->setObjectName(name);
        label->setTextFormat(Qt::RichText);
        return label;
    };
    lbl_count_total_ = counter(QStringLiteral("lbl_count_total"));
    lbl_count_compliant_ = counter(QStringLiteral("lbl_count_compliant"));
    lbl_count_needing_ = counter(QStringLiteral("lbl_count_needing"));
    lbl_count_fixable_ = counter(QStringLiteral("lbl_count_fixable"));
    const QList<QLabel *> counters{lbl_count_total_, lbl_count_compliant_, lbl_count_needing_, lbl_count_fixable_};
    for (int i = 0; i < counters.size(); ++i) {
        // A separator goes only before the second and later counters: three separators for four
        // counters.
        if (i > 0)
            counter_row->addWidget(auditcentre::plain_label(QStringLiteral("|")));
        counter_row->addWidget(counters[i]);
    }
    // The opening wording is shorter than show_totals' zero wording, e.g. "Đạt" rather than "Đạt
    // chuẩn đủ".
    set_counters(QStringLiteral("📁 <b>0</b> Hồ sơ"), QStringLiteral("✅ <b>0</b> Đạt"),
                 QStringLiteral("⚠️ <b>0</b> Cần xử lý"), QStringLiteral("⚡ <b>0</b> Sẵn sàng 1-Click"));
}

void AuditHeader::set_counters(const QString &total, const QString &compliant, const QString &needing,
                               const QString &fixable)
{
    lbl_count_total_->setText(total);
    lbl_count_compliant_->setText(compliant);
    lbl_count_needing_->setText(needing);
    lbl_count_fixable_->setText(fixable);
}

void AuditHeader::show_totals(const std::vector<AuditResult> &results)
{
    // No results: uncoloured zeros, without calling audit_totals.
    if (results.empty()) {
        set_counters(QStringLiteral("📁 <b>0</b> Hồ sơ"), QStringLiteral("✅ <b>0</b> Đạt chuẩn đủ"),
                     QStringLiteral("⚠️ <b>0</b> Cần xử lý / Thiếu"), QStringLiteral("⚡ <b>0</b> Sẵn sàng sửa 1-Click"));
        return;
    }
    const AuditTotals t = audit_totals(results);
    // The numbers are coloured green for compliant, red for needing work and amber for fixable.
    set_counters(QStringLiteral("📁 <b>%1</b> Hồ sơ").arg(t.members),
                 QStringLiteral("✅ <b style='color:#16A34A;'>%1</b> Đạt chuẩn đủ").arg(t.compliant),
                 QStringLiteral("⚠️ <b style='color:#DC2626;'>%1</b> Cần xử lý / Thiếu").arg(t.needing_work()),
                 QStringLiteral("⚡ <b style='color:#D97706;'>%1</b> Sẵn sàng sửa 1-Click").arg(t.fixable));
}
