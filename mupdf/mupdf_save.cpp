// Saving a PDF through an exclusive temporary beside its target, and the check
// of a written PDF.

#include "mupdf/mupdf_save.h"

#include "base/native_names.h"
#include "base/thread_pool.h"

#include "mupdf/mupdf_internal.h"
#include "mupdf/mupdf_pages.h"

#include <QFileInfo>

#include <string>

namespace mu {

namespace {

const QString kNotWritten = QStringLiteral("Không ghi được tệp PDF");
const QString kFailedCheck = QStringLiteral("Tệp PDF vừa ghi không đạt kiểm tra");

QString from_mupdf(const std::string &text) { return QString::fromUtf8(text.c_str()); }

}  // namespace

void verify_pdf_file(const QString &path, int expected_pages)
{
    WarningCapture warnings(context());
    const auto fail = [&](const QString &why) { throw EngineError(kFailedCheck, path, why); };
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
        for (int page = 0; page < count; ++page) {
            const PageReading reading = doc.read_page(page);
            const std::string &fault = reading.fault.empty() ? reading.warning : reading.fault;
            if (!fault.empty())
                fail(QStringLiteral("trang %1: %2").arg(page + 1).arg(from_mupdf(fault)));
        }
    } catch (const MuError &e) {
        fail(e.why());
    }
}

namespace {

void write_into(const Document &doc, fsafe::TempFile &temp, const PdfWriteOptions &options)
{
    try {
        doc.write_to_fd(temp.fd(), options);
    } catch (const MuError &e) {
        throw EngineError(kNotWritten, temp.path(), e.why());
    }
}

}  // namespace

void save_into(const Document &doc, fsafe::TempFile &temp, const PdfWriteOptions &options)
{
    write_into(doc, temp, options);
    temp.close();
}

fsafe::TempFile save_beside(const Document &doc, const QString &target, const AtomicSave &how)
{
    fsafe::TempFile temp = fsafe::TempFile::beside(target);
    write_into(doc, temp, how.write);
    if (how.expected_pages >= 0) {
        // The disk flush waits on the device; the check reads the page cache meanwhile.
        pool::for_each_index(2, [&](std::size_t task) {
            if (task == 0)
                temp.sync();
            else
                verify_pdf_file(temp.path(), how.expected_pages);
        });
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
