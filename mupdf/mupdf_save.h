#pragma once
// The one way a PDF reaches the disk: written decrypted into an exclusive
// temporary beside its target, checked when it is to stand for its source,
// then moved onto the target in one atomic step. And the check itself.

#include "base/file_safety.h"
#include "mupdf/mupdf_core.h"

#include <QString>

#include <cstdint>

namespace mu {

struct AtomicSave {
    PdfWriteOptions write;
    // The page count the written file must show (verify_pdf_file) before it
    // may replace the target; below 0: not checked.
    int expected_pages = -1;
};

// Writes doc through a temporary of the caller's and closes it. Throws EngineError.
void save_into(const Document &doc, fsafe::TempFile &temp, const PdfWriteOptions &options);

// Writes doc into its temporary beside target and checks it as asked; the
// caller moves it into place. Throws EngineError; nothing else is touched.
fsafe::TempFile save_beside(const Document &doc, const QString &target, const AtomicSave &how = {});

// save_beside, then the temporary replaces target (a target that exists and is
// not a regular file is refused first). Returns the written size. Throws
// EngineError; on failure the target is as it was.
std::int64_t save_pdf_atomic(const Document &doc, const QString &target, const AtomicSave &how = {});

// Checks a written PDF before it stands for a source: it opens as a PDF
// without repair, holds expected_pages pages, and the content and annotations
// of every page are interpreted without an error or a MuPDF warning (images
// are not decoded). Throws EngineError naming the first fault.
void verify_pdf_file(const QString &path, int expected_pages);

}  // namespace mu
