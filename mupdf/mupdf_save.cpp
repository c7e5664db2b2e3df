// Saving a PDF through an exclusive temporary beside its target, and the check
// of a written PDF.

#include "mupdf/mupdf_save.h"

#include "base/native_names.h"
#include "base/thread_pool.h"

#include "mupdf/mupdf_internal.h"
#include "mupdf/mupdf_page_index.h"
#include "mupdf/mupdf_pages.h"

#include <QFileInfo>

#include <algorithm>
#include <string>

namespace mu {

namespace {

const QString kNotWritten = QStringLiteral("Không ghi được tệp PDF");
const QString kFailedCheck = QStringLiteral("Tệp PDF vừa ghi không đạt kiểm tra");

QString from_mupdf(const std::string &text) { return QString::fromUtf8(text.c_str()); }

// The first of a written page's warnings that its source page does not give; "" when none.
std::string new_warning(const std::vector<std::string> &warnings, const SourceWarnings &source, int page)
{
    static const std::vector<std::string> none;
    const std::vector<std::string> &known = page < static_cast<int>(source.size()) ? source[page] : none;
    for (const std::string &warning : warnings)
        if (std::find(known.begin(), known.end(), warning) == known.end())
            return warning;
    return {};
}

}  // namespace

CheckFailure::CheckFailure(const QString &path, int page, const QString &fault)
    : EngineError(ErrorCode::Damaged, kFailedCheck, path,
                  page < 0 ? fault : QStringLiteral("trang %1: %2").arg(page + 1).arg(fault)),
      page_(page), fault_(fault)
{
}

void verify_pdf_file(const QString &path, int expected_pages, const SourceWarnings &source_warnings)
{
    WarningCapture warnings(context());
    const auto fail = [&](const QString &why, int page = -1) { throw CheckFailure(path, page, why); };
    Document doc;
    try {
        doc = Document::open(native::path(path));
        if (!doc.is_pdf())
            fail(QStringLiteral("không phải tệp PDF"));
        if (doc.needs_password())
            fail(QStringLiteral("cần mật khẩu để mở"));
        const int count = doc.page_count();
        if (!warnings.lines().empty())
            fail(QStringLiteral("phải sửa khi mở (%1)").arg(from_mupdf(warnings.lines().front())));
        if (count != expected_pages)
            fail(QStringLiteral("có %1 trang thay vì %2").arg(count).arg(expected_pages));
        const PageIndex index(doc);
        if (const auto twice = repeated_page(doc))
            fail(QStringLiteral("là cùng một đối tượng trang với trang %1").arg(twice->first + 1), twice->second);
        for (int page = 0; page < count; ++page) {
            const PageReading reading = doc.read_page(page);
            const std::string fault =
                reading.fault.empty() ? new_warning(reading.warnings, source_warnings, page) : reading.fault;
            if (!fault.empty())
                fail(from_mupdf(fault), page);
        }
    } catch (const MuError &e) {
        fail(e.why());
    }
}

namespace {

// A failure names the file being written: what the temporary becomes.
void write_into(const Document &doc, fsafe::TempFile &temp, const PdfWriteOptions &options, const QString &named)
{
    try {
        doc.write_to_fd(temp.fd(), options);
    } catch (const MuError &e) {
        throw EngineError(e.code(), kNotWritten, named, e.why());
    }
}

}  // namespace

void save_into(const Document &doc, fsafe::TempFile &temp, const PdfWriteOptions &options)
{
    write_into(doc, temp, options, temp.path());
    temp.close();
}

fsafe::TempFile save_beside(const Document &doc, const QString &target, const AtomicSave &how)
{
    fsafe::TempFile temp = fsafe::TempFile::beside(target);
    write_into(doc, temp, how.write, target);
    if (how.expected_pages >= 0) {
        // The disk flush waits on the device; the check reads the page cache meanwhile.
        try {
            pool::for_each_index(2, [&](std::size_t task) {
                if (task == 0)
                    temp.sync();
                else
                    verify_pdf_file(temp.path(), how.expected_pages, how.source_warnings);
            });
        } catch (const CheckFailure &e) {
            throw CheckFailure(target, e.page(), e.fault());
        }
    }
    temp.close();
    return temp;
}

std::int64_t save_pdf_atomic(const Document &doc, const QString &target, const AtomicSave &how)
{
    fsafe::check(fsafe::check_regular_or_missing(target), kNotWritten, target);
    fsafe::TempFile temp = save_beside(doc, target, how);
    temp.commit(target, true);
    return QFileInfo(target).size();
}

}  // namespace mu
