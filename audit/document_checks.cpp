// The documents of a member folder: its files counted per code, and the codes
// the audit requires, with the self-assessments of three years (61) and the
// pair 45/52.

#include "audit/folder_checks.h"

#include <algorithm>

namespace {

// Code 61: one self-assessment for each of 2023, 2024 and 2025.
void check_self_assessments(FolderScan &scan)
{
    // A file counts as a self-assessment when its prefix keys to 61 or its name merely begins with
    // 61. Names are kept lowered for the year tests.
    QStringList self;
    for (const QString &name : scan.files) {
        const auto code = scan.engine.extract_prefix(name);
        if ((code && scan.key(*code) == QLatin1String("61")) || name.startsWith(QStringLiteral("61")))
            self << name.toLower();
    }
    QStringList absent;
    bool any_year = false;
    for (const char *year : {"2023", "2024", "2025"}) {
        const QString y = QString::fromLatin1(year);
        const QString sub = QStringLiteral("61") + y.right(2);
        // A year is present when some name holds the full year, or 61 followed by the year's last
        // two digits, e.g. '6124' for 2024.
        const bool present =
            std::any_of(self.begin(), self.end(), [&](const QString &n) { return n.contains(y) || n.contains(sub); });
        any_year = any_year || present;
        if (!present)
            absent << y;
    }
    const QString code = QStringLiteral("61");
    // When at least one year is found, only the absent years are named. When none is found, the
    // number of self-assessment files decides instead, so three or more files with no recognisable
    // year raise nothing.
    if (any_year) {
        if (!absent.isEmpty())
            scan.missing(code, QStringLiteral("Thiếu [61] Bản tự kiểm điểm năm %1 (Cần đủ 3 năm 2023, 2024, 2025)")
                                   .arg(absent.join(QStringLiteral(", "))));
    } else if (self.isEmpty()) {
        scan.missing(code, QStringLiteral("Thiếu [61] Bản tự kiểm điểm 3 năm (2023, 2024, 2025 - Chưa có bản nào)"));
    } else if (self.size() < 3) {
        scan.missing(code, QStringLiteral("Thiếu [61] Bản tự kiểm điểm 3 năm (2023, 2024, 2025 - Mới có %1/3 bản)")
                               .arg(QString::number(self.size())));
    }
}

// Codes 45 and 52 go together: one without the other is reported.
void check_pair(FolderScan &scan, const QString &code, const QString &templ)
{
    const bool is_45 = code == QLatin1String("45");
    // Nothing is reported when the code is present or its partner is absent too. With both codes
    // checked, 45 present and 52 absent returns here for 45, and then reports the missing 52.
    if (scan.count_of(code) > 0 || scan.count_of(is_45 ? QStringLiteral("52") : QStringLiteral("45")) == 0)
        return;
    const QString text = is_45 ? QStringLiteral("⚠️ Bất thường: Đã có [52] NQ đề nghị công nhận chính thức nhưng "
                                                "thiếu [45] ")
                               : QStringLiteral("⚠️ Bất thường: Đã có [45] NQ đề nghị kết nạp nhưng thiếu [52] ");
    scan.missing(code, text + templ);
}

}  // namespace

void count_codes(FolderScan &scan)
{
    // Files without a prefix are not counted. Prefixes that key alike, such as '07a' and '07', add
    // to one count.
    for (const QString &name : scan.files)
        if (const auto code = scan.engine.extract_prefix(name))
            ++scan.res.code_counts[scan.key(*code)];
}

void check_required_codes(FolderScan &scan)
{
    // Templates come from the options when set and from the engine's rules otherwise. A code found
    // in neither is shown as 'Mã' followed by the code.
    const RuleMap &templates = scan.options.rules_dict ? *scan.options.rules_dict : *scan.engine.rules();
    for (const QString &raw : scan.options.checked_codes) {
        const QString code = scan.key(raw);
        // A code that keys to empty, such as a blank entry, is skipped.
        if (code.isEmpty())
            continue;
        const QString templ = templates.contains(code) ? templates.value(code) : QStringLiteral("Mã ") + code;
        // With ignore_missing_61 set, code 61 raises no finding at all.
        if (code == QLatin1String("61")) {
            if (!scan.options.ignore_missing_61)
                check_self_assessments(scan);
        } else if (code == QLatin1String("45") || code == QLatin1String("52")) {
            check_pair(scan, code, templ);
        } else if (scan.count_of(code) == 0) {
            scan.missing(code, QStringLiteral("Thiếu [%1] %2").arg(code, templ));
        }
    }
}
