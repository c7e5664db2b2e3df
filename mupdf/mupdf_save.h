#pragma once
// The one way a PDF reaches the disk: written (as protected as the document
// is) into an exclusive temporary beside its target, checked when it is to
// stand for its source, then moved onto the target in one atomic step. And
// the check itself.

#include "base/file_safety.h"
#include "mupdf/mupdf_core.h"

#include <QString>

#include <cstdint>
#include <string>
#include <vector>

namespace mu {

// By written page (from 0): the warnings that interpreting the page it was
// made from already gives in its source (PageReading::warnings). The check
// does not hold them against the written page; a page without an entry (one
// past the end, or one made from no source page) is held to none.
using SourceWarnings = std::vector<std::vector<std::string>>;

struct AtomicSave {
    PdfWriteOptions write;
    // The page count the written file must show (verify_pdf_file) before it
    // may replace the target; below 0: not checked.
    int expected_pages = -1;
    SourceWarnings source_warnings;
};

// A written PDF that failed verify_pdf_file: what() names the file and why;
// page() is the written page at fault (from 0), -1 when the file as a whole
// is; fault() is what is wrong there.
class CheckFailure : public EngineError {
public:
    CheckFailure(const QString &path, int page, const QString &fault);
    int page() const noexcept { return page_; }
    const QString &fault() const noexcept { return fault_; }

private:
    int page_;
    QString fault_;
};

// Writes doc through a temporary of the caller's and closes it. Throws EngineError.
void save_into(const Document &doc, fsafe::TempFile &temp, const PdfWriteOptions &options);

// Writes doc into its temporary beside target and checks it as asked; the
// caller moves it into place. Throws EngineError (CheckFailure when the check
// failed), naming target; nothing else is touched.
fsafe::TempFile save_beside(const Document &doc, const QString &target, const AtomicSave &how = {});

// save_beside, then the temporary replaces target (a target that exists and is
// not a regular file is refused first). Returns the written size. Throws
// EngineError; on failure the target is as it was.
std::int64_t save_pdf_atomic(const Document &doc, const QString &target, const AtomicSave &how = {});

// Gives out, a new document built from source, the protection of source's
// file when it has one (the same encryption, permissions and owner password),
// so that out, written, stands for it as locked as it is. Call it last before
// the save: nothing may replace out's trailer afterwards. Throws MuError.
void take_protection(Document &out, const Document &source);

// Why doc cannot be written as protected as it is: a part of its file's
// encryption that MuPDF cannot keep (the file would come out unreadable or
// lose its metadata); "" when it can, or when doc is not encrypted. Every
// write of such a document is refused with this reason. Throws MuError.
QString unkept_protection(const Document &doc);

// Checks a written PDF before it stands for a source: it opens as a PDF
// without repair, holds expected_pages pages, each an object of its own, and
// the content and annotations of every page are interpreted without an error,
// and without a MuPDF warning that its source page does not give as well
// (given again counts as the same; images are not decoded). Throws
// CheckFailure naming the first fault, on the lowest page at fault.
void verify_pdf_file(const QString &path, int expected_pages, const SourceWarnings &source_warnings = {});

}  // namespace mu
