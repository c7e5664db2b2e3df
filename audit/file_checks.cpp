// The files of a member folder: a JPEG portrait (or an image to convert), PDFs
// under their standard names, and PDFs within the size limits; each finding
// that a quick fix can mend becomes a fixable item.

#include "audit/folder_checks.h"

#include "audit/folder_path.h"
#include "base/name_text.h"
#include "base/native_names.h"
#include "base/thread_pool.h"

#include <QFileInfo>
#include <QSet>

#include <algorithm>
#include <cstdio>

using namespace nametext;

namespace {

// Images the quick fix can convert into a JPEG portrait; .jpg and .jpeg themselves are not in this
// list.
const QStringList CONVERTIBLE_IMAGE_EXTS = {QStringLiteral(".png"), QStringLiteral(".bmp"), QStringLiteral(".webp"),
                                            QStringLiteral(".tif"), QStringLiteral(".tiff")};

bool ends_with_any(const QString &name, const QStringList &suffixes)
{
    return std::any_of(suffixes.begin(), suffixes.end(),
                       [&](const QString &s) { return name.endsWith(s, Qt::CaseInsensitive); });
}

bool is_pdf_name(const QString &name) { return name.endsWith(QStringLiteral(".pdf"), Qt::CaseInsensitive); }

// "%.1f", as the messages show sizes.
QString one_decimal(double value)
{
    char text[64];
    std::snprintf(text, sizeof text, "%.1f", value);
    return QString::fromLatin1(text);
}

// 20.0 as "20", 12.5 as "12.5".
QString limit_text(double value)
{
    char text[64];
    // Fifteen significant digits print a limit such as 0.1 as '0.1', without trailing binary
    // digits.
    std::snprintf(text, sizeof text, "%.15g", value);
    return QString::fromLatin1(text);
}

QString page_list(const std::vector<int> &pages)
{
    QStringList parts;
    for (int p : pages)
        parts << QString::number(p);
    return parts.join(QStringLiteral(", "));
}

void add_rename_findings(FolderScan &scan, std::vector<PreviewItem> findings)
{
    if (findings.empty())
        return;
    // Only the first finding is quoted as an example, while the count covers them all; e.g. three
    // findings read 'Có 3 tệp', followed by the first one's old and new names.
    const QString message =
        QStringLiteral("🏷️ Cảnh báo: Có %1 tệp PDF chưa đổi tên chuẩn 7402 (Ví dụ: '%2' ➔ '%3')")
            .arg(QString::number(static_cast<qsizetype>(findings.size())), findings.front().original_name,
                 findings.front().new_name);
    for (const PreviewItem &p : findings) {
        FixableItem it = scan.item(FixableType::PDF_RENAME, p.original_name);
        it.new_name = p.new_name;
        it.item_data = p;
        it.description = QStringLiteral("🏷️ Đổi tên PDF chuẩn 7402: '%1' ➔ '%2'").arg(p.original_name, p.new_name);
        scan.res.fixable_items.push_back(std::move(it));
    }
    scan.res.missing_details << message;
    // findings is moved only after the loop and the message have finished reading it.
    scan.res.unformatted_pdfs = std::move(findings);
}

}  // namespace

void check_portrait(FolderScan &scan)
{
    if (!scan.options.require_jpg_check)
        return;
    // has_jpg_image starts false only when the check runs; with require_jpg_check off, it keeps
    // its default of true.
    scan.res.has_jpg_image = false;
    for (const QString &name : scan.files) {
        if (ends_with_any(name, {QStringLiteral(".jpg"), QStringLiteral(".jpeg")}))
            scan.res.has_jpg_image = true;
        // Each convertible image becomes a fixable item even when a JPEG is already present.
        if (!ends_with_any(name, CONVERTIBLE_IMAGE_EXTS))
            continue;
        FixableItem it = scan.item(FixableType::IMAGE_CONVERT, name);
        scan.res.non_jpg_convertible << it.file_path;
        // The new name keeps the stem as shown and swaps the extension, e.g. 'anh.PNG' becomes
        // 'anh.jpg'.
        it.new_name = native::shown(split_ext(name).first) + QStringLiteral(".jpg");
        it.description = QStringLiteral("📷 Chuyển đổi định dạng ảnh '%1' ➔ '%2'").arg(it.file_name, it.new_name);
        scan.res.fixable_items.push_back(std::move(it));
    }
    if (scan.res.has_jpg_image)
        return;
    // Without a JPEG, the finding depends on whether any convertible image exists; when one does,
    // the finding quotes the first such image's file name.
    if (scan.res.non_jpg_convertible.isEmpty())
        scan.missing(JPG_IMAGE,
                     QStringLiteral("Thiếu tệp ảnh chân dung định dạng (.jpg) bắt buộc (Không tìm thấy tệp ảnh nào)"));
    else
        scan.missing(JPG_IMAGE, QStringLiteral("⚠️ Cảnh báo: Chưa có file ảnh .jpg (Phát hiện ảnh '%1' sai định dạng "
                                               ".jpg, có thể đổi sang .jpg)")
                                    .arg(native::shown(QFileInfo(scan.res.non_jpg_convertible.front()).fileName())));
}

void check_names(FolderScan &scan)
{
    try {
        QSet<QString> excluded;
        // Exempt codes are keyed the same way as file codes, so '7a' in the list exempts files
        // keyed to 07.
        for (const QString &c : scan.options.excluded_naming_codes)
            excluded.insert(scan.key(c));
        std::vector<PreviewItem> findings;
        QStringList unreadable;
        // Unreadable names are collected separately. Of the other items, only those READY for a
        // rename with an unexempt code become findings, and the rest are dropped.
        for (PreviewItem &p : scan.engine.scan_directory(scan.folder, {QStringLiteral(".pdf")}, false, false)) {
            if (p.status == PreviewStatus::UNREADABLE_NAME)
                unreadable << p.display_orig;
            else if (p.status == PreviewStatus::READY && !excluded.contains(scan.key(p.code)))
                findings.push_back(std::move(p));
        }
        add_rename_findings(scan, std::move(findings));
        // A name that cannot be read is no standard name, and no rule gives it one.
        if (!unreadable.isEmpty())
            scan.res.missing_details << QStringLiteral("🏷️ Cảnh báo: Có %1 tệp PDF có tên không đọc được (%2), cần "
                                                       "đặt lại tên bằng tay (Ví dụ: '%3')")
                                            .arg(QString::number(unreadable.size()), QStringView(native::NOT_UTF8),
                                                 unreadable.front());
        scan.res.unreadable_pdf_names = std::move(unreadable);
    } catch (const std::exception &) {
        // The name test is left out for this folder.
    }
}

void check_sizes(FolderScan &scan)
{
    std::vector<OversizedPdf> pdfs;
    for (const QString &name : scan.files) {
        if (!is_pdf_name(name))
            continue;
        const QString path = join_path(scan.folder, name);
        // A PDF whose size cannot be read is left out of the size test. Bytes become megabytes by
        // dividing by 1048576, so 31457280 bytes is 30.0 MB.
        if (const std::optional<std::int64_t> size = native::file_size(path))
            pdfs.push_back({native::shown(name), path, static_cast<double>(*size) / 1048576.0, {}});
    }
    // Each PDF is measured on a thread of its own (documents stay on their thread).
    pool::for_each_index(pdfs.size(), [&](size_t i) {
        // Each task writes only its own element, and the vector is not resized while the pool
        // runs. The page test runs on every PDF whose size was read, whatever its total size.
        pdfs[i].page_details = get_pdf_page_details(pdfs[i].filepath, MAX_PAGE_SIZE_BYTES);
    });

    const double limit = scan.options.max_pdf_size_mb;
    // pages_only picks the page message, used for a file within the total limit that has
    // over-large pages. A file over the limit gets the size message even when some of its pages
    // are also over.
    auto pages_only = [&](const OversizedPdf &p) { return p.page_details.has_over_page && p.size_mb <= limit; };
    for (OversizedPdf &p : pdfs) {
        // With a limit of 20, a 25.0 MB file is flagged by its size, and a 5 MB file with page 3
        // over the page limit is flagged by that page. A file within the limit and without an
        // over-large page raises nothing.
        if (p.size_mb <= limit && !p.page_details.has_over_page)
            continue;
        FixableItem it = scan.item(FixableType::PDF_COMPRESS, QFileInfo(p.filepath).fileName());   // its bytes
        it.size_mb = p.size_mb;
        it.description =
            pages_only(p)
                ? QStringLiteral("⚡ Nén trang PDF > 1MB (chuẩn CSDL 4.0): '%1' (Trang %2 vượt 1MB)")
                      .arg(p.filename, page_list(p.page_details.over_pages))
                : QStringLiteral("⚡ Nén PDF quá nặng: '%1' (%2 MB ➔ Mục tiêu <= %3MB)")
                      .arg(p.filename, one_decimal(p.size_mb), limit_text(limit));
        scan.res.fixable_items.push_back(std::move(it));
        // p is moved into oversized_pdfs only after its fields have been copied into the item.
        scan.res.oversized_pdfs.push_back(std::move(p));
    }
    if (scan.res.oversized_pdfs.empty())
        return;
    // The summary quotes only the first flagged file, so its message kind follows that file alone,
    // even when later files differ.
    const OversizedPdf &first = scan.res.oversized_pdfs.front();
    const QString n = QString::number(static_cast<qsizetype>(scan.res.oversized_pdfs.size()));
    scan.res.missing_details
        << (pages_only(first)
                ? QStringLiteral("⚡ Cảnh báo chuẩn CSDL 4.0: Có %1 tệp PDF có trang vượt 1MB "
                                 "(Ví dụ: '%2' - Trang %3)")
                      .arg(n, first.filename, page_list(first.page_details.over_pages))
                : QStringLiteral("⚡ Cảnh báo: Có %1 file PDF dung lượng lớn (> %2MB) (Ví dụ: '%3' (%4MB))")
                      .arg(n, limit_text(limit), first.filename, one_decimal(first.size_mb)));
}
