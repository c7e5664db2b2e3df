#pragma once
// The page manager's output: a new PDF with one or more pages per list item,
// each a copied PDF page (turned through its rotation attribute, mirrored as
// vector content), the PDF MuPDF makes of an image file, or a picture drawn
// at the size it stands for.

#include "mupdf/mupdf_core.h"
#include "mupdf/mupdf_save.h"
#include "base/engine_error.h"

#include <QString>

#include <vector>

namespace pages {

struct AssemblyItem {
    enum class Kind {
        PdfPage,     // page page_index of the PDF at path
        ImageFile,   // every image of the file at path (a multi-page TIFF gives several)
        Picture,     // picture, its edits already applied; nothing when empty
    };
    Kind kind = Kind::PdfPage;
    QString path;
    int page_index = 0;
    // Clockwise turn in degrees (0, 90, 180, 270) and mirrors of the page as it
    // is shown, the mirror first (PdfPage and ImageFile; for an image file the
    // last page it gives).
    int rotation = 0;
    bool flip_h = false;
    bool flip_v = false;
    mu::BgrxView picture;
    double points_per_pixel = 1.0;   // Picture: size of one of its pixels on the page, in points
};

// Where the items landed: first output page of item i and how many it gave;
// and by output page, what interpreting its source PDF page already warns of
// (the written file's check holds no page to more than its source was).
struct AssemblyLayout {
    struct Span {
        int first = 0;
        int count = 0;
    };
    std::vector<Span> items;
    int page_count = 0;
    mu::SourceWarnings source_warnings;
};

// Builds the output in memory, document information stamped. Throws EngineError.
mu::Document assemble_pages(const std::vector<AssemblyItem> &items, AssemblyLayout *layout = nullptr);

enum class SaveMode {
    NewFile,       // path must be free; it is never replaced
    ReplaceFile,   // path is replaced atomically; on failure it stays as it was
};

// Writes a built output to path through a temporary file beside it; the
// written file is read back and checked before it takes the path. Throws
// EngineError (of ErrorCode::ReplaceFailed when only the final move over the
// file failed: the file is as it was).
void save_pages_document(const mu::Document &doc, int page_count, const QString &path, SaveMode mode);
// The same with the caller's write options.
void save_pages_document(const mu::Document &doc, int page_count, const QString &path, SaveMode mode,
                         const mu::PdfWriteOptions &options);

// assemble_pages, then save_pages_document (the sources are closed by then).
// A written page that fails the check is named by the file and page it was
// copied from.
AssemblyLayout write_pages_pdf(const std::vector<AssemblyItem> &items, const QString &path, SaveMode mode);

// The quarter turn a stored /Rotate value shows as (0, 90, 180 or 270).
int shown_quarter_turn(int rotate);

}  // namespace pages
