// The size engine's page report: every page measured against the page limit,
// the report of a path that names no file, whether a file is signed, and the
// byte texts.

#include "pdf/sizing/size_engine.h"

#include "base/native_names.h"
#include "mupdf/mupdf_pages.h"
#include "pdf/sizing/size_internal.h"

#include <algorithm>
#include <cstdio>
#include <memory>

using namespace compliance;

// Here rather than beside the image passes: the audit and the size scan open
// files through it without linking the image code (and OpenCV).
mu::Document compliance::open_pdf(const QString &path)
{
    // Any failure to open the file passes straight through from mu::Document::open. A non-PDF or
    // password-protected document becomes a BadInput error that carries the path. Callers
    // therefore only ever get a document whose pages can be read.
    mu::Document doc = mu::Document::open(native::path(path));
    if (!doc.is_pdf())
        throw EngineError(ErrorCode::BadInput, QString(), path, QStringLiteral("không phải tệp PDF"));
    if (doc.needs_password())
        throw EngineError(ErrorCode::BadInput, QString(), path, QStringLiteral("PDF được bảo vệ bằng mật khẩu"));
    return doc;
}

// ---- texts ----

QString format_bytes(std::int64_t size_in_bytes)
{
    char text[64];
    // Sizes below 1024 are shown in whole bytes, sizes below 1 MiB in KB with one decimal, and
    // larger sizes in MB with two decimals. For example, 1536 gives "1.5 KB" and 3145728 gives
    // "3.00 MB".
    if (size_in_bytes < 1024)
        std::snprintf(text, sizeof text, "%lld B", static_cast<long long>(size_in_bytes));
    else if (size_in_bytes < 1048576)
        std::snprintf(text, sizeof text, "%.1f KB", static_cast<double>(size_in_bytes) / 1024.0);
    else
        std::snprintf(text, sizeof text, "%.2f MB", static_cast<double>(size_in_bytes) / 1048576.0);
    return QString::fromLatin1(text);
}

// ---- page report ----

PageDetails compliance::page_details_of(const mu::Document &doc, const QString &pdf_path,
                                        std::int64_t max_page_size_bytes)
{
    // A zero-page document is reported as Damaged, so every valid report has at least one page.
    if (doc.page_count() == 0)
        throw EngineError(ErrorCode::Damaged, QString(), pdf_path, QStringLiteral("PDF không có trang"));
    // A single page table is built once and shared by every measure_page call.
    const auto table = std::make_shared<const mu::PageTable>(doc);
    std::vector<std::size_t> sizes;
    for (int page = 0; page < table->count(); ++page) {
        try {
            sizes.push_back(mu::measure_page(doc, page, table));
        } catch (const std::exception &e) {   // which page could not be read
            // The page's own error is rethrown with its 1-based page number as context and no
            // path. Its code and reason are kept.
            throw EngineError(EngineError::code_of(e), QStringLiteral("trang %1").arg(page + 1), QString(),
                              EngineError::reason_of(e));
        }
    }
    PageDetails details;
    details.total_pages = static_cast<int>(sizes.size());
    for (std::size_t i = 0; i < sizes.size(); ++i) {
        const auto size = static_cast<std::int64_t>(sizes[i]);
        details.page_sizes.push_back(size);
        // Only pages strictly above the limit are listed, by their 1-based numbers. With a limit
        // of 512000 and sizes 400000 and 600000, over_pages is {2} and max_page_size is 600000.
        if (size > max_page_size_bytes)
            details.over_pages.push_back(static_cast<int>(i) + 1);
        details.max_page_size = std::max(details.max_page_size, size);
    }
    details.has_over_page = !details.over_pages.empty();
    // Only this path sets valid. Reports built by not_valid keep valid false and carry just a
    // summary and an error code.
    details.valid = true;
    return details;
}

QString compliance::unreadable_pages_text(const QString &reason) { return QStringLiteral("Lỗi đọc trang: ") + reason; }

namespace {

PageDetails not_valid(ErrorCode code, const QString &summary)
{
    PageDetails details;
    details.summary_str = summary;
    details.code = code;
    return details;
}

}  // namespace

PageDetails compliance::unreadable_details(ErrorCode code, const QString &reason)
{
    return not_valid(code, unreadable_pages_text(reason));
}

PageDetails compliance::unreadable_details(const std::exception &e)
{
    return unreadable_details(EngineError::code_of(e), EngineError::reason_of(e));
}

std::optional<PageDetails> compliance::details_of_no_file(const QString &pdf_path)
{
    // An empty path counts as missing without touching the file system. Only a regular file yields
    // nullopt, which tells the caller to go on and open it.
    const native::Kind kind = pdf_path.isEmpty() ? native::Kind::Missing : native::kind_of(pdf_path);
    if (kind == native::Kind::File)
        return std::nullopt;
    if (kind == native::Kind::Missing)
        return not_valid(ErrorCode::FileSystem, QStringLiteral("Tệp không tồn tại"));
    return unreadable_details(ErrorCode::NotAFile, native::not_a_file(kind));
}

PageDetails get_pdf_page_details(const QString &pdf_path, std::int64_t max_page_size_bytes)
{
    // This never throws. A path that names no file gets its own report, and any exception from
    // opening or measuring becomes an unreadable report with that error's code.
    if (std::optional<PageDetails> none = details_of_no_file(pdf_path))
        return std::move(*none);
    try {
        return page_details_of(open_pdf(pdf_path), pdf_path, max_page_size_bytes);
    } catch (const std::exception &e) {
        return unreadable_details(e);
    }
}

bool sizing::_has_signature_field(const QString &pdf_path)
{
    // Unlike get_pdf_page_details, this throws through open_pdf, so callers must catch.
    mu::Document doc = open_pdf(pdf_path);
    return mu::has_signature_widget(doc);
}
