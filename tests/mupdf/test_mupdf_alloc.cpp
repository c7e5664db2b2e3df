// The allocation calls that stand in for the library's own: a request too
// large fails as the library's does, and leaves the allocation lock free for
// every other thread.

#include "mupdf/mupdf_core.h"
#include "support/pdf_builder.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <thread>
#include <utility>

#include <dlfcn.h>
#include <mupdf/fitz.h>   // the calls are made as the library makes them

namespace {

// What call(ctx) threw, as the layer words it; empty when it returned.
template <class Call>
std::string failure_of(Call call)
{
    try {
        mu::guard(mu::context(), std::move(call));
    } catch (const mu::MuError &e) {
        EXPECT_EQ(e.code(), ErrorCode::OutOfMemory) << e.what();
        return e.detail();
    }
    return {};
}

}  // namespace

TEST(Allocation, StandsInForTheLibrarysOwn)
{
    for (const char *name : {"fz_malloc", "fz_calloc", "fz_realloc", "fz_free"})
        EXPECT_NE(dlsym(RTLD_NEXT, name), dlsym(RTLD_DEFAULT, name)) << name;
}

TEST(Allocation, ARequestTooLargeFailsAsTheLibrarysDoes)
{
    constexpr std::size_t kHuge = SIZE_MAX / 4;
    EXPECT_EQ(failure_of([](fz_context *c) { fz_malloc(c, kHuge); }),
              "malloc of " + std::to_string(kHuge) + " bytes failed");
    EXPECT_EQ(failure_of([](fz_context *c) { fz_calloc(c, 4, kHuge); }),
              "calloc (4 x " + std::to_string(kHuge) + " bytes) failed");
    EXPECT_EQ(failure_of([](fz_context *c) { fz_calloc(c, 8, kHuge); }),
              "calloc (8 x " + std::to_string(kHuge) + " bytes) failed (size_t overflow)");
    EXPECT_EQ(failure_of([](fz_context *c) {
                  void *p = fz_malloc(c, 16);
                  fz_try(c) fz_realloc(c, p, kHuge);
                  fz_always(c) fz_free(c, p);   // a failed realloc leaves the block as it was
                  fz_catch(c) fz_rethrow(c);
              }),
              "realloc (" + std::to_string(kHuge) + " bytes) failed");

    fz_context *ctx = mu::context();
    EXPECT_EQ(fz_malloc_no_throw(ctx, kHuge), nullptr);
    EXPECT_EQ(fz_calloc_no_throw(ctx, 8, kHuge), nullptr);
    EXPECT_EQ(fz_malloc(ctx, 0), nullptr);
    void *p = fz_calloc(ctx, 3, 5);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(std::string(static_cast<const char *>(p), 15), std::string(15, '\0'));
    EXPECT_EQ(fz_realloc(ctx, p, 0), nullptr);   // frees

    // A failure took and gave back the lock: another thread still opens a document.
    int pages = 0;
    std::thread([&] {
        PdfBuilder b;
        b.add_page(100, 100, "0 0 1 rg 10 10 50 50 re f");
        pages = mu::Document::open_bytes(b.build()).page_count();
    }).join();
    EXPECT_EQ(pages, 1);
}
