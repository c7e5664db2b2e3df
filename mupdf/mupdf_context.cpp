// Contexts, MuPDF's failures as C++ exceptions, and where its warnings go.

#include "mupdf/mupdf_core.h"

#include "base/diagnostics.h"

#include <cstdlib>
#include <malloc.h>
#include <mutex>

#include <pthread.h>
#include <utility>
#include <vector>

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

MuError::MuError(int mupdf_code, const std::string &message)
    : MuError(mupdf_code == FZ_ERROR_MEMORY ? ErrorCode::OutOfMemory : ErrorCode::Damaged,
              worded_failure(mupdf_code, message), message)
{
}

MuError::MuError(ErrorCode code, const QString &why, std::string detail)
    : EngineError(code, QString(), QString(), why), detail_(std::move(detail))
{
}

MuError MuError::worded(ErrorCode code, const QString &why) { return MuError(code, why, why.toStdString()); }

DamagedError::DamagedError(const std::string &damaged, const std::string &fault)
    : MuError(ErrorCode::Damaged, QString::fromStdString(damaged + ": " + fault), fault), fault_(fault)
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
// MuPDF takes its allocation lock at every keep and drop of a shared object,
// on every thread, for a moment each time: a waiter spins briefly before it sleeps,
// instead of a system call to sleep and another to wake it per contended call.
struct Locks {
    Locks()
    {
        pthread_mutexattr_t adaptive;
        pthread_mutexattr_init(&adaptive);
#if defined(__GLIBC__)
        pthread_mutexattr_settype(&adaptive, PTHREAD_MUTEX_ADAPTIVE_NP);
#endif
        for (pthread_mutex_t &mutex : mutexes)
            pthread_mutex_init(&mutex, &adaptive);
        pthread_mutexattr_destroy(&adaptive);
    }
    pthread_mutex_t mutexes[FZ_LOCK_MAX];
};
Locks g_locks;
void lock_cb(void *, int lock) { pthread_mutex_lock(&g_locks.mutexes[lock]); }
void unlock_cb(void *, int lock) { pthread_mutex_unlock(&g_locks.mutexes[lock]); }
const fz_locks_context g_locks_context{nullptr, lock_cb, unlock_cb};

// The store all threads share (fonts, decoded images, parsed objects). Every
// page picture a stream holds comes on top, so it stays well under the
// library's 256 MB. The page streams draw each page once on a document of
// their own thread, so the images they decode are seldom asked for again:
// a larger store only holds them, and the memory they fill is missed by the
// pictures being drawn.
constexpr size_t kStoreBytes = 16 << 20;

// Keeps freed memory for the next stream instead of handing it back at once:
// every stream MuPDF writes allocates and frees its compressor's state, and
// each return of memory to the system stops all threads for a TLB flush.
// Page pictures over 8 MB still go back when freed.
void keep_freed_memory()
{
    constexpr int kMmapBytes = 8 << 20;
    constexpr int kTrimBytes = 16 << 20;
    mallopt(M_MMAP_THRESHOLD, kMmapBytes);
    mallopt(M_TRIM_THRESHOLD, kTrimBytes);
}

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
        detail::use_dct_filter();
        detail::use_image_painter();
        detail::use_raw_streams();
        detail::use_page_lookup();
        detail::use_encrypt_data();
        keep_freed_memory();
        fz_context *ctx = fz_new_context(&detail::system_allocator, &g_locks_context, kStoreBytes);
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

bool tells_of_damage(const std::string &line)
{
    static const char *const signs[] = {
        "premature end",                     // a stream or picture ends before its data does
        "possibly truncated",                // a PNG cut short
        "truncated image",                   // rows filled in: "padding truncated image"
        "truncated packed image",
        "truncated jbig2",
        "truncated object",
        "truncated calculator function",
        "truncated sample function",
        "corrupt",                           // an object stream, a picture's data
        "zlib error",                        // deflated data that does not inflate
        "zlib inflate error",
        "read error",
        "missing data",                      // components of a JPEG 2000 picture
        "color table too short",             // a BMP's palette replaced by the default
        "jpeg error", "openjpeg error", "jbig2dec error",   // what a decoder could not decode
    };
    for (const char *sign : signs)
        if (line.find(sign) != std::string::npos)
            return true;
    return false;
}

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

std::string WarningCapture::first_damage()
{
    for (const std::string &line : lines())
        if (tells_of_damage(line))
            return line;
    return {};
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

}  // namespace mu
