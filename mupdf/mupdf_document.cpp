// Opening, making and dropping documents; what they hold.

#include "mupdf/mupdf_core.h"

#include "base/native_names.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

#include <sys/stat.h>

#include "mupdf/mupdf_internal.h"

namespace mu {

void detail::drop_document(fz_context *ctx, fz_document *doc)
{
    assert_own_context(ctx);
    fz_drop_document(ctx, doc);
}

Document Document::open(const std::string &path)
{
    // A device or FIFO would be read without end or block the open: the file
    // opened is checked, never the name.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    // errno is read at once, before building the message, so the calls below cannot change it;
    // ENOENT and EACCES get their own wording and any other error shows the system text.
    if (fd < 0) {
        const int err = errno;
        throw MuError::worded(ErrorCode::FileSystem,
                              err == ENOENT   ? QStringLiteral("không tìm thấy tệp")
                              : err == EACCES ? QStringLiteral("không có quyền đọc tệp")
                                              : QStringLiteral("không mở được tệp (chi tiết: %1)")
                                                    .arg(QString::fromLocal8Bit(std::strerror(err))));
    }
    struct stat st {};
    // The check is on the opened descriptor; when fstat fails, st stays zeroed and kind_of_mode
    // gets mode 0. No Document owns fd yet, so it is closed here before the throw.
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        throw MuError::worded(ErrorCode::NotAFile, native::not_a_file(native::kind_of_mode(st.st_mode)));
    }
    fz_context *ctx = context();
    fz_document *doc = nullptr;
    const char *cpath = path.c_str();
    guard(ctx, [&](fz_context *c) { open_document_on_fd(c, cpath, fd, &doc); });
    return Document(ctx, doc);
}

Document Document::open_bytes(const std::string &bytes, const char *magic)
{
    fz_context *ctx = context();
    fz_document *doc = nullptr;
    const unsigned char *data = reinterpret_cast<const unsigned char *>(bytes.data());
    const std::size_t size = bytes.size();
    guard(ctx, [&](fz_context *c) {
        // The bytes are copied into the buffer, so the caller's string need not outlive the
        // document.
        fz_buffer *buf = fz_new_buffer_from_copied_data(c, data, size);
        fz_stream *stm = nullptr;
        // fz_var keeps stm's value across the longjmp of fz_try, so fz_always drops the stream
        // that was really opened.
        fz_var(stm);
        fz_try(c)
        {
            stm = fz_open_buffer(c, buf);
            doc = fz_open_document_with_stream(c, magic, stm);
        }
        // The document keeps its own hold on the stream, so both local references are dropped
        // whether the open succeeds or throws.
        fz_always(c)
        {
            fz_drop_stream(c, stm);
            fz_drop_buffer(c, buf);
        }
        fz_catch(c) fz_rethrow(c);
    });
    return Document(ctx, doc);
}

Document Document::new_pdf()
{
    fz_context *ctx = context();
    pdf_document *doc = nullptr;
    guard(ctx, [&](fz_context *c) { doc = pdf_create_document(c); });
    // The cast works because a pdf_document begins with its fz_document.
    return Document(ctx, reinterpret_cast<fz_document *>(doc));
}

fz_document *Document::checked() const
{
    // A null document skips the context check and gives null, so is_pdf answers false and pdf()
    // throws.
    if (raw())
        detail::assert_own_context(ctx());
    return raw();
}

bool Document::is_pdf() const
{
    return checked() && pdf_specifics(ctx(), raw()) != nullptr;
}

pdf_document *Document::pdf() const
{
    pdf_document *pdf = checked() ? pdf_specifics(ctx(), raw()) : nullptr;
    if (!pdf)
        throw MuError(FZ_ERROR_GENERIC, "not a PDF document");
    return pdf;
}

bool Document::needs_password() const
{
    int needs = 0;
    guard(ctx(), [&](fz_context *c) { needs = fz_needs_password(c, raw()); });
    return needs != 0;
}

int Document::page_count() const
{
    int count = 0;
    // objects stays -1 for a non-PDF, which skips the check below; a PDF whose tree counts 500
    // pages in 120 objects throws.
    int objects = -1;
    guard(ctx(), [&](fz_context *c) {
        count = fz_count_pages(c, raw());
        if (pdf_document *pdf = pdf_specifics(c, raw()))
            objects = pdf_xref_len(c, pdf);
    });
    // Every page is an object of its own: /Count cannot pass the objects.
    if (objects >= 0 && count > objects)
        throw MuError(FZ_ERROR_GENERIC, "broken page tree: it counts " + std::to_string(count) +
                                            " pages in a file of " + std::to_string(objects) + " objects");
    return count;
}

}  // namespace mu
