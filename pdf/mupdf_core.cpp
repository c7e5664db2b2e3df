/*
 * Wraps MuPDF in move-only owners used from one context per thread: each thread clones its own
 * context from one shared base that holds the store, the locks and the document handlers, and
 * every Buffer, Pixmap and Document keeps the context it was made in and calls assert_own_context
 * before touching its object. Library calls run through guard, and run_guarded catches a MuPDF
 * throw as a code and a message. Library warnings and errors go to the thread's active
 * WarningCapture, otherwise to the process sink. Documents open on a checked regular file read in
 * large blocks, and PDFs are written to a buffer or a file descriptor.
 */
#include "pdf/mupdf_core.h"

#include "base/diagnostics.h"
#include "base/native_names.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <new>
#include <utility>
#include <vector>
#include <fcntl.h>
#include <unistd.h>

#include <sys/stat.h>

#include "pdf/mupdf_internal.h"

namespace mu {

namespace {

// Builds the reason shown to users: an out-of-memory code gets one wording, every other code
// another, followed by MuPDF's own message in parentheses, or "MuPDF error" when that message is
// empty.
QString worded_failure(int code, const std::string &message)
{
    const QString what = code == FZ_ERROR_MEMORY ? QStringLiteral("không đủ bộ nhớ")
                                                 : QStringLiteral("dữ liệu hỏng hoặc không đọc được");
    const QString detail = QString::fromUtf8(message.empty() ? "MuPDF error" : message.c_str());
    return QStringLiteral("%1 (chi tiết: %2)").arg(what, detail);
}

}  // namespace

// The worded reason becomes the why, while the raw library message is kept as detail.
MuError::MuError(int code, const std::string &message) : MuError(code, worded_failure(code, message), message) {}

// The base EngineError gets no action and no path, only the reason; code_ keeps the MuPDF error
// code.
MuError::MuError(int code, const QString &why, std::string detail)
    : EngineError(QString(), QString(), why), code_(code), detail_(std::move(detail))
{
}

// For failures this code words itself: the reason doubles as the detail.
MuError MuError::worded(int code, const QString &why) { return MuError(code, why, why.toStdString()); }

namespace {

// Guards g_sink only; t_capture is per thread and needs no lock.
std::mutex g_sink_mutex;
DiagnosticSink g_sink;
thread_local std::vector<std::string> *t_capture = nullptr;

// Routes one library message: a capture active on this thread takes it and nothing else sees it;
// otherwise the sink gets it under its mutex, or, with no sink set, it is printed only when
// VELMORAN_MUPDF_DEBUG is set in the environment. A null message is passed on as empty.
void deliver(DiagLevel level, const char *message)
{
    if (t_capture) {
        t_capture->emplace_back(message ? message : "");
        return;
    }
    std::lock_guard<std::mutex> hold(g_sink_mutex);
    if (g_sink) {
        g_sink(level, message ? message : "");
    } else if (std::getenv("VELMORAN_MUPDF_DEBUG")) {
        print_diagnostic(QStringLiteral("mupdf %1: %2")
                             .arg(level == DiagLevel::Warning ? QStringLiteral("warning") : QStringLiteral("error"),
                                  QString::fromUtf8(message ? message : "")));
    }
}

// Both callbacks ignore their user pointer, so every context routes messages the same way.
void warning_cb(void *, const char *message) { deliver(DiagLevel::Warning, message); }
void error_cb(void *, const char *message) { deliver(DiagLevel::Error, message); }

// Installed on the base and again on each clone, so every context delivers through deliver.
void install_callbacks(fz_context *ctx)
{
    fz_set_warning_callback(ctx, warning_cb, nullptr);
    fz_set_error_callback(ctx, error_cb, nullptr);
}
// One mutex for each MuPDF lock number, locked and unlocked by the library through these callbacks
// so the cloned contexts can share the base's store.
std::mutex g_locks[FZ_LOCK_MAX];
void lock_cb(void *, int lock) { g_locks[lock].lock(); }
void unlock_cb(void *, int lock) { g_locks[lock].unlock(); }
// Given to the base context, so every clone shares these locks.
const fz_locks_context g_locks_context{nullptr, lock_cb, unlock_cb};

// The store all threads share (fonts, decoded images, parsed objects). Every
// page picture a stream holds comes on top, so it stays well under the
// library's 256 MB.
constexpr size_t kStoreBytes = 64 << 20;

// The context every thread's context is cloned from: one store, one set of
// document handlers. Made on first use and kept for the whole run.
// The shared store is never emptied while threads use it: MuPDF reads a found
// entry after releasing its lock, so an entry freed by another thread in that
// moment hands out a stray pointer. Entries leave by their reference counts
// (least recently used first) or with their document; store keys never match
// across documents (mupdf_store.cpp).
fz_context *base_context()
{
    // A function-local static, so it is built once even when threads race for it; a throw leaves
    // it unbuilt and the next call tries again.
    static fz_context *const base = [] {
        detail::use_document_store_keys();
        fz_context *ctx = fz_new_context(nullptr, &g_locks_context, kStoreBytes);
        if (!ctx)
            throw MuError(FZ_ERROR_MEMORY, "cannot create MuPDF context");
        install_callbacks(ctx);
        // Set outside fz_try so the failure is handled after fz_catch, where the half-made context
        // is dropped before throwing.
        int registered = 1;
        fz_try(ctx) fz_register_document_handlers(ctx);
        fz_catch(ctx) registered = 0;
        if (!registered) {
            fz_drop_context(ctx);
            throw MuError(FZ_ERROR_MEMORY, "cannot register MuPDF document handlers");
        }
        return ctx;
    }();
    return base;
}

// Owns the calling thread's cloned context and drops it when the thread ends.
struct ThreadContext {
    fz_context *ctx = nullptr;
    ~ThreadContext()
    {
        if (ctx)
            fz_drop_context(ctx);
    }
};

thread_local ThreadContext t_context;

}  // namespace

// Captures nest: the outer capture is remembered and put back on destruction, and until then every
// message on this thread lands in lines_.
WarningCapture::WarningCapture(fz_context *ctx) : ctx_(ctx), outer_(t_capture)
{
    fz_flush_warnings(ctx_);   // a warning repeated from before would only be counted
    t_capture = &lines_;
}

// The flush comes before t_capture is restored, so a pending repeat summary lands in this capture,
// not the outer one.
WarningCapture::~WarningCapture()
{
    fz_flush_warnings(ctx_);
    t_capture = outer_;
}

// Flushes first so a pending repeat summary is in lines_ before it is read.
const std::vector<std::string> &WarningCapture::lines()
{
    fz_flush_warnings(ctx_);
    return lines_;
}

// Flushes before clearing, so a repeat summary of earlier warnings cannot show up after the clear.
void WarningCapture::forget()
{
    fz_flush_warnings(ctx_);
    lines_.clear();
}

// An empty sink leaves messages to the environment-controlled printing in deliver.
void set_diagnostic_sink(DiagnosticSink sink)
{
    std::lock_guard<std::mutex> hold(g_sink_mutex);
    g_sink = std::move(sink);
}

// The first call on each thread clones the base; later calls return the same context until the
// thread ends. A failed clone throws and stores nothing, so the next call tries again.
fz_context *context()
{
    if (!t_context.ctx) {
        fz_context *ctx = fz_clone_context(base_context());
        if (!ctx)
            throw MuError(FZ_ERROR_MEMORY, "cannot clone MuPDF context");
        install_callbacks(ctx);
        t_context.ctx = ctx;
    }
    return t_context.ctx;
}

namespace detail {

// True only for the non-null context cloned for the calling thread, so an object made on one
// thread is seen as foreign on another.
bool is_own_context(fz_context *ctx) { return ctx != nullptr && ctx == t_context.ctx; }

// Returns 0 when body finishes; on a MuPDF throw returns its code, mapping a zero code to
// FZ_ERROR_GENERIC so a failure never reads as success, and stores the caught message, empty when
// there is none.
int run_guarded(fz_context *ctx, void (*body)(fz_context *, void *), void *user, std::string &message)
{
    assert_own_context(ctx);
    fz_try(ctx) { body(ctx, user); }
    fz_catch(ctx)
    {
        const char *caught = fz_caught_message(ctx);
        message = caught ? caught : "";
        const int code = fz_caught(ctx);
        return code != 0 ? code : FZ_ERROR_GENERIC;
    }
    return 0;
}

}  // namespace detail

// ---- Buffer ----

namespace {

// The drop helpers check that the context belongs to this thread before freeing.
void drop_buffer(fz_context *ctx, void *buf)
{
    detail::assert_own_context(ctx);
    fz_drop_buffer(ctx, static_cast<fz_buffer *>(buf));
}

void drop_pixmap(fz_context *ctx, fz_pixmap *pix)
{
    detail::assert_own_context(ctx);
    fz_drop_pixmap(ctx, pix);
}

void drop_document(fz_context *ctx, fz_document *doc)
{
    detail::assert_own_context(ctx);
    fz_drop_document(ctx, doc);
}

}  // namespace

// A move leaves the source empty, so its destructor drops nothing.
Buffer::Buffer(Buffer &&other) noexcept
    : ctx_(std::exchange(other.ctx_, nullptr)), buf_(std::exchange(other.buf_, nullptr))
{
}

// Drops the held buffer before taking the other's; assigning to itself changes nothing.
Buffer &Buffer::operator=(Buffer &&other) noexcept
{
    if (this != &other) {
        if (buf_)
            drop_buffer(ctx_, buf_);
        ctx_ = std::exchange(other.ctx_, nullptr);
        buf_ = std::exchange(other.buf_, nullptr);
    }
    return *this;
}

Buffer::~Buffer()
{
    if (buf_)
        drop_buffer(ctx_, buf_);
}

// Null on an empty Buffer; otherwise the storage pointer fz_buffer_storage reports.
const unsigned char *Buffer::data() const
{
    if (!buf_)
        return nullptr;
    detail::assert_own_context(ctx_);
    unsigned char *data = nullptr;
    fz_buffer_storage(ctx_, static_cast<fz_buffer *>(buf_), &data);
    return data;
}

// The byte count fz_buffer_storage returns; 0 on an empty Buffer.
std::size_t Buffer::size() const
{
    if (!buf_)
        return 0;
    detail::assert_own_context(ctx_);
    unsigned char *data = nullptr;
    return fz_buffer_storage(ctx_, static_cast<fz_buffer *>(buf_), &data);
}

// Copies the bytes; an empty Buffer gives an empty string since its size is 0.
std::string Buffer::str() const
{
    return std::string(reinterpret_cast<const char *>(data()), size());
}

// ---- Pixmap ----

Pixmap::Pixmap(Pixmap &&other) noexcept
    : ctx_(std::exchange(other.ctx_, nullptr)), pix_(std::exchange(other.pix_, nullptr))
{
}

Pixmap &Pixmap::operator=(Pixmap &&other) noexcept
{
    if (this != &other) {
        if (pix_)
            drop_pixmap(ctx_, pix_);
        ctx_ = std::exchange(other.ctx_, nullptr);
        pix_ = std::exchange(other.pix_, nullptr);
    }
    return *this;
}

Pixmap::~Pixmap()
{
    if (pix_)
        drop_pixmap(ctx_, pix_);
}

// Checks the thread only when a pixmap is held, so the accessors on an empty Pixmap give 0 or null
// without a check.
fz_pixmap *Pixmap::checked() const
{
    if (pix_)
        detail::assert_own_context(ctx_);
    return pix_;
}

int Pixmap::width() const { return checked() ? fz_pixmap_width(ctx_, pix_) : 0; }
int Pixmap::height() const { return checked() ? fz_pixmap_height(ctx_, pix_) : 0; }
int Pixmap::components() const { return checked() ? fz_pixmap_components(ctx_, pix_) : 0; }
std::ptrdiff_t Pixmap::stride() const { return checked() ? fz_pixmap_stride(ctx_, pix_) : 0; }
const unsigned char *Pixmap::samples() const { return checked() ? fz_pixmap_samples(ctx_, pix_) : nullptr; }

// ---- Document ----

namespace {

// A file read in large blocks at a position (pread): MuPDF's own file stream
// reads 4 KB at a time and seeks its FILE on every jump, so copying a scan of
// 150 MB took about 120,000 calls. A jump inside the block read last only
// moves the read point.
constexpr std::size_t kFileBlock = 256 * 1024;

// State of one block stream: the descriptor it owns and one block of kFileBlock bytes.
struct FileBlocks {
    int fd = -1;
    unsigned char *block = nullptr;
};

// Refills the stream with up to one block read at stm->pos, retrying on EINTR; pos moves on by the
// count read, and the first byte is returned with rp past it. Zero bytes read is end of file.
int next_file_block(fz_context *ctx, fz_stream *stm, std::size_t)
{
    auto *file = static_cast<FileBlocks *>(stm->state);
    ssize_t n;
    do
        n = ::pread(file->fd, file->block, kFileBlock, static_cast<off_t>(stm->pos));
    while (n < 0 && errno == EINTR);
    if (n < 0)
        fz_throw(ctx, FZ_ERROR_GENERIC, "read error: %s", std::strerror(errno));
    stm->rp = file->block;
    stm->wp = file->block + n;
    stm->pos += n;
    if (n == 0)
        return EOF;
    return *stm->rp++;
}

// MuPDF hands a seek from the start or from the end.
void seek_file_block(fz_context *ctx, fz_stream *stm, std::int64_t offset, int whence)
{
    auto *file = static_cast<FileBlocks *>(stm->state);
    // SEEK_END is resolved against the file's current size.
    if (whence == SEEK_END) {
        struct stat st {};
        if (::fstat(file->fd, &st) != 0)
            fz_throw(ctx, FZ_ERROR_GENERIC, "cannot seek: %s", std::strerror(errno));
        offset += st.st_size;
    }
    if (offset < 0)
        fz_throw(ctx, FZ_ERROR_GENERIC, "cannot seek before the start of the file");
    // block_start is the file offset of block[0], since pos counts bytes up to wp: after 256 KB
    // read from offset 1,000,000 it is 1,000,000 again. A target in [block_start, pos] only moves
    // rp; any other empties the block so the next read starts at the new offset.
    const std::int64_t block_start = stm->pos - (stm->wp - file->block);
    if (stm->wp > file->block && offset >= block_start && offset <= stm->pos) {
        stm->rp = file->block + (offset - block_start);
        return;
    }
    stm->pos = offset;
    stm->rp = stm->wp = file->block;
}

// Releases what open_document_on_fd set up: the descriptor, the block and the state.
void drop_file_block(fz_context *, void *state)
{
    auto *file = static_cast<FileBlocks *>(state);
    ::close(file->fd);
    std::free(file->block);
    delete file;
}

// Opens the document on fd (which it then owns), read through FileBlocks;
// a name MuPDF has no handler for gets its own error from fz_open_document.
void open_document_on_fd(fz_context *c, const char *path, int fd, fz_document **doc)
{
    // A path MuPDF does not recognize is opened by name so the library gives its own error; fd is
    // closed first since it will not be used.
    if (!fz_recognize_document(c, path)) {
        ::close(fd);
        *doc = fz_open_document(c, path);
        return;
    }
    // Allocated outside MuPDF, so failure is checked by hand and everything is released before the
    // throw.
    auto *file = new (std::nothrow) FileBlocks;
    unsigned char *block = static_cast<unsigned char *>(std::malloc(kFileBlock));
    if (!file || !block) {
        delete file;
        std::free(block);
        ::close(fd);
        fz_throw(c, FZ_ERROR_MEMORY, "out of memory opening %s", path);
    }
    file->fd = fd;
    file->block = block;
    fz_stream *stm = fz_new_stream(c, file, next_file_block, drop_file_block);   // drops file if it fails
    stm->seek = seek_file_block;
    // This code's reference to the stream is dropped in fz_always whether the open succeeds or
    // not.
    fz_try(c) *doc = fz_open_document_with_stream(c, path, stm);
    fz_always(c) fz_drop_stream(c, stm);
    fz_catch(c) fz_rethrow(c);
}

}  // namespace

Document Document::open(const std::string &path)
{
    // A device or FIFO would be read without end or block the open: the file
    // opened is checked, never the name.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    // errno is copied before anything else can change it; a missing and an unreadable file each
    // get their own wording.
    if (fd < 0) {
        const int err = errno;
        throw MuError::worded(FZ_ERROR_GENERIC, err == ENOENT   ? QStringLiteral("không tìm thấy tệp")
                                                : err == EACCES ? QStringLiteral("không có quyền đọc tệp")
                                                                : QStringLiteral("không mở được tệp (chi tiết: %1)")
                                                                      .arg(QString::fromLocal8Bit(std::strerror(err))));
    }
    struct stat st {};
    // O_NONBLOCK lets the open of a FIFO return at once so that this check can refuse it; anything
    // but a regular file is refused with fd closed.
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        throw MuError::worded(FZ_ERROR_GENERIC, native::not_a_file(native::kind_of_mode(st.st_mode)));
    }
    fz_context *ctx = context();
    fz_document *doc = nullptr;
    const char *cpath = path.c_str();
    // From here fd belongs to open_document_on_fd, which closes it on every path.
    guard(ctx, [&](fz_context *c) { open_document_on_fd(c, cpath, fd, &doc); });
    return Document(ctx, doc);
}

// Opens a document from a copy of bytes, its type given by magic; this code drops its own
// references to the buffer and the stream in fz_always.
Document Document::open_bytes(const std::string &bytes, const char *magic)
{
    fz_context *ctx = context();
    fz_document *doc = nullptr;
    const unsigned char *data = reinterpret_cast<const unsigned char *>(bytes.data());
    const std::size_t size = bytes.size();
    guard(ctx, [&](fz_context *c) {
        fz_buffer *buf = fz_new_buffer_from_copied_data(c, data, size);
        fz_stream *stm = nullptr;
        // fz_var keeps stm readable in fz_always after a throw; it starts null, which
        // fz_drop_stream accepts when fz_open_buffer fails.
        fz_var(stm);
        fz_try(c)
        {
            stm = fz_open_buffer(c, buf);
            doc = fz_open_document_with_stream(c, magic, stm);
        }
        fz_always(c)
        {
            fz_drop_stream(c, stm);
            fz_drop_buffer(c, buf);
        }
        fz_catch(c) fz_rethrow(c);
    });
    return Document(ctx, doc);
}

// An empty PDF held through the generic document pointer; pdf() gets the PDF view back.
Document Document::new_pdf()
{
    fz_context *ctx = context();
    pdf_document *doc = nullptr;
    guard(ctx, [&](fz_context *c) { doc = pdf_create_document(c); });
    return Document(ctx, reinterpret_cast<fz_document *>(doc));
}

Document::Document(Document &&other) noexcept
    : ctx_(std::exchange(other.ctx_, nullptr)), doc_(std::exchange(other.doc_, nullptr))
{
}

Document &Document::operator=(Document &&other) noexcept
{
    if (this != &other) {
        if (doc_)
            drop_document(ctx_, doc_);
        ctx_ = std::exchange(other.ctx_, nullptr);
        doc_ = std::exchange(other.doc_, nullptr);
    }
    return *this;
}

Document::~Document()
{
    if (doc_)
        drop_document(ctx_, doc_);
}

// Checks the thread only when a document is held, as Pixmap::checked does.
fz_document *Document::checked() const
{
    if (doc_)
        detail::assert_own_context(ctx_);
    return doc_;
}

bool Document::is_pdf() const
{
    // False for an empty Document or one opened as another format.
    return checked() && pdf_specifics(ctx_, doc_) != nullptr;
}

// Throws instead of returning null, so writing a non-PDF document fails with a MuError.
pdf_document *Document::pdf() const
{
    pdf_document *pdf = checked() ? pdf_specifics(ctx_, doc_) : nullptr;
    if (!pdf)
        throw MuError(FZ_ERROR_GENERIC, "not a PDF document");
    return pdf;
}

// Each query runs through guard on the document's own context.
bool Document::needs_password() const
{
    int needs = 0;
    guard(ctx_, [&](fz_context *c) { needs = fz_needs_password(c, doc_); });
    return needs != 0;
}

int Document::page_count() const
{
    int count = 0;
    guard(ctx_, [&](fz_context *c) { count = fz_count_pages(c, doc_); });
    return count;
}

// fz_bound_page gives the page as shown, in points; the page is dropped in fz_always whether
// bounding succeeds or not.
PageBox Document::page_bounds(int page) const
{
    fz_rect r{};
    guard(ctx_, [&](fz_context *c) {
        fz_page *p = fz_load_page(c, doc_, page);
        fz_try(c) r = fz_bound_page(c, p);
        fz_always(c) fz_drop_page(c, p);
        fz_catch(c) fz_rethrow(c);
    });
    return PageBox{r.x0, r.y0, r.x1, r.y1};
}

namespace {

// Loads a page and the pixel box it covers under ctm.
void load_page_box(fz_context *c, fz_document *doc, int number, fz_matrix ctm, fz_page **page, fz_irect *box)
{
    *page = fz_load_page(c, doc, number);
    // On a failed bound the page is dropped and nulled before rethrowing, so the caller never owns
    // a page it must not drop.
    fz_try(c) *box = fz_round_rect(fz_transform_rect(fz_bound_page(c, *page), ctm));
    fz_catch(c)
    {
        fz_drop_page(c, *page);
        *page = nullptr;
        fz_rethrow(c);
    }
}

using LoadedPage = std::unique_ptr<fz_page, std::function<void(fz_page *)>>;

// The page and its pixel box under ctm; a box whose picture would not fit in
// kMaxPagePictureBytes (a broken or absurd page size) is refused before any
// memory is asked for it.
LoadedPage load_drawable_page(fz_context *ctx, fz_document *doc, int number, fz_matrix ctm, int channels,
                              fz_irect *box)
{
    // The page goes into a unique_ptr at once, so a throw from the size check below still drops
    // it.
    fz_page *loaded = nullptr;
    guard(ctx, [&](fz_context *c) { load_page_box(c, doc, number, ctm, &loaded, box); });
    LoadedPage page(loaded, [ctx](fz_page *p) { fz_drop_page(ctx, p); });
    const std::int64_t width = static_cast<std::int64_t>(box->x1) - box->x0;
    const std::int64_t height = static_cast<std::int64_t>(box->y1) - box->y0;
    // The product is taken in 64 bits so it cannot overflow int, and the limit is divided by
    // channels so bytes, not pixels, are compared: with 3 channels a 10,000 x 10,000 box needs
    // 300,000,000 bytes.
    if (width > 0 && height > 0 && width * height > kMaxPagePictureBytes / channels)
        throw MuError(FZ_ERROR_GENERIC, "page too large to draw: " + std::to_string(width) + " x " +
                                            std::to_string(height) + " pixels");
    return page;
}

}  // namespace

// The scale is dpi over 72 since page units are points: 150 dpi gives about 2.083. The pixmap has
// no alpha and is gray or RGB as asked.
Pixmap Document::render(int page, double dpi, bool gray) const
{
    const float scale = static_cast<float>(dpi / 72.0);
    const fz_matrix ctm = fz_scale(scale, scale);
    fz_irect box{};
    const LoadedPage loaded = load_drawable_page(ctx_, doc_, page, ctm, gray ? 1 : 3, &box);
    fz_pixmap *pix = nullptr;
    fz_page *p = loaded.get();
    guard(ctx_, [&](fz_context *c) {
        fz_colorspace *cs = gray ? fz_device_gray(c) : fz_device_rgb(c);
        pix = fz_new_pixmap_from_page(c, p, ctm, cs, 0);
    });
    return Pixmap(ctx_, pix);
}

namespace {

// Draws page into data (box-sized, four bytes a pixel) over opaque white.
void draw_page_bgrx(fz_context *c, fz_page *page, fz_matrix ctm, fz_irect box, unsigned char *data)
{
    // fz_var keeps pix and dev readable in fz_always after a throw.
    fz_pixmap *pix = nullptr;
    fz_device *dev = nullptr;
    fz_var(pix);
    fz_var(dev);
    fz_try(c)
    {
        // The pixmap wraps the caller's memory, BGR plus alpha, four bytes a pixel, so dropping it
        // leaves data in place.
        pix = fz_new_pixmap_with_bbox_and_data(c, fz_device_bgr(c), box, nullptr, 1, data);
        // 255 in every byte, alpha included, is the opaque white the page is drawn over.
        fz_clear_pixmap_with_value(c, pix, 255);
        dev = fz_new_draw_device(c, fz_identity, pix);
        fz_run_page(c, page, dev, ctm, nullptr);
        // Closing before dropping finishes the drawing, and a failure there reaches fz_catch.
        fz_close_device(c, dev);
    }
    fz_always(c)
    {
        fz_drop_device(c, dev);
        fz_drop_pixmap(c, pix);
    }
    fz_catch(c) fz_rethrow(c);
}

}  // namespace

Bgrx Document::render_bgrx(int page, double dpi) const
{
    const float scale = static_cast<float>(dpi / 72.0);
    const fz_matrix ctm = fz_scale(scale, scale);
    fz_irect box{};
    // Four channels for the size check, matching the four bytes a pixel drawn.
    const LoadedPage hold = load_drawable_page(ctx_, doc_, page, ctm, 4, &box);
    fz_page *loaded = hold.get();

    Bgrx out;
    out.width = box.x1 - box.x0;
    out.height = box.y1 - box.y0;
    // Checked before allocating, so a zero extent never gets an empty buffer to draw into.
    if (out.width <= 0 || out.height <= 0)
        throw MuError(FZ_ERROR_GENERIC, "page has no area");
    // The bytes are left uninitialized since draw_page_bgrx sets every one to white before
    // drawing.
    out.bytes = std::make_unique_for_overwrite<unsigned char[]>(static_cast<std::size_t>(out.stride()) *
                                                                static_cast<std::size_t>(out.height));
    unsigned char *data = out.bytes.get();
    guard(ctx_, [&](fz_context *c) { draw_page_bgrx(c, loaded, ctm, box, data); });
    return out;
}


// Every option but encryption comes from the caller; encryption is always set to none.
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
    opts.do_encrypt = PDF_ENCRYPT_NONE;
    return opts;
}


// Works on a copy of the options because merge_duplicates_for_write takes a pointer it may change;
// the output is closed on success and dropped in every case, so it belongs to this function once
// passed.
void write_into(fz_context *ctx, pdf_document *doc, fz_output *out, const pdf_write_options *opts)
{
    pdf_write_options how = *opts;
    fz_try(ctx)
    {
        merge_duplicates_for_write(ctx, doc, &how);
        pdf_write_document(ctx, doc, out, &how);
        // Closing flushes what the output still buffers; the file is complete only after it.
        fz_close_output(ctx, out);
    }
    fz_always(ctx) fz_drop_output(ctx, out);
    fz_catch(ctx) fz_rethrow(ctx);
}

// Writes into a growing buffer of 64 KB to start; on failure the buffer is dropped and nulled
// before rethrowing, so no partial Buffer comes back.
Buffer Document::write(const PdfWriteOptions &options) const
{
    pdf_document *pdoc = pdf();
    pdf_write_options opts = to_mupdf_options(options);
    fz_buffer *buf = nullptr;
    guard(ctx_, [&](fz_context *c) {
        buf = fz_new_buffer(c, 64 * 1024);
        fz_try(c) write_into(c, pdoc, fz_new_output_with_buffer(c, buf), &opts);
        fz_catch(c)
        {
            fz_drop_buffer(c, buf);
            buf = nullptr;
            fz_rethrow(c);
        }
    });
    return Buffer(ctx_, buf);
}

namespace {

// strerror_r comes in two forms; both give the text here.
[[maybe_unused]] const char *error_message(int rc, const char *buf) { return rc == 0 ? buf : "write error"; }
[[maybe_unused]] const char *error_message(const char *text, const char *) { return text; }

// The output file and what was written since its writeback was last started.
struct FdOutput {
    // The descriptor is not owned: the caller opened it and closes it.
    int fd;
    size_t unflushed = 0;
};

// Writeback is started every few megabytes, so the fsync before the file
// takes its name waits only for the last of it.
constexpr size_t kWritebackEvery = 8 * 1024 * 1024;

// Counts bytes across calls; once 8 MB have built up, writeback of the whole file is started and
// the count restarts. Then all n bytes are written, looping over short writes and EINTR; any other
// error throws with the system's text.
void fd_write(fz_context *ctx, void *state, const void *data, size_t n)
{
    auto *output = static_cast<FdOutput *>(state);
    const int fd = output->fd;
    output->unflushed += n;
    if (output->unflushed >= kWritebackEvery) {
        output->unflushed = 0;
        ::sync_file_range(fd, 0, 0, SYNC_FILE_RANGE_WRITE);   // a hint: its failure changes nothing
    }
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
    }
}

void fd_seek(fz_context *ctx, void *state, int64_t offset, int whence)
{
    if (::lseek(static_cast<const FdOutput *>(state)->fd, offset, whence) < 0)
        fz_throw(ctx, FZ_ERROR_GENERIC, "cannot seek in the output file");
}

int64_t fd_tell(fz_context *ctx, void *state)
{
    const off_t at = ::lseek(static_cast<const FdOutput *>(state)->fd, 0, SEEK_CUR);
    if (at < 0)
        fz_throw(ctx, FZ_ERROR_GENERIC, "cannot tell in the output file");
    return at;
}

}  // namespace

// Writes at fd's current position through a 64 KB output buffer; fd stays open for the caller, and
// nothing here syncs it.
void Document::write_to_fd(int fd, const PdfWriteOptions &options) const
{
    pdf_document *pdoc = pdf();
    pdf_write_options opts = to_mupdf_options(options);
    FdOutput output{fd};
    FdOutput *state = &output;
    guard(ctx_, [&](fz_context *c) {
        fz_output *out = fz_new_output(c, 64 * 1024, state, fd_write, nullptr, nullptr);
        out->seek = fd_seek;
        out->tell = fd_tell;
        write_into(c, pdoc, out, &opts);
    });
}

}  // namespace mu
