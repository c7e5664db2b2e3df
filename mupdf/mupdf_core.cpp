#include "mupdf/mupdf_core.h"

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

#include "mupdf/mupdf_internal.h"

namespace mu {

namespace {

QString worded_failure(int code, const std::string &message)
{
    const QString what = code == FZ_ERROR_MEMORY ? QStringLiteral("không đủ bộ nhớ")
                                                 : QStringLiteral("dữ liệu hỏng hoặc không đọc được");
    const QString detail = QString::fromUtf8(message.empty() ? "MuPDF error" : message.c_str());
    return QStringLiteral("%1 (chi tiết: %2)").arg(what, detail);
}

}  // namespace

MuError::MuError(int code, const std::string &message) : MuError(code, worded_failure(code, message), message) {}

MuError::MuError(int code, const QString &why, std::string detail)
    : EngineError(QString(), QString(), why), code_(code), detail_(std::move(detail))
{
}

MuError MuError::worded(int code, const QString &why) { return MuError(code, why, why.toStdString()); }

DamagedError::DamagedError(const std::string &damaged, const std::string &fault)
    : MuError(FZ_ERROR_GENERIC, QString::fromStdString(damaged + ": " + fault), fault), fault_(fault)
{
}

namespace {

std::mutex g_sink_mutex;
DiagnosticSink g_sink;
thread_local std::vector<std::string> *t_capture = nullptr;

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

void warning_cb(void *, const char *message) { deliver(DiagLevel::Warning, message); }
void error_cb(void *, const char *message) { deliver(DiagLevel::Error, message); }

void install_callbacks(fz_context *ctx)
{
    fz_set_warning_callback(ctx, warning_cb, nullptr);
    fz_set_error_callback(ctx, error_cb, nullptr);
}
std::mutex g_locks[FZ_LOCK_MAX];
void lock_cb(void *, int lock) { g_locks[lock].lock(); }
void unlock_cb(void *, int lock) { g_locks[lock].unlock(); }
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
    static fz_context *const base = [] {
        detail::use_document_store_keys();
        fz_context *ctx = fz_new_context(nullptr, &g_locks_context, kStoreBytes);
        if (!ctx)
            throw MuError(FZ_ERROR_MEMORY, "cannot create MuPDF context");
        install_callbacks(ctx);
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

WarningCapture::WarningCapture(fz_context *ctx) : ctx_(ctx), outer_(t_capture)
{
    fz_flush_warnings(ctx_);   // a warning repeated from before would only be counted
    t_capture = &lines_;
}

WarningCapture::~WarningCapture()
{
    fz_flush_warnings(ctx_);
    t_capture = outer_;
}

const std::vector<std::string> &WarningCapture::lines()
{
    fz_flush_warnings(ctx_);
    return lines_;
}

void WarningCapture::forget()
{
    fz_flush_warnings(ctx_);
    lines_.clear();
}

void set_diagnostic_sink(DiagnosticSink sink)
{
    std::lock_guard<std::mutex> hold(g_sink_mutex);
    g_sink = std::move(sink);
}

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

bool is_own_context(fz_context *ctx) { return ctx != nullptr && ctx == t_context.ctx; }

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

Buffer::Buffer(Buffer &&other) noexcept
    : ctx_(std::exchange(other.ctx_, nullptr)), buf_(std::exchange(other.buf_, nullptr))
{
}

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

const unsigned char *Buffer::data() const
{
    if (!buf_)
        return nullptr;
    detail::assert_own_context(ctx_);
    unsigned char *data = nullptr;
    fz_buffer_storage(ctx_, static_cast<fz_buffer *>(buf_), &data);
    return data;
}

std::size_t Buffer::size() const
{
    if (!buf_)
        return 0;
    detail::assert_own_context(ctx_);
    unsigned char *data = nullptr;
    return fz_buffer_storage(ctx_, static_cast<fz_buffer *>(buf_), &data);
}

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

struct FileBlocks {
    int fd = -1;
    unsigned char *block = nullptr;
};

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
    if (whence == SEEK_END) {
        struct stat st {};
        if (::fstat(file->fd, &st) != 0)
            fz_throw(ctx, FZ_ERROR_GENERIC, "cannot seek: %s", std::strerror(errno));
        offset += st.st_size;
    }
    if (offset < 0)
        fz_throw(ctx, FZ_ERROR_GENERIC, "cannot seek before the start of the file");
    const std::int64_t block_start = stm->pos - (stm->wp - file->block);
    if (stm->wp > file->block && offset >= block_start && offset <= stm->pos) {
        stm->rp = file->block + (offset - block_start);
        return;
    }
    stm->pos = offset;
    stm->rp = stm->wp = file->block;
}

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
    if (!fz_recognize_document(c, path)) {
        ::close(fd);
        *doc = fz_open_document(c, path);
        return;
    }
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
    if (fd < 0) {
        const int err = errno;
        throw MuError::worded(FZ_ERROR_GENERIC, err == ENOENT   ? QStringLiteral("không tìm thấy tệp")
                                                : err == EACCES ? QStringLiteral("không có quyền đọc tệp")
                                                                : QStringLiteral("không mở được tệp (chi tiết: %1)")
                                                                      .arg(QString::fromLocal8Bit(std::strerror(err))));
    }
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        throw MuError::worded(FZ_ERROR_GENERIC, native::not_a_file(native::kind_of_mode(st.st_mode)));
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
        fz_buffer *buf = fz_new_buffer_from_copied_data(c, data, size);
        fz_stream *stm = nullptr;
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

fz_document *Document::checked() const
{
    if (doc_)
        detail::assert_own_context(ctx_);
    return doc_;
}

bool Document::is_pdf() const
{
    return checked() && pdf_specifics(ctx_, doc_) != nullptr;
}

pdf_document *Document::pdf() const
{
    pdf_document *pdf = checked() ? pdf_specifics(ctx_, doc_) : nullptr;
    if (!pdf)
        throw MuError(FZ_ERROR_GENERIC, "not a PDF document");
    return pdf;
}

bool Document::needs_password() const
{
    int needs = 0;
    guard(ctx_, [&](fz_context *c) { needs = fz_needs_password(c, doc_); });
    return needs != 0;
}

int Document::page_count() const
{
    int count = 0;
    int objects = -1;
    guard(ctx_, [&](fz_context *c) {
        count = fz_count_pages(c, doc_);
        if (pdf_document *pdf = pdf_specifics(c, doc_))
            objects = pdf_xref_len(c, pdf);
    });
    // Every page is an object of its own: /Count cannot pass the objects.
    if (objects >= 0 && count > objects)
        throw MuError(FZ_ERROR_GENERIC, "broken page tree: it counts " + std::to_string(count) +
                                            " pages in a file of " + std::to_string(objects) + " objects");
    return count;
}

namespace {

using LoadedPage = std::unique_ptr<fz_page, std::function<void(fz_page *)>>;

// What a page that met errors tells: MuPDF's first print, else the count.
std::string fault_text(WarningCapture &warnings, int errors)
{
    if (!warnings.lines().empty())
        return warnings.lines().front();
    return std::to_string(errors) + " errors in its content";
}

// MuPDF's first warning that data is missing or damaged (a stream cut short
// reads as far as it goes, with a warning only), or "".
std::string damage_told(WarningCapture &warnings)
{
    static const char *const stems[] = {"premature end", "truncated", "corrupt", "zlib error"};
    for (const std::string &line : warnings.lines())
        for (const char *stem : stems)
            if (line.find(stem) != std::string::npos)
                return line;
    return {};
}

// Loads a page. MuPDF stands a page it could not load the object of (nested
// too deep, missing) on nothing, as an empty Letter page: that is refused with
// what MuPDF told meanwhile. What loading a sound page warns of (its links'
// targets) is not content and is dropped.
LoadedPage load_page(fz_context *ctx, fz_document *doc, int number)
{
    WarningCapture warnings(ctx);
    fz_page *loaded = nullptr;
    bool stands = true;
    guard(ctx, [&](fz_context *c) {
        loaded = fz_load_page(c, doc, number);
        if (pdf_page *pp = pdf_page_from_fz_page(c, loaded))
            stands = pdf_is_dict(c, pp->obj) != 0;
    });
    LoadedPage page(loaded, [ctx](fz_page *p) { fz_drop_page(ctx, p); });
    if (!stands)
        throw DamagedError(kDamagedPage,
                           warnings.lines().empty() ? std::string("no page object") : warnings.lines().front());
    return page;
}

// The pictures a drawing decodes, watched on the calling thread: what MuPDF
// warns of while it decodes one (pixels missing or damaged, which it fills
// in) marks the page; other warnings (a font it stands in for another) do not.
class PictureWatch {
public:
    explicit PictureWatch(WarningCapture &warnings) : warnings_(warnings), outer_(t_watch) { t_watch = this; }
    ~PictureWatch() { t_watch = outer_; }
    PictureWatch(const PictureWatch &) = delete;
    PictureWatch &operator=(const PictureWatch &) = delete;

    // Puts the watch between dev and its picture calls. Called inside MuPDF
    // frames: nothing here throws.
    static void install(fz_device *dev)
    {
        PictureWatch *w = t_watch;
        w->fill_image_ = dev->fill_image;
        w->fill_image_mask_ = dev->fill_image_mask;
        w->clip_image_mask_ = dev->clip_image_mask;
        if (dev->fill_image)
            dev->fill_image = fill_image;
        if (dev->fill_image_mask)
            dev->fill_image_mask = fill_image_mask;
        if (dev->clip_image_mask)
            dev->clip_image_mask = clip_image_mask;
    }

    // MuPDF's first warning while decoding a picture, or "".
    std::string fault() { return fault_at_ < warnings_.lines().size() ? warnings_.lines()[fault_at_] : std::string(); }

private:
    static void fill_image(fz_context *ctx, fz_device *dev, fz_image *img, fz_matrix ctm, float alpha,
                           fz_color_params params)
    {
        PictureWatch *w = t_watch;
        const std::size_t before = w->warnings_.lines().size();
        w->fill_image_(ctx, dev, img, ctm, alpha, params);
        w->note(before);
    }
    static void fill_image_mask(fz_context *ctx, fz_device *dev, fz_image *img, fz_matrix ctm, fz_colorspace *cs,
                                const float *color, float alpha, fz_color_params params)
    {
        PictureWatch *w = t_watch;
        const std::size_t before = w->warnings_.lines().size();
        w->fill_image_mask_(ctx, dev, img, ctm, cs, color, alpha, params);
        w->note(before);
    }
    static void clip_image_mask(fz_context *ctx, fz_device *dev, fz_image *img, fz_matrix ctm, fz_rect scissor)
    {
        PictureWatch *w = t_watch;
        const std::size_t before = w->warnings_.lines().size();
        w->clip_image_mask_(ctx, dev, img, ctm, scissor);
        w->note(before);
    }
    // Keeps where the first warning of a picture call stands (lines() flushes
    // a repeated one, so it lands inside the call that gave it).
    void note(std::size_t before)
    {
        if (fault_at_ == kNone && warnings_.lines().size() > before)
            fault_at_ = before;
    }

    static constexpr std::size_t kNone = static_cast<std::size_t>(-1);
    static thread_local PictureWatch *t_watch;
    WarningCapture &warnings_;
    PictureWatch *outer_;
    decltype(fz_device::fill_image) fill_image_ = nullptr;
    decltype(fz_device::fill_image_mask) fill_image_mask_ = nullptr;
    decltype(fz_device::clip_image_mask) clip_image_mask_ = nullptr;
    std::size_t fault_at_ = kNone;
};

thread_local PictureWatch *PictureWatch::t_watch = nullptr;

// Throws DamagedError when the drawing of a page met a fault: an error MuPDF
// recovered from, a warning of data cut short, or a picture it decoded with a
// warning. What it decoded is
// dropped from the store first: a picture drawn again from there would tell
// nothing, and the page would pass the second time. The document is the
// calling thread's own and store keys never match across documents, so no
// other thread holds what is dropped.
void check_drawing(fz_context *ctx, fz_document *doc, WarningCapture &warnings, PictureWatch &pictures, int errors)
{
    const std::string picture = pictures.fault();
    std::string fault = picture.empty() ? damage_told(warnings) : picture;
    if (fault.empty() && errors > 0)
        fault = fault_text(warnings, errors);
    if (fault.empty())
        return;
    guard(ctx, [&](fz_context *c) {
        if (pdf_document *pdf = pdf_specifics(c, doc))
            pdf_empty_store(c, pdf);
    });
    throw DamagedError(picture.empty() ? kDamagedPage : kDamagedPicture, fault);
}

// Interprets a page's content and annotations on a device that draws nothing.
void run_on_nothing(fz_context *c, fz_page *page, fz_cookie *cookie)
{
    fz_device *dev = nullptr;
    fz_var(dev);
    fz_try(c)
    {
        dev = fz_new_device_of_size(c, sizeof(fz_device));
        fz_run_page(c, page, dev, fz_identity, cookie);
        fz_close_device(c, dev);
    }
    fz_always(c) fz_drop_device(c, dev);
    fz_catch(c) fz_rethrow(c);
}

}  // namespace

PageReading Document::read_page(int page) const
{
    PageReading reading;
    try {
        const LoadedPage loaded = load_page(ctx_, checked(), page);
        WarningCapture warnings(ctx_);
        fz_cookie cookie{};
        fz_cookie *counted = &cookie;
        fz_page *p = loaded.get();
        guard(ctx_, [&](fz_context *c) { run_on_nothing(c, p, counted); });
        reading.fault = damage_told(warnings);
        if (reading.fault.empty() && cookie.errors > 0)
            reading.fault = fault_text(warnings, cookie.errors);
        if (reading.fault.empty() && !warnings.lines().empty())
            reading.warning = warnings.lines().front();
    } catch (const DamagedError &e) {
        reading.fault = e.fault();
    } catch (const MuError &e) {
        reading.fault = e.what();
    }
    return reading;
}

std::string Document::page_fault(int page) const { return read_page(page).fault; }

PageBox Document::page_bounds(int page) const
{
    const LoadedPage loaded = load_page(ctx_, checked(), page);
    fz_page *p = loaded.get();
    fz_rect r{};
    guard(ctx_, [&](fz_context *c) { r = fz_bound_page(c, p); });
    return PageBox{r.x0, r.y0, r.x1, r.y1};
}

namespace {

// The page and its pixel box under ctm; a box whose picture would not fit in
// kMaxPagePictureBytes (a broken or absurd page size) is refused before any
// memory is asked for it.
LoadedPage load_drawable_page(fz_context *ctx, fz_document *doc, int number, fz_matrix ctm, int channels,
                              fz_irect *box)
{
    LoadedPage page = load_page(ctx, doc, number);
    fz_page *p = page.get();
    guard(ctx, [&](fz_context *c) { *box = fz_round_rect(fz_transform_rect(fz_bound_page(c, p), ctm)); });
    const std::int64_t width = static_cast<std::int64_t>(box->x1) - box->x0;
    const std::int64_t height = static_cast<std::int64_t>(box->y1) - box->y0;
    if (width > 0 && height > 0 && width * height > kMaxPagePictureBytes / channels)
        throw MuError(FZ_ERROR_GENERIC, "page too large to draw: " + std::to_string(width) + " x " +
                                            std::to_string(height) + " pixels");
    return page;
}

// Draws page under ctm into a new pixmap of box over opaque white.
void draw_page_pixmap(fz_context *c, fz_page *page, fz_matrix ctm, fz_colorspace *cs, fz_irect box,
                      fz_cookie *cookie, fz_pixmap **out)
{
    fz_pixmap *pix = nullptr;
    fz_device *dev = nullptr;
    fz_var(pix);
    fz_var(dev);
    fz_try(c)
    {
        pix = fz_new_pixmap_with_bbox(c, cs, box, nullptr, 0);
        fz_clear_pixmap_with_value(c, pix, 255);
        dev = fz_new_draw_device(c, ctm, pix);
        PictureWatch::install(dev);
        fz_run_page(c, page, dev, fz_identity, cookie);
        fz_close_device(c, dev);
        *out = pix;
        pix = nullptr;
    }
    fz_always(c)
    {
        fz_drop_device(c, dev);
        fz_drop_pixmap(c, pix);
    }
    fz_catch(c) fz_rethrow(c);
}

// Draws page into data (box-sized, four bytes a pixel) over opaque white.
void draw_page_bgrx(fz_context *c, fz_page *page, fz_matrix ctm, fz_irect box, unsigned char *data,
                    fz_cookie *cookie)
{
    fz_pixmap *pix = nullptr;
    fz_device *dev = nullptr;
    fz_var(pix);
    fz_var(dev);
    fz_try(c)
    {
        pix = fz_new_pixmap_with_bbox_and_data(c, fz_device_bgr(c), box, nullptr, 1, data);
        fz_clear_pixmap_with_value(c, pix, 255);
        dev = fz_new_draw_device(c, fz_identity, pix);
        PictureWatch::install(dev);
        fz_run_page(c, page, dev, ctm, cookie);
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

Pixmap Document::render(int page, double dpi, bool gray) const
{
    const float scale = static_cast<float>(dpi / 72.0);
    const fz_matrix ctm = fz_scale(scale, scale);
    fz_irect box{};
    const LoadedPage loaded = load_drawable_page(ctx_, checked(), page, ctm, gray ? 1 : 3, &box);
    WarningCapture warnings(ctx_);
    PictureWatch pictures(warnings);
    fz_cookie cookie{};
    fz_cookie *counted = &cookie;
    fz_pixmap *pix = nullptr;
    fz_page *p = loaded.get();
    guard(ctx_, [&](fz_context *c) {
        draw_page_pixmap(c, p, ctm, gray ? fz_device_gray(c) : fz_device_rgb(c), box, counted, &pix);
    });
    Pixmap drawn(ctx_, pix);
    check_drawing(ctx_, doc_, warnings, pictures, cookie.errors);
    return drawn;
}

Bgrx Document::render_bgrx(int page, double dpi) const
{
    const float scale = static_cast<float>(dpi / 72.0);
    const fz_matrix ctm = fz_scale(scale, scale);
    fz_irect box{};
    const LoadedPage hold = load_drawable_page(ctx_, checked(), page, ctm, 4, &box);
    fz_page *loaded = hold.get();

    Bgrx out;
    out.width = box.x1 - box.x0;
    out.height = box.y1 - box.y0;
    if (out.width <= 0 || out.height <= 0)
        throw MuError(FZ_ERROR_GENERIC, "page has no area");
    out.bytes = std::make_unique_for_overwrite<unsigned char[]>(static_cast<std::size_t>(out.stride()) *
                                                                static_cast<std::size_t>(out.height));
    unsigned char *data = out.bytes.get();
    WarningCapture warnings(ctx_);
    PictureWatch pictures(warnings);
    fz_cookie cookie{};
    fz_cookie *counted = &cookie;
    guard(ctx_, [&](fz_context *c) { draw_page_bgrx(c, loaded, ctm, box, data, counted); });
    check_drawing(ctx_, doc_, warnings, pictures, cookie.errors);
    return out;
}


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


void write_into(fz_context *ctx, pdf_document *doc, fz_output *out, const pdf_write_options *opts)
{
    pdf_write_options how = *opts;
    fz_try(ctx)
    {
        merge_duplicates_for_write(ctx, doc, &how);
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
    int fd;
    size_t unflushed = 0;
};

// Writeback is started every few megabytes, so the fsync before the file
// takes its name waits only for the last of it.
constexpr size_t kWritebackEvery = 8 * 1024 * 1024;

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
