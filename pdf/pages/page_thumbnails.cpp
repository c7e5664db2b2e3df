/*
 * Draws every page of a document at a given dpi on the thread pool and hands the pictures to the
 * sink in page order. Each worker opens its own document on the first page it draws. A page that
 * fails is reported by its 1-based number and the file.
 */
#include "pdf/pages/page_thumbnails.h"

#include "base/thread_pool.h"

#include <optional>

namespace pages {

namespace {

EngineError page_failure(const QString &path, int page, const std::exception &e)
{
    // page is 0-based here, so page 0 is shown as 1; the code and the reason come from the caught
    // exception.
    return EngineError(EngineError::code_of(e), QStringLiteral("Không vẽ được trang %1").arg(page + 1), path,
                       EngineError::reason_of(e));
}

}  // namespace

int render_document_pages(const QString &path, double dpi, const PageSink &sink)
{
    const int count = open_source(path).page_count();
    // Each thread draws through a document of its own; this one only hands pages over.
    pool::stream_in_order<mu::Bgrx>(
        static_cast<std::size_t>(count),
        [&] {
            return [&path, dpi, doc = std::optional<mu::Document>()](std::size_t index) mutable {
                const int page = static_cast<int>(index);
                try {
                    if (!doc)
                        doc = open_source(path);
                    return doc->render_bgrx(page, dpi);
                } catch (const std::exception &e) {
                    throw page_failure(path, page, e);
                }
            };
        },
        [&](std::size_t page, mu::Bgrx &&picture) { return sink(static_cast<int>(page), count, std::move(picture)); },
        pool::StreamOptions{pool::Caller::OnlyConsumes});
    return count;
}

}  // namespace pages
