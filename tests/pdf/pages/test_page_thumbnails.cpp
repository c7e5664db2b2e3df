/*
 * Tests render_document_pages, which opens a PDF, renders every page at the given dpi and hands
 * each picture to a sink together with the page index and the page total. The generated pages
 * widen by 10 points each, so the picture widths prove both the order and the scale. A sink that
 * returns false stops the run, and an unreadable or missing file throws EngineError before any
 * page is delivered.
 */
#include "pdf/pages/page_thumbnails.h"
#include "support/helpers.h"
#include "support/pdf_builder.h"
#include "support/scan_fixtures.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// Pages 100 + 10 i points wide, so the order shows in the picture sizes.
std::string widening_pdf(int pages)
{
    PdfBuilder pdf;
    for (int i = 0; i < pages; ++i)
        pdf.add_page(100 + 10 * i, 50, "0 g 0 0 10 10 re f");
    return pdf.build();
}

}  // namespace

TEST(PageThumbnails, EveryPageArrivesInOrderAtItsSize)
{
    QTemporaryDir dir;
    for (int pages : {1, 40}) {
        const QString path = dir.filePath(QStringLiteral("w%1.pdf").arg(pages));
        testutil::write_file(path, widening_pdf(pages));
        std::vector<int> widths;
        // At 144 dpi a point becomes 2 pixels, so the 50-point height gives 100 and page i's width
        // is 2 * (100 + 10 i); page 1, for example, is 220 wide.
        const int count = pages::render_document_pages(path, 144, [&](int page, int total, mu::Bgrx &&picture) {
            EXPECT_EQ(page, static_cast<int>(widths.size()));
            EXPECT_EQ(total, pages);
            EXPECT_EQ(picture.height, 100);
            // Opaque white where nothing is drawn (B, G, R, X bytes).
            const unsigned char *corner = picture.bytes.get() + picture.stride() * 0 + 4 * (picture.width - 1);
            // The AND of the four bytes comes to 255 only when each of them is 255.
            EXPECT_EQ(corner[0] & corner[1] & corner[2] & corner[3], 255);
            widths.push_back(picture.width);
            return true;
        });
        EXPECT_EQ(count, pages);
        ASSERT_EQ(static_cast<int>(widths.size()), pages);
        for (int i = 0; i < pages; ++i)
            EXPECT_EQ(widths[static_cast<size_t>(i)], 2 * (100 + 10 * i));
    }
}

TEST(PageThumbnails, TheSinkCanStopTheRun)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("w.pdf");
    testutil::write_file(path, widening_pdf(60));
    int seen = 0;
    // The third call returns 3 < 3, which is false; seen staying at 3 shows that no picture came
    // after that.
    pages::render_document_pages(path, 72, [&](int, int, mu::Bgrx &&) { return ++seen < 3; });
    EXPECT_EQ(seen, 3);
}

TEST(PageThumbnails, UnreadableFilesFailWithAMessage)
{
    QTemporaryDir dir;
    const QString locked = dir.filePath("locked.pdf");
    testutil::write_file(locked, encrypted_pdf());
    const QString missing = dir.filePath("missing.pdf");
    for (const QString &path : {locked, missing}) {
        int seen = 0;
        EXPECT_THROW(pages::render_document_pages(path, 72, [&](int, int, mu::Bgrx &&) { return ++seen > 0; }),
                     EngineError);
        // A seen of 0 shows the throw happens before any page reaches the sink.
        EXPECT_EQ(seen, 0);
    }
}
