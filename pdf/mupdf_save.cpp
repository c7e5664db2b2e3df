// Saving a PDF through an exclusive temporary beside its target, and the check
// of a written PDF.

#include "pdf/mupdf_save.h"

#include "base/native_names.h"
#include "base/thread_pool.h"

#include "pdf/mupdf_internal.h"
#include "pdf/mupdf_pages.h"

#include <QFileInfo>

#include <string>

namespace mu {

namespace {

const QString kNotWritten = QStringLiteral("Không ghi được tệp PDF");
const QString kFailedCheck = QStringLiteral("Tệp PDF vừa ghi không đạt kiểm tra");

// MuPDF's message text is UTF-8; this turns it into a QString for the error reasons.
QString from_mupdf(const std::string &text) { return QString::fromUtf8(text.c_str()); }

// Interprets a page's content and annotations on a device that draws nothing.
// Returns the number of errors MuPDF recovered from on the way. What loading
// the page warns of (its links' targets) is not content and is forgotten.
int run_page(const Document &doc, int page, WarningCapture &warnings)
{
    fz_document *raw = doc.raw();
    fz_page *p = nullptr;
    guard(doc.ctx(), [&](fz_context *c) { p = fz_load_page(c, raw, page); });
    warnings.forget();
    // Zero-initialised so that errors counts only what this run of the page recovers from.
    fz_cookie cookie{};
    fz_cookie *counted = &cookie;
    guard(doc.ctx(), [&](fz_context *c) {
        fz_device *dev = nullptr;
        fz_var(dev);
        fz_try(c)
        {
            // A device of the bare base size has no drawing callbacks, so running the page
            // exercises only MuPDF's interpreter.
            dev = fz_new_device_of_size(c, sizeof(fz_device));
            fz_run_page(c, p, dev, fz_identity, counted);
            fz_close_device(c, dev);
        }
        fz_always(c)
        {
            // fz_always drops the device and the page whether the run succeeded or threw, so the
            // page loaded by the earlier guard is released here in every case.
            fz_drop_device(c, dev);
            fz_drop_page(c, p);
        }
        fz_catch(c) fz_rethrow(c);
    });
    return cookie.errors;
}

}  // namespace

void verify_pdf_file(const QString &path, int expected_pages)
{
    // Captures MuPDF warnings from now on, so any warning raised while opening or counting pages
    // fails the check.
    WarningCapture warnings(context());
    // Every failure is an EngineError with the check message and the checked path, followed by the
    // specific reason.
    const auto fail = [&](const QString &why) { throw EngineError(kFailedCheck, path, why); };
    Document doc;
    try {
        doc = Document::open(native::path(path));
        if (!doc.is_pdf())
            fail(QStringLiteral("không phải tệp PDF"));
        if (doc.needs_password())
            fail(QStringLiteral("cần mật khẩu để mở"));
        // The count is read before the warnings are inspected, so repairs reported while counting
        // pages are caught too.
        const int count = doc.page_count();
        if (!warnings.lines().empty())
            fail(QStringLiteral("phải sửa khi mở (%1)").arg(from_mupdf(warnings.lines().front())));
        if (count != expected_pages)
            fail(QStringLiteral("có %1 trang thay vì %2").arg(count).arg(expected_pages));
        const PageIndex index(doc);
        for (int page = 0; page < count; ++page) {
            // Stops at the first bad page; messages number pages from 1.
            const int errors = run_page(doc, page, warnings);
            if (!warnings.lines().empty())
                fail(QStringLiteral("trang %1: %2").arg(page + 1).arg(from_mupdf(warnings.lines().front())));
            if (errors > 0)
                fail(QStringLiteral("trang %1: %2 lỗi nội dung").arg(page + 1).arg(errors));
        }
    } catch (const MuError &e) {
        // MuPDF errors from opening or running pages are reported as check failures with their own
        // reason.
        fail(e.why());
    }
}

namespace {

void write_into(const Document &doc, fsafe::TempFile &temp, const PdfWriteOptions &options)
{
    try {
        doc.write_to_fd(temp.fd(), options);
    } catch (const MuError &e) {
        // The error names the temporary path, not the target.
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
    const QFileInfo info(target);
    fsafe::TempFile temp = fsafe::TempFile::create(
        info.absolutePath(),
        how.temp_name.isEmpty() ? QStringLiteral(".") + info.fileName() + QStringLiteral(".partial") : how.temp_name);
    write_into(doc, temp, how.write);
    // A negative expected page count skips both the sync and the check.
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
    // Refuses a target that exists but is not a regular file before anything is written.
    fsafe::check(fsafe::check_regular_or_missing(target), kNotWritten, target);
    fsafe::TempFile temp = save_beside(doc, target, how);
    temp.commit(target, true);
    // The size of the committed file in bytes.
    return QFileInfo(target).size();
}

}  // namespace mu
