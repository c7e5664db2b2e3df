// MuPDF's allocation calls, written here in place of the library's own by
// link interposition (as mupdf_store.cpp). The library takes its allocation
// lock around every malloc, realloc and free, and every thread of a run
// contends for it. Under our contexts the allocator is the C library's, safe
// on any thread: an allocation runs unlocked, and only one that fails takes
// the lock to empty the store and try again, as the library does. A context
// with any other allocator is served the library's way, locked throughout.

#include "mupdf/mupdf_internal.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>

static_assert(FZ_VERSION_MAJOR == 1 && FZ_VERSION_MINOR == 21,
              "mupdf_alloc.cpp replaces MuPDF 1.21's memory.c; check it against this MuPDF's memory.c");

namespace mu {

namespace {

void *system_malloc(void *, std::size_t size) { return std::malloc(size); }
void *system_realloc(void *, void *old, std::size_t size) { return std::realloc(old, size); }
void system_free(void *, void *p) { std::free(p); }

bool served_unlocked(const fz_context *ctx) { return ctx->alloc.malloc == system_malloc; }

// Allocates (old null) or resizes old, emptying the store between tries
// while it frees something; the lock held throughout, as the library does.
void *allocate_scavenging(fz_context *ctx, void *old, std::size_t size)
{
    void *p = nullptr;
    int phase = 0;
    fz_lock(ctx, FZ_LOCK_ALLOC);
    do {
        p = old ? ctx->alloc.realloc(ctx->alloc.user, old, size) : ctx->alloc.malloc(ctx->alloc.user, size);
    } while (!p && fz_store_scavenge(ctx, size, &phase));
    fz_unlock(ctx, FZ_LOCK_ALLOC);
    return p;
}

// Allocates (old null) or resizes old; the C library's realloc of null is its malloc.
void *allocate(fz_context *ctx, void *old, std::size_t size)
{
    if (served_unlocked(ctx))
        if (void *p = system_realloc(nullptr, old, size))
            return p;
    return allocate_scavenging(ctx, old, size);
}

}  // namespace

namespace detail {

const fz_alloc_context system_allocator{nullptr, system_malloc, system_realloc, system_free};

}  // namespace detail

}  // namespace mu

extern "C" {

MU_REPLACES_LIBRARY void fz_free(fz_context *ctx, void *p)
{
    if (!p)
        return;
    if (mu::served_unlocked(ctx)) {
        mu::system_free(nullptr, p);
        return;
    }
    fz_lock(ctx, FZ_LOCK_ALLOC);
    ctx->alloc.free(ctx->alloc.user, p);
    fz_unlock(ctx, FZ_LOCK_ALLOC);
}

MU_REPLACES_LIBRARY void *fz_malloc_no_throw(fz_context *ctx, size_t size)
{
    return size == 0 ? nullptr : mu::allocate(ctx, nullptr, size);
}

MU_REPLACES_LIBRARY void *fz_malloc(fz_context *ctx, size_t size)
{
    void *p = fz_malloc_no_throw(ctx, size);
    if (!p && size != 0)
        fz_throw(ctx, FZ_ERROR_MEMORY, "malloc of %zu bytes failed", size);
    return p;
}

MU_REPLACES_LIBRARY void *fz_calloc_no_throw(fz_context *ctx, size_t count, size_t size)
{
    if (count == 0 || size == 0 || count > SIZE_MAX / size)
        return nullptr;
    void *p = mu::allocate(ctx, nullptr, count * size);
    if (p)
        std::memset(p, 0, count * size);
    return p;
}

MU_REPLACES_LIBRARY void *fz_calloc(fz_context *ctx, size_t count, size_t size)
{
    if (count == 0 || size == 0)
        return nullptr;
    if (count > SIZE_MAX / size)
        fz_throw(ctx, FZ_ERROR_MEMORY, "calloc (%zu x %zu bytes) failed (size_t overflow)", count, size);
    void *p = fz_calloc_no_throw(ctx, count, size);
    if (!p)
        fz_throw(ctx, FZ_ERROR_MEMORY, "calloc (%zu x %zu bytes) failed", count, size);
    return p;
}

MU_REPLACES_LIBRARY void *fz_realloc_no_throw(fz_context *ctx, void *p, size_t size)
{
    if (size == 0) {
        fz_free(ctx, p);
        return nullptr;
    }
    return mu::allocate(ctx, p, size);
}

MU_REPLACES_LIBRARY void *fz_realloc(fz_context *ctx, void *p, size_t size)
{
    void *q = fz_realloc_no_throw(ctx, p, size);
    if (!q && size != 0)
        fz_throw(ctx, FZ_ERROR_MEMORY, "realloc (%zu bytes) failed", size);
    return q;
}

}  // extern "C"
