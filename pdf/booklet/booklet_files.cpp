// The booklet engine's files: the input checked and opened, the output's
// name, and the atomic write that puts it in place.
#include "pdf/booklet/booklet_pdf_engine.h"

#include "base/file_safety.h"
#include "base/name_text.h"
#include "base/native_names.h"
#include "pdf/booklet/booklet_pdf_engine_detail.h"
#include "mupdf/mupdf_compose.h"
#include "mupdf/mupdf_save.h"

#include <QDir>
#include <QFileInfo>

namespace booklet::detail {

namespace {

QString file_name_of(const QString &path) { return QFileInfo(path).fileName(); }

bool is_pdf_name(const QString &path)
{
    return split_ext(file_name_of(path)).second.compare(".pdf", Qt::CaseInsensitive) == 0;
}

QString expand_home(const QString &path)
{
    if (path == "~")
        return QDir::homePath();
    if (path.startsWith("~/"))
        return QDir::homePath() + path.mid(1);
    return path;
}

bool exists(const QString &path) { return native::kind_of(path) != native::Kind::Missing; }

// Absolute, with links resolved as far as the path exists.
QString resolved(const QString &path)
{
    const QFileInfo info(QDir::cleanPath(QDir::current().absoluteFilePath(path)));
    if (exists(info.filePath()))
        return native::canonical_path(info.filePath());
    const QString folder = info.absolutePath();
    if (exists(folder))
        return native::canonical_path(folder) + QLatin1Char('/') + info.fileName();
    return info.absoluteFilePath();
}

bool same_file(const QString &a, const QString &b) { return a == b || native::same_file(a, b); }

// The output written beside destination and read back; a file that fails its
// check is refused in the engine's words, naming the file and written page.
fsafe::TempFile written_and_checked(const mu::Document &document, const QString &destination, const mu::AtomicSave &how)
{
    try {
        return mu::save_beside(document, destination, how);
    } catch (const mu::CheckFailure &e) {
        const QString file = native::shown(e.path());
        if (e.page() < 0)
            throw PdfEngineError(QStringLiteral("The written PDF '%1' failed its check: %2").arg(file, e.fault()),
                                 e.code());
        throw PdfEngineError(QStringLiteral("Page %1 of the written PDF '%2' failed its check: %3")
                                 .arg(e.page() + 1)
                                 .arg(file, e.fault()),
                             e.code());
    }
}

// What the input is when it is no regular file, in the engine's words.
const char *input_kind(native::Kind kind)
{
    switch (kind) {
    case native::Kind::Folder: return "Input PDF is a folder, not a file.";
    case native::Kind::Fifo: return "Input PDF is a FIFO, not a regular file.";
    case native::Kind::Socket: return "Input PDF is a socket, not a regular file.";
    case native::Kind::Device: return "Input PDF is a device, not a regular file.";
    default: return "Input PDF does not exist.";
    }
}

}  // namespace

QString _validate_input_path(const QString &path)
{
    const QString expanded = expand_home(path);
    if (!is_pdf_name(expanded))
        fail("Input must have a .pdf extension.");
    if (const native::Kind kind = native::kind_of(expanded); kind != native::Kind::File)
        fail(input_kind(kind), kind == native::Kind::Missing ? ErrorCode::FileSystem : ErrorCode::NotAFile);
    return native::canonical_path(expanded);
}

std::pair<mu::Document, QString> _open_document(const QString &path)
{
    const QString input = _validate_input_path(path);
    mu::Document doc;
    try {
        doc = mu::Document::open(native::path(input));
    } catch (const mu::MuError &) {
        fail("Cannot open the input PDF; it may be corrupt.", ErrorCode::Damaged);
    }
    if (!doc.is_pdf())
        fail("Input is not a valid PDF.", ErrorCode::Damaged);
    if (doc.needs_password())
        fail("Password-protected PDFs must be unlocked first.");
    int pages = 0;
    try {
        pages = doc.page_count();
    } catch (const mu::MuError &) {
        fail("Cannot open the input PDF; it may be corrupt.", ErrorCode::Damaged);
    }
    if (pages <= 0)
        fail("Input PDF contains no pages.");
    return {std::move(doc), input};
}

QString _default_output_path(const QString &source)
{
    const QFileInfo info(source);
    const QDir folder = info.absoluteDir();
    const QString stem = split_ext(info.fileName()).first;
    QString candidate = folder.filePath(stem + "_DaXuLy.pdf");
    for (int counter = 1; exists(candidate); ++counter)
        candidate = folder.filePath(stem + QStringLiteral("_DaXuLy_%1.pdf").arg(counter, 2, 10, QLatin1Char('0')));
    return candidate;
}

QString _normalize_output_path(const QString &path)
{
    QString out = expand_home(path);
    if (!is_pdf_name(out))
        out += ".pdf";
    // The folder's links are resolved; a link at the output itself is kept, so
    // the write refuses it instead of replacing whatever it points to.
    const QFileInfo info(QDir::cleanPath(QDir::current().absoluteFilePath(out)));
    if (native::kind_of(info.filePath(), false) == native::Kind::Link)
        return resolved(info.absolutePath()) + QLatin1Char('/') + info.fileName();
    return resolved(out);
}

void _commit_output(const QString &temp, const QString &destination, bool overwrite)
{
    if (!overwrite && exists(destination))
        fail("Output was created by another process.", ErrorCode::NameTaken);
    // Without overwrite the move itself refuses a taken name, so a file made
    // after the test above is not replaced either. The temporary was flushed
    // when closed; a new output's name is not (the source stays as it was).
    const fsafe::Result moved = fsafe::move_into_place(temp, destination, overwrite);
    if (!moved) {
        if (!overwrite && exists(destination))
            fail("Output was created by another process.", ErrorCode::NameTaken);
        throw EngineError(moved.code, QStringLiteral("cannot move the finished file into place"), {}, moved.error);
    }
}

std::int64_t _write_atomic(mu::Document &document, const QString &destination, const QString &source, bool overwrite,
                           const mu::SourceWarnings &pages)
{
    if (same_file(destination, source))
        fail("The source PDF cannot be overwritten.");
    const QFileInfo target(destination);
    if (native::kind_of(target.absolutePath()) != native::Kind::Folder)
        fail("Output directory does not exist.", ErrorCode::FileSystem);
    // A link, a folder or a special file there is never written through or replaced.
    if (!fsafe::check_regular_or_missing(destination))
        fail("Output exists and is not a regular file.", ErrorCode::NotAFile);
    if (exists(destination) && !overwrite)
        fail("Output already exists; pass overwrite=True to replace it.", ErrorCode::NameTaken);

    mu::set_document_info(document, PDF_METADATA_STAMP);
    // Compacted; no content cleaning: the page streams written here are
    // already minimal, and cleaning would read every scan picture once more
    // (MuPDF loads each image its filter meets inside the forms).
    mu::AtomicSave how;
    how.write = {.garbage = 4, .compress = true, .compress_images = true, .compress_fonts = true};
    how.expected_pages = static_cast<int>(pages.size());
    how.source_warnings = pages;
    fsafe::TempFile temp = written_and_checked(document, destination, how);
    _commit_output(temp.path(), destination, overwrite);
    temp.release();
    return native::file_size(destination).value_or(0);
}

}  // namespace booklet::detail
