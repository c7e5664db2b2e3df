/*
 * Turns MuPDF failures into EngineError for the page manager. Opening a source checks for a
 * password and counts its pages inside the catch, and open_pdf adds the PDF check on top.
 * damaged_pages_text gathers the faults of single pages into one message.
 */
#include "pdf/pages/pages_common.h"

#include "base/native_names.h"

#include <QStringList>

namespace pages {

void fail(ErrorCode code, const QString &what, const QString &path, const QString &why)
{
    throw EngineError(code, what, path, why);
}

std::string native_path(const QString &path) { return native::path(path); }

mu::Document open_source(const QString &path)
{
    mu::Document doc;
    try {
        doc = mu::Document::open(native_path(path));
        if (doc.needs_password())
            fail(ErrorCode::BadInput, QStringLiteral("Tệp có mật khẩu, không mở được"), path);
        // The count is taken and dropped so that a file whose pages cannot be counted fails here,
        // as an EngineError naming the file.
        doc.page_count();
    } catch (const mu::MuError &e) {
        fail(e.code(), QStringLiteral("Không mở được tệp"), path, e.message());
    }
    return doc;
}

mu::Document open_pdf(const QString &path)
{
    mu::Document doc = open_source(path);
    if (!doc.is_pdf())
        fail(ErrorCode::BadInput, QStringLiteral("Không mở được tệp"), path, QStringLiteral("không phải tệp PDF"));
    return doc;
}

QString damaged_pages_text(const mu::Document &doc)
{
    QStringList numbers;
    QString first;
    // Faults at 0-based indexes 1 and 4 give the numbers 2 and 5, and first holds the fault of
    // index 1 only.
    for (int page = 0, n = doc.page_count(); page < n; ++page) {
        const std::string fault = doc.page_fault(page);
        if (fault.empty())
            continue;
        numbers << QString::number(page + 1);
        if (first.isEmpty())
            first = QString::fromStdString(fault);
    }
    if (numbers.isEmpty())
        return {};
    if (numbers.size() == 1)
        return QStringLiteral("trang %1 bị hỏng (%2)").arg(numbers.front(), first);
    return QStringLiteral("các trang %1 bị hỏng (trang %2: %3)")
        .arg(numbers.join(QStringLiteral(", ")), numbers.front(), first);
}

}  // namespace pages
