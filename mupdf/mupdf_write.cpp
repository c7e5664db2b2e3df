// Writing a PDF: into memory, into an open file, or only counted.

#include "mupdf/mupdf_core.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

#include "mupdf/mupdf_internal.h"
#include "mupdf/mupdf_save.h"

namespace mu {

pdf_write_options to_mupdf_options(const PdfWriteOptions &o)
{
    pdf_write_options opts = pdf_default_write_options;
    opts.do_garbage = o.garbage;
    opts.do_compress = o.compress;
    opts.do_compress_images = o.compress_images;
    opts.do_compress_fonts = o.compress_fonts;
    opts.do_clean = o.clean;
    opts.do_sanitize = o.sanitize;
    opts.do_decompress = o.decompress;
    return opts;
}

namespace {

// A document is written as protected as it is: encrypted as it was opened (or
// as take_protection made it), or in the clear; what cannot be kept is
// refused, never written damaged or in the clear.
void keep_protection(const Document &doc, pdf_write_options *how)
{
    pdf_document *pdoc = doc.pdf();
    how->do_encrypt = pdoc->crypt ? PDF_ENCRYPT_KEEP : PDF_ENCRYPT_NONE;
    if (!pdoc->crypt)
        return;
    if (const QString not_kept = unkept_protection(doc); !not_kept.isEmpty())
        throw MuError::worded(ErrorCode::BadInput, QStringLiteral("không giữ được mã hoá của tệp: ") + not_kept);
}

}  // namespace

namespace {

// The header states the document's version: one readers do not know (a
// "%PDF-1.8") is written as 1.7, the last of the 1.x versions every reader takes.
void state_known_version(pdf_document *doc)
{
    if ((doc->version < 10 || doc->version > 17) && doc->version != 20)
        doc->version = 17;
}

// An object in an object stream that does not parse reads as nothing (MuPDF
// warns and goes on), but the writer loads every such object and stops at it:
// it is written as null, as it reads.
void null_unreadable_stream_objects(fz_context *ctx, pdf_document *doc)
{
    const int count = pdf_xref_len(ctx, doc);
    for (int num = 1; num < count; ++num) {
        if (pdf_get_xref_entry_no_null(ctx, doc, num)->type != 'o')
            continue;
        fz_try(ctx) pdf_drop_obj(ctx, pdf_load_object(ctx, doc, num));
        fz_catch(ctx)
        {
            if (fz_caught(ctx) == FZ_ERROR_MEMORY)
                fz_rethrow(ctx);
            pdf_update_object(ctx, doc, num, PDF_NULL);
        }
    }
}

}  // namespace

void write_into(fz_context *ctx, pdf_document *doc, fz_output *out, const pdf_write_options *opts)
{
    pdf_write_options how = *opts;
    fz_try(ctx)
    {
        state_known_version(doc);
        null_unreadable_stream_objects(ctx, doc);
        merge_duplicates_for_write(ctx, doc, &how);
        // Renumbering an encrypted document, the library leaves the trailer's
        // /Encrypt at the old number (the file then reads as unencrypted, its
        // streams still encrypted): such a document keeps its object numbers.
        if (doc->crypt)
            how.do_garbage = std::min(how.do_garbage, 1);
        pdf_write_document(ctx, doc, out, &how);
        fz_close_output(ctx, out);
    }
    fz_always(ctx) fz_drop_output(ctx, out);
    fz_catch(ctx) fz_rethrow(ctx);
}

Buffer Document::write(const PdfWriteOptions &options) const
{
    pdf_document *pdoc = pdf();
    pdf_write_options opts = to_mupdf_options(options);
    keep_protection(*this, &opts);
    fz_buffer *buf = nullptr;
    guard(ctx(), [&](fz_context *c) {
        buf = fz_new_buffer(c, 64 * 1024);
        fz_try(c) write_into(c, pdoc, fz_new_output_with_buffer(c, buf), &opts);
        fz_catch(c)
        {
            fz_drop_buffer(c, buf);
            buf = nullptr;
            fz_rethrow(c);
        }
    });
    return Buffer(ctx(), buf);
}

namespace {

// strerror_r comes in two forms; both give the text here.
[[maybe_unused]] const char *error_message(int rc, const char *buf) { return rc == 0 ? buf : "write error"; }
[[maybe_unused]] const char *error_message(const char *text, const char *) { return text; }

// The output file: where it is written, and from where its writeback is still to start.
struct FdOutput {
    int fd;
    off_t written = 0;
    off_t started = 0;
};

// Writeback of what was written last is started every megabyte, so the disk
// works while the rest is written, and the fsync before the file takes its
// name waits only for the last of it.
constexpr off_t kWritebackEvery = 1024 * 1024;

void start_writeback(FdOutput *output)
{
    if (output->written - output->started < kWritebackEvery)
        return;
    // A hint: its failure changes nothing.
    ::sync_file_range(output->fd, output->started, output->written - output->started, SYNC_FILE_RANGE_WRITE);
    output->started = output->written;
}

void fd_write(fz_context *ctx, void *state, const void *data, size_t n)
{
    auto *output = static_cast<FdOutput *>(state);
    const int fd = output->fd;
    const char *p = static_cast<const char *>(data);
    while (n > 0) {
        const ssize_t written = ::write(fd, p, n);
        if (written < 0) {
            if (errno == EINTR)
                continue;
            char buf[128] = {};
            fz_throw(ctx, FZ_ERROR_GENERIC, "%s", error_message(::strerror_r(errno, buf, sizeof buf), buf));
        }
        p += written;
        n -= static_cast<size_t>(written);
        output->written += written;
    }
    start_writeback(output);
}

void fd_seek(fz_context *ctx, void *state, int64_t offset, int whence)
{
    auto *output = static_cast<FdOutput *>(state);
    const off_t at = ::lseek(output->fd, offset, whence);
    if (at < 0)
        fz_throw(ctx, FZ_ERROR_GENERIC, "cannot seek in the output file");
    // Writeback goes on from where the writing goes on.
    output->written = output->started = at;
}

int64_t fd_tell(fz_context *ctx, void *state)
{
    const off_t at = ::lseek(static_cast<const FdOutput *>(state)->fd, 0, SEEK_CUR);
    if (at < 0)
        fz_throw(ctx, FZ_ERROR_GENERIC, "cannot tell in the output file");
    return at;
}

}  // namespace

void Document::write_to_fd(int fd, const PdfWriteOptions &options) const
{
    pdf_document *pdoc = pdf();
    pdf_write_options opts = to_mupdf_options(options);
    keep_protection(*this, &opts);
    FdOutput output{fd};
    FdOutput *state = &output;
    guard(ctx(), [&](fz_context *c) {
        fz_output *out = fz_new_output(c, 64 * 1024, state, fd_write, nullptr, nullptr);
        out->seek = fd_seek;
        out->tell = fd_tell;
        write_into(c, pdoc, out, &opts);
    });
}

namespace {

struct ByteCounter {
    std::size_t bytes = 0;
};

void count_write(fz_context *, void *state, const void *, size_t n) { static_cast<ByteCounter *>(state)->bytes += n; }
int64_t count_tell(fz_context *, void *state) { return static_cast<int64_t>(static_cast<ByteCounter *>(state)->bytes); }


}  // namespace

std::size_t written_size(const Document &doc, const PdfWriteOptions &options)
{
    pdf_document *pdf = doc.pdf();
    pdf_write_options opts = to_mupdf_options(options);
    keep_protection(doc, &opts);
    ByteCounter counter;
    ByteCounter *state = &counter;
    guard(doc.ctx(), [&](fz_context *c) {
        fz_output *out = fz_new_output(c, 64 * 1024, state, count_write, nullptr, nullptr);
        out->tell = count_tell;
        write_into(c, pdf, out, &opts);
    });
    return counter.bytes;
}

}  // namespace mu
