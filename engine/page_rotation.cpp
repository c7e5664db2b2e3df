/*
 * Turns every page of a PDF by a multiple of 90 degrees and saves the result over the same file. A
 * wrong suffix or a missing path returns a failure at once, with no console line. Every later
 * check throws inside the try block. The catch turns any exception into a failed RotationResult
 * and prints it. The atomic save is told how many pages the document had, so the written file can
 * be checked against that count.
 */
#include "engine/page_rotation.h"

#include "base/diagnostics.h"
#include "base/file_safety.h"
#include "mupdf/mupdf_pages.h"
#include "mupdf/mupdf_save.h"

#include <QFile>
#include <QFileInfo>

#include <unistd.h>

RotationResult rotate_pdf_upright(const QString &pdf_path, int angle)
{
    if (!pdf_path.endsWith(QLatin1String(".pdf"), Qt::CaseInsensitive))
        return Outcome::failure<RotationResult>(ErrorCode::BadInput, QStringLiteral("không phải tệp PDF"));
    if (!QFileInfo::exists(pdf_path))
        return Outcome::failure<RotationResult>(ErrorCode::FileSystem, QStringLiteral("Tệp không tồn tại"));
    // Any whole turn (0, 360, -720) returns the default result before the file is checked or
    // opened.
    if (angle % 360 == 0)
        return {};
    try {
        if (angle % 90 != 0)
            throw EngineError(ErrorCode::BadInput, QString(), pdf_path,
                              QStringLiteral("góc %1 không phải bội số của 90 độ").arg(angle));
        // A link or a special file is neither read nor replaced.
        fsafe::check(fsafe::check_regular_or_missing(pdf_path), QString(), pdf_path);
        // Brings the angle into 0..359, negative angles included: -90 gives (-90 + 360) % 360 =
        // 270, and 450 gives 90.
        const int turn = ((angle % 360) + 360) % 360;
        mu::Document doc = mu::Document::open(QFile::encodeName(pdf_path).toStdString());
        if (!doc.is_pdf())
            throw EngineError(ErrorCode::BadInput, QString(), pdf_path, QStringLiteral("không phải tệp PDF"));
        if (doc.needs_password())
            throw EngineError(ErrorCode::BadInput, QString(), pdf_path, QStringLiteral("PDF được bảo vệ bằng mật khẩu"));
        const int count = doc.page_count();
        for (int page = 0; page < count; ++page)
            mu::set_page_rotation(doc, page, mu::page_rotation(doc, page) + turn);
        // The save is given the page count read before the loop, so a written file with a
        // different count can be caught.
        mu::AtomicSave how;
        how.expected_pages = count;
        mu::save_pdf_atomic(doc, pdf_path, how);
        return {{}, angle};
    } catch (const std::exception &e) {
        // The code and reason both come from the caught exception, whichever type it is.
        const auto failed = Outcome::failure<RotationResult>(EngineError::code_of(e), EngineError::reason_of(e));
        print_diagnostic(QStringLiteral("Lỗi xoay tệp PDF '%1': %2").arg(pdf_path, failed.error));
        return failed;
    }
}
