/*
 * These helpers turn audit results into the filters, texts and totals that the audit centre's
 * tables display, and they build no widgets. audit_row_shown applies the status, cell and search
 * filters in that order. The row texts share a " • " and "  |  • " layout, and the shortened forms
 * fall back to the full text when nothing would be cut. Totals and per-cell summaries count every
 * result through the same function, so the header and the cell table always agree.
 */
#include "ui/main/audit_views.h"

#include "audit/audit_report.h"

#include <algorithm>
#include <map>

namespace {

constexpr const char *kGreen = "#16A34A";
constexpr const char *kAmber = "#D97706";
constexpr const char *kRed = "#DC2626";

bool status_passes(const AuditResult &r, AuditStatusFilter status)
{
    switch (status) {
    // FIXABLE tests only fixable_count, so a row may be both compliant and fixable.
    case AuditStatusFilter::NOT_COMPLIANT: return !r.is_compliant;
    case AuditStatusFilter::FIXABLE: return r.fixable_count > 0;
    case AuditStatusFilter::COMPLIANT: return r.is_compliant;
    case AuditStatusFilter::ALL: break;
    }
    // ALL breaks out to here, so every row passes.
    return true;
}

// Names and queries compared in one form: composed (a name copied from a Mac
// comes decomposed) and in lower case.
QString searchable(const QString &text) { return text.normalized(QString::NormalizationForm_C).toLower(); }

bool search_passes(const AuditResult &r, const QString &typed)
{
    // A query that is blank after trimming matches every row.
    const QString needle = searchable(typed.trimmed());
    if (needle.isEmpty())
        return true;
    // The messages are joined with a space, so a query can match across the end of one message and
    // the start of the next.
    return searchable(r.folder_name).contains(needle) || searchable(audit_cell_name(r)).contains(needle) ||
           searchable(r.missing_details.join(u' ')).contains(needle);
}

int missing_documents(const AuditResult &r)
{
    // The missing portrait code is left out of this count because portrait_badge reports the
    // portrait separately.
    return static_cast<int>(std::count_if(r.missing_codes.begin(), r.missing_codes.end(),
                                          [](const QString &code) { return code != JPG_IMAGE; }));
}

QString portrait_badge(const AuditResult &r)
{
    // There are three states: a .jpg is present, a portrait in another format can be converted, or
    // no portrait exists at all.
    if (r.has_jpg_image)
        return QStringLiteral("📷 .jpg OK");
    return r.non_jpg_convertible.isEmpty() ? QStringLiteral("❌ Thiếu ảnh") : QStringLiteral("📷 Đổi .jpg");
}

void count_result(AuditTotals &t, const AuditResult &r)
{
    ++t.members;
    t.compliant += r.is_compliant ? 1 : 0;
    t.fixable += r.fixable_count;
}

}  // namespace

const QStringList &audit_status_filter_labels()
{
    static const QStringList labels{QStringLiteral("Tất cả hồ sơ"), QStringLiteral("Chỉ hồ sơ THIẾU / LỖI"),
                                    QStringLiteral("Chỉ hồ sơ SẴN SÀNG SỬA 1-CLICK"), QStringLiteral("Chỉ hồ sơ ĐỦ")};
    return labels;
}

bool audit_row_shown(const AuditResult &result, const AuditRowFilter &filter)
{
    if (!status_passes(result, filter.status))
        return false;
    if (filter.cell != ALL_CELLS_ENTRY && audit_cell_name(result) != filter.cell)
        return false;
    return search_passes(result, filter.search);
}

QStringList audit_cell_names(const std::vector<AuditResult> &results)
{
    QStringList cells;
    for (const AuditResult &r : results)
        cells << audit_cell_name(r);
    // Duplicates are removed before sorting, and QStringList::sort compares case-sensitively.
    cells.removeDuplicates();
    cells.sort();
    return cells;
}

QString audit_status_text(const AuditResult &result)
{
    return result.is_compliant ? QStringLiteral("✅ ĐỦ HỒ SƠ")
                               : QStringLiteral("⚠️ THIẾU/LỖI (%1)").arg(result.missing_details.size());
}

QString audit_badges_text(const AuditResult &result)
{
    const int missing = missing_documents(result);
    // A name that is not UTF-8 is to be renamed too, by hand.
    const auto unformatted = static_cast<qsizetype>(result.unformatted_pdfs.size()) + result.unreadable_pdf_names.size();
    const auto oversized = result.oversized_pdfs.size();
    return QStringList{missing > 0 ? QStringLiteral("📄 Thiếu %1 mã").arg(missing) : QStringLiteral("📄 Đủ PDF"),
                       portrait_badge(result),
                       unformatted > 0 ? QStringLiteral("🏷️ Đổi %1 tên").arg(unformatted) : QStringLiteral("🏷️ Tên OK"),
                       oversized > 0 ? QStringLiteral("⚡ Nén %1 file").arg(oversized) : QStringLiteral("⚡ Size OK")}
        .join(QStringLiteral(" | "));
}

QString audit_details_text(const AuditResult &result)
{
    if (result.is_compliant)
        return QStringLiteral("✅ Đã đủ tất cả các hạng mục, đúng ảnh .jpg, chuẩn tên 7402 & dung lượng tối ưu.");
    return QStringLiteral(" • ") + result.missing_details.join(QStringLiteral("  |  • "));
}

QString audit_details_shown(const AuditResult &result, int shown)
{
    const qsizetype total = result.missing_details.size();
    if (result.is_compliant || shown >= total)
        return audit_details_text(result);
    // std::max(1, shown) keeps at least one message. Example: 5 messages with shown 2 give the
    // first two and "+3 mục khác"; shown 0 gives one message and "+4".
    return QStringLiteral(" • ") + result.missing_details.mid(0, std::max(1, shown)).join(QStringLiteral("  |  • ")) +
           QStringLiteral("  |  … +%1 mục khác").arg(total - std::max(1, shown));
}

QString audit_first_detail(const AuditResult &result)
{
    // With one message or none, there is nothing to shorten, so the full text is returned.
    if (result.is_compliant || result.missing_details.size() <= 1)
        return audit_details_text(result);
    return QStringLiteral(" • ") + result.missing_details.front();
}

QString audit_details_tool_tip(const AuditResult &result)
{
    if (result.is_compliant)
        return audit_details_text(result);
    QStringList lines;
    for (const QString &message : result.missing_details)
        lines << QStringLiteral(" • ") + message;
    return lines.join(u'\n');
}

AuditTotals audit_totals(const std::vector<AuditResult> &results)
{
    AuditTotals t;
    for (const AuditResult &r : results)
        count_result(t, r);
    return t;
}

std::vector<CellSummary> summarise_cells(const std::vector<AuditResult> &results)
{
    // std::map keeps the keys in QString order, so the summaries come out sorted by cell name
    // without a separate sort.
    std::map<QString, AuditTotals> by_cell;
    for (const AuditResult &r : results)
        count_result(by_cell[audit_cell_name(r)], r);
    std::vector<CellSummary> out;
    for (const auto &[cell, totals] : by_cell)
        out.push_back({cell, totals});
    return out;
}

QString completion_colour(int percent)
{
    if (percent >= 100)
        return QLatin1String(kGreen);
    // Example: 69 gives red, 70 to 99 give amber, and 100 or more give green.
    return QLatin1String(percent >= 70 ? kAmber : kRed);
}

// Example: 3 of 7 gives 300 / 7 = 42. When total is 0, the divisor becomes 1 and the result is
// current × 100.
int progress_percent(int current, int total) { return current * 100 / std::max(1, total); }
