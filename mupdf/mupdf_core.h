#pragma once
// The one door to MuPDF. Only pdf/mupdf_*.cpp include the MuPDF headers;
// everything else sees these RAII wrappers and opaque handles.
//
// Rules for code in pdf/mupdf_*.cpp:
// - fz_try/fz_catch use setjmp/longjmp: wrap MuPDF calls in mu::guard(), whose
//   body holds no object with a destructor and throws no C++ exception.
// - Every object belongs to the thread that made it: it keeps that thread's
//   context and is used and dropped there only (checked in debug builds).

#include "base/engine_error.h"
#include "mupdf/mupdf_owned.h"

#include <cassert>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

struct fz_context;
struct fz_document;
struct fz_pixmap;
struct pdf_document;

namespace mu {

// The largest picture drawn from one page: a page box that needs more is
// taken for a fault in the file, not drawn.
inline constexpr std::int64_t kMaxPagePictureBytes = std::int64_t{1} << 31;

// A MuPDF failure turned into a C++ exception. what() says in the program's
// words what is wrong ("dữ liệu hỏng hoặc không đọc được", "không đủ bộ nhớ")
// with MuPDF's own message (or this layer's) as the detail; detail() is that
// message. Its kind: ErrorCode::OutOfMemory for MuPDF's memory failure, else
// ErrorCode::Damaged.
class MuError : public EngineError {
public:
    MuError(int mupdf_code, const std::string &message);
    // A failure already told in the program's words (a file that cannot be opened).
    static MuError worded(ErrorCode code, const QString &why);
    const std::string &detail() const noexcept { return detail_; }

protected:
    MuError(ErrorCode code, const QString &why, std::string detail);

private:
    std::string detail_;
};

// A page MuPDF cannot load or reads only by recovering from errors or past
// damaged data (an object it cannot load, a stream cut short), or a picture
// it decodes only with a warning of damage (pixels that are not there): what
// it would draw is not what the file holds. what() reads "{damaged}:
// {fault}", fault being what MuPDF told of.
class DamagedError : public MuError {
public:
    DamagedError(const std::string &damaged, const std::string &fault);
    const std::string &fault() const noexcept { return fault_; }

private:
    std::string fault_;
};

enum class DiagLevel { Warning, Error };
using DiagnosticSink = std::function<void(DiagLevel, const std::string &)>;

// Where MuPDF's own warnings and error prints go (default: dropped, or the
// diagnostic lines when VELMORAN_MUPDF_DEBUG is set). Process-wide; set before
// opening documents.
void set_diagnostic_sink(DiagnosticSink sink);

// The calling thread's own context: cloned once from one base context (so all
// threads share one store and one set of locks), dropped at thread exit.
fz_context *context();

namespace detail {
// True when ctx is the calling thread's own context.
bool is_own_context(fz_context *ctx);
// An object made on one thread is never used or dropped on another.
inline void assert_own_context([[maybe_unused]] fz_context *ctx) { assert(is_own_context(ctx)); }
// Runs body inside fz_try; on failure stores code and message. Returns the code (0 = ok).
int run_guarded(fz_context *ctx, void (*body)(fz_context *, void *), void *user, std::string &message);
}

// Runs fn(ctx) inside fz_try and throws MuError when MuPDF throws. fn must keep
// no destructible locals and must not throw: it is unwound by longjmp.
template <typename Fn>
void guard(fz_context *ctx, Fn &&fn)
{
    std::string message;
    auto trampoline = [](fz_context *c, void *user) { (*static_cast<Fn *>(user))(c); };
    int code = detail::run_guarded(ctx, trampoline, &fn, message);
    if (code != 0)
        throw MuError(code, message);
}

// How a PDF is written. A document keeps its protection: one opened from an
// encrypted file (or given one by take_protection) is written encrypted as
// that file, its objects not renumbered (garbage at most 1), or not at all
// when MuPDF cannot write that protection as it is (unkept_protection); any
// other document is written in the clear.
struct PdfWriteOptions {
    int garbage = 0;          // 0 none, 1 collect, 2 renumber, 3 de-duplicate, 4 also streams
    bool compress = false;    // deflate streams
    bool compress_images = false;
    bool compress_fonts = false;
    bool clean = false;       // rewrite content streams
    bool sanitize = false;
    bool decompress = false;
};

// Bytes held by MuPDF (an fz_buffer; see mupdf_internal.h for the raw handle).
class Buffer {
public:
    Buffer() = default;
    Buffer(fz_context *ctx, void *buf) : buf_(ctx, buf) {}

    const unsigned char *data() const;
    std::size_t size() const;
    std::string str() const;
    void *handle() const { return buf_.get(); }

private:
    detail::Owned<void, detail::drop_buffer> buf_;
};

class Pixmap {
public:
    Pixmap() = default;
    Pixmap(fz_context *ctx, fz_pixmap *pix) : pix_(ctx, pix) {}

    int width() const;
    int height() const;
    int components() const;   // colour components plus alpha
    std::ptrdiff_t stride() const;
    const unsigned char *samples() const;
    fz_pixmap *raw() const { return pix_.get(); }
    bool empty() const { return pix_.get() == nullptr; }

private:
    fz_pixmap *checked() const;
    detail::Owned<fz_pixmap, detail::drop_pixmap> pix_;
};

// Memory that the page pictures of one thread reuse: a picture drawn into it
// stands until the next one is drawn into it, or until it goes.
class PictureMemory {
public:
    // At least bytes of it (what was there is not kept).
    unsigned char *reserve(std::size_t bytes);

private:
    std::unique_ptr<unsigned char[]> bytes_;
    std::size_t size_ = 0;
};

// A picture in memory, four bytes a pixel in the order blue, green, red, 255:
// on little-endian machines one 0xffRRGGBB word a pixel (Qt's RGB32 layout).
struct Bgrx {
    int width = 0;
    int height = 0;
    std::unique_ptr<unsigned char[]> bytes;   // rows of width * 4 bytes, top row first
    std::ptrdiff_t stride() const { return static_cast<std::ptrdiff_t>(width) * 4; }
};

// A read-only look at a picture of that layout with any row stride.
struct BgrxView {
    const unsigned char *data = nullptr;
    int width = 0;
    int height = 0;
    std::ptrdiff_t stride = 0;
};

struct PageBox {
    double x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    double width() const { return x1 - x0; }
    double height() const { return y1 - y0; }
};

// What interpreting a page met.
struct PageReading {
    // Why the page cannot be used as it stands: it does not load, stands on no
    // page dictionary (MuPDF could not load its object), MuPDF recovers from
    // errors while interpreting it (a resource that is not there) or warns
    // that data is cut short or corrupt (its content stream). Empty when it can.
    std::string fault;
    // Without a fault, MuPDF's warnings in the order given (a font it stands
    // in for another, ...); empty when it warned of nothing.
    std::vector<std::string> warnings;
};

class Document {
public:
    // Opens any document MuPDF reads (PDF, images, ...) from a regular file
    // (links followed); anything else is refused. Throws MuError.
    static Document open(const std::string &path);
    // Opens a document held in memory; magic is a file name or MIME type.
    static Document open_bytes(const std::string &bytes, const char *magic = "application/pdf");
    // A new empty PDF.
    static Document new_pdf();

    Document() = default;

    bool is_open() const { return doc_.get() != nullptr; }
    fz_context *ctx() const { return doc_.ctx(); }
    fz_document *raw() const { return doc_.get(); }
    // The PDF side of the document; throws MuError when it is no PDF.
    pdf_document *pdf() const;
    bool is_pdf() const;

    bool needs_password() const;
    // Throws MuError when the page tree counts more pages than the file holds
    // objects: such a count is a lie no page list may be sized by.
    int page_count() const;
    // Bounds of a page as displayed (rotation applied), in points. A page that
    // stands on no page dictionary (one MuPDF could not load) throws DamagedError.
    PageBox page_bounds(int page) const;
    // What interpreting a page's content and annotations meets, its pictures
    // loaded as for drawing but not decoded.
    PageReading read_page(int page) const;
    // read_page(page).fault.
    std::string page_fault(int page) const;
    // Renders a page at dpi; RGB, or grey when gray is set; no alpha.
    // Both refuse a picture of more than kMaxPagePictureBytes, and throw
    // DamagedError for a page that cannot be used as it stands (PageReading)
    // or that draws a picture MuPDF decodes only with a warning of damage (its
    // data missing): such a page is never handed out as the white it
    // would partly be drawn as.
    Pixmap render(int page, double dpi, bool gray = false) const;
    // The same, drawn into memory (valid while the memory holds it).
    Pixmap render(int page, double dpi, bool gray, PictureMemory &memory) const;
    // Renders a page at dpi over white into a picture of its own.
    Bgrx render_bgrx(int page, double dpi) const;

    Buffer write(const PdfWriteOptions &options) const;
    // Writes the PDF to an open file (see mupdf_save.h for saving a file).
    void write_to_fd(int fd, const PdfWriteOptions &options) const;

private:
    Document(fz_context *ctx, fz_document *doc) : doc_(ctx, doc) {}
    fz_document *checked() const;
    Pixmap draw(int page, double dpi, bool gray, PictureMemory *memory) const;
    detail::Owned<fz_document, detail::drop_document> doc_;
};

}  // namespace mu
