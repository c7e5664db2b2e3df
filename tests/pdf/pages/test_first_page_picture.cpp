/*
 * Checks that render_first_page draws only the first page of a PDF as a BGRX picture at 150 dpi,
 * turned as the page's /Rotate shows it and bounded in size. It returns an empty picture for a
 * file with no pages, and throws EngineError naming the path for a damaged or missing file. The
 * last test holds its drawing of a JPEG scan page close to MuPDF's own drawing at kFirstPageDpi,
 * byte for byte on average.
 */
#include "pdf/pages/first_page_picture.h"
#include "support/helpers.h"
#include "support/pdf_builder.h"
#include "support/scan_fixtures.h"

#include <QFile>

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace {

// A page with a black 100 x 100 pt square in its lower left corner, and a blank second page.
std::string marked_pdf(double width, double height, int rotate)
{
    PdfBuilder pdf;
    // The /Rotate entry is written only when nonzero, so the unturned cases have none at all.
    pdf.add_page(width, height, "0 g 0 0 100 100 re f", "", rotate ? "/Rotate " + std::to_string(rotate) : "");
    pdf.add_page(width, height, "");
    return pdf.build();
}

std::uint32_t pixel(const mu::Bgrx &picture, int x, int y)
{
    std::uint32_t value = 0;
    // Reads the four BGRX bytes at (x, y) as one word; on a little-endian host the X byte lands in
    // the top byte, which is why both constants below start with ff.
    std::memcpy(&value, picture.bytes.get() + y * picture.stride() + x * 4, 4);
    return value;
}

constexpr std::uint32_t kWhite = 0xffffffff;
constexpr std::uint32_t kBlack = 0xff000000;

}  // namespace

TEST(FirstPagePicture, DrawsPageOneAt150DpiTurnedAsShownAndBoundedInSize)
{
    struct Case {
        const char *name;
        double width, height;
        int rotate;
        int expect_w, expect_h;
        bool mark_top;   // the corner square shows at the top left (turned right) or bottom left
    } cases[] = {
        {"A4", 595, 842, 0, 1240, 1755, false},
        {"A4 turned right", 595, 842, 90, 1755, 1240, true},
        {"20 inches: just at the bound", 1440, 720, 0, 3000, 1500, false},
        {"200 x 200 inches", 14400, 14400, 0, 3000, 3000, false},
        {"long strip", 14400, 720, 0, 3000, 150, false},
    };
    QTemporaryDir dir;
    // A4 at 150 dpi is 595 * 150 / 72 = 1239.6 by 1754.2 pixels, expected as 1240 by 1755, so
    // fractions round up; 1440 x 720 pt is 20 x 10 inches, exactly 3000 x 1500, while larger pages
    // shrink to 3000 pixels on their longer side, so the 200 x 10 inch strip comes out 3000 x 150.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = dir.filePath(QStringLiteral("page.pdf"));
        testutil::write_file(path, marked_pdf(c.width, c.height, c.rotate));
        const mu::Bgrx picture = pages::render_first_page(path);
        ASSERT_EQ(picture.width, c.expect_w);
        ASSERT_EQ(picture.height, c.expect_h);
        // Turned right, the square from the lower left corner shows at the top left; the opposite
        // corner, three pixels in from both edges, must stay white.
        const int mark_y = c.mark_top ? 2 : picture.height - 3;
        EXPECT_EQ(pixel(picture, 2, mark_y), kBlack);
        EXPECT_EQ(pixel(picture, picture.width - 3, c.mark_top ? picture.height - 3 : 2), kWhite);
    }
}

TEST(FirstPagePicture, NoPageGivesNothingAndABadFileAnErrorNamingIt)
{
    QTemporaryDir dir;
    const QString empty = dir.filePath(QStringLiteral("empty.pdf"));
    testutil::write_file(empty, PdfBuilder().build());
    // A file without pages gives an empty picture rather than an error.
    EXPECT_EQ(pages::render_first_page(empty).width, 0);

    const QString broken = dir.filePath(QStringLiteral("broken.pdf"));
    testutil::write_file(broken, std::string("%PDF-1.7\nnot a pdf at all"));
    for (const QString &path : {broken, dir.filePath(QStringLiteral("missing.pdf"))}) {
        try {
            pages::render_first_page(path);
            ADD_FAILURE() << "no error for " << path.toStdString();
        } catch (const EngineError &e) {
            EXPECT_EQ(e.path(), path);
            EXPECT_FALSE(e.why().isEmpty());
        }
    }
}

TEST(FirstPagePicture, AScanPageDrawnFromItsJpegMatchesMuPdfsDrawing)
{
    // 800 x 1132 pixels on a 200 x 283 pt page: about 288 dpi, averaged down to 150.
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("scan.pdf"));
    testutil::write_file(path, fixture_pdf({jpeg_page(scan_jpeg(800, 1132, true, 85, 6.0), 800, 1132, true, 200, 283)}));
    const mu::Bgrx ours = pages::render_first_page(path);
    const mu::Bgrx mupdf = mu::Document::open(QFile::encodeName(path).toStdString()).render_bgrx(0, pages::kFirstPageDpi);
    ASSERT_EQ(ours.width, mupdf.width);
    ASSERT_EQ(ours.height, mupdf.height);
    double total = 0;
    // Every byte is compared, X bytes included; a mean difference under 4 levels lets the two
    // drawings differ slightly in each sample.
    const std::size_t bytes = static_cast<std::size_t>(ours.stride()) * ours.height;
    for (std::size_t i = 0; i < bytes; ++i)
        total += std::abs(int(ours.bytes[i]) - int(mupdf.bytes[i]));
    EXPECT_LT(total / bytes, 4.0);
}
