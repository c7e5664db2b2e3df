// Saving chosen pages of a processed booklet: copies, joined spreads, the stamp,
// and a taken name that is never replaced.
#include "pdf/booklet/booklet_pdf_engine.h"
#include "pdf/booklet/booklet_selection.h"
#include "mupdf/mupdf_compose.h"
#include "mupdf/mupdf_save.h"
#include "support/booklet_fixtures.h"
#include "support/helpers.h"
#include "support/pdf_builder.h"
#include "support/protection_fixtures.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

using Labels = std::vector<std::vector<int>>;

// Each test gets a fresh temporary directory holding working.pdf, a single-pages booklet made from
// four top-bottom scans, with that booklet open as source.
class BookletSelection : public ::testing::Test {
protected:
    // Writes the scans, processes them into working.pdf, then opens the result; opening before
    // process_pdf has run would find no file.
    void SetUp() override
    {
        const QString scans = dir.filePath("scan.pdf");
        testutil::write_file(scans, testutil::make_scans_pdf(testutil::booklet_scans(4, true)));
        booklet::ProcessingOptions single;
        single.output_mode = booklet::OutputMode::SinglePages;
        booklet::process_pdf(scans, working, single);
        source = mu::Document::open(working.toStdString());
    }
    QTemporaryDir dir;
    // The initialiser reads dir, which works only because dir is declared, and so constructed,
    // before working.
    QString working = dir.filePath("working.pdf");
    mu::Document source;
};

}  // namespace

// Halves of 100 x 200 and 50 x 100 give a 150 x 200 spread; the shorter right half is centred, so
// (200 - 100) / 2 = 50 puts it at y 50..150, while the taller left half starts at 0.
TEST(SpreadLayout, WidthsAddAndHalvesAreCentred)
{
    const booklet::SpreadLayout s = booklet::spread_layout(100, 200, 50, 100);
    EXPECT_EQ(s.width, 150);
    EXPECT_EQ(s.height, 200);
    EXPECT_EQ(s.left.y0, 0);
    EXPECT_EQ(s.left.x1, 100);
    EXPECT_EQ(s.right.x0, 100);
    EXPECT_EQ(s.right.y0, 50);
    EXPECT_EQ(s.right.y1, 150);
}

// A single index copies that page; two indices join those pages side by side into one spread, so
// {{0}, {1, 2}, {5}} gives labels {1, 8}, {2, 3}, {6} in the order asked.
TEST_F(BookletSelection, CopiesAndJoinsInOrder)
{
    ASSERT_EQ(testutil::pdf_labels(working.toStdString()), (Labels{{1, 8}, {2}, {3}, {4}, {5}, {6}, {7}}));
    const QString out = dir.filePath("chosen.pdf");
    booklet::write_page_selection(source, {{0}, {1, 2}, {5}}, out);

    EXPECT_EQ(testutil::pdf_labels(out.toStdString()), (Labels{{1, 8}, {2, 3}, {6}}));
    const mu::Document saved = mu::Document::open(out.toStdString());
    // The copied cover keeps its size; the joined spread is as wide as two halves and as high as
    // one, within 0.01 pt.
    const mu::PageBox cover = source.page_bounds(0), half = source.page_bounds(1), spread = saved.page_bounds(1);
    EXPECT_NEAR(saved.page_bounds(0).width(), cover.width(), 0.01);
    EXPECT_NEAR(saved.page_bounds(0).height(), cover.height(), 0.01);
    EXPECT_NEAR(spread.width(), 2 * half.width(), 0.01);
    EXPECT_NEAR(spread.height(), half.height(), 0.01);
    EXPECT_EQ(mu::metadata(saved, "info:Title"), "Hồ Sơ Đảng Viên - VELMORAN");
    EXPECT_EQ(mu::metadata(saved, "info:Producer"), "VELMORAN");
}

// A name that already exists makes the call throw; the file keeps its bytes and the directory
// listing is unchanged, so no temporary file stays behind. A target inside a missing folder also
// throws without leaving anything.
TEST_F(BookletSelection, TakenNameIsKeptAndNothingLeftBehind)
{
    const QString taken = dir.filePath("taken.pdf");
    testutil::write_file(taken, std::string("keep me"));
    const QStringList before = testutil::list_dir(dir.path());
    EXPECT_ANY_THROW(booklet::write_page_selection(source, {{1}}, taken));
    EXPECT_EQ(testutil::read_file(taken), "keep me");
    EXPECT_EQ(testutil::list_dir(dir.path()), before);
    EXPECT_ANY_THROW(booklet::write_page_selection(source, {{1}}, dir.filePath("missing/x.pdf")));
    EXPECT_EQ(testutil::list_dir(dir.path()), before);
}

// Chosen from a booklet of a file locked only against changes: the chosen
// pages keep the lock, and the titles read back under it.
TEST_F(BookletSelection, ChosenFromAProtectedFileKeepsItsProtection)
{
    // Each owner-protected source from the fixture is chosen from, and the output must carry the
    // same protection as its source.
    for (const auto &c : testutil::write_owner_protected_sources(dir.path())) {
        SCOPED_TRACE(c.name);
        // Guards against a fixture case without protection, which would make the protection check
        // below pass trivially.
        ASSERT_NE(c.protection, "");
        const mu::Document protected_source = mu::Document::open(c.path.toStdString());
        const QString out = dir.filePath(QString(c.name) + "-chosen.pdf");
        booklet::write_page_selection(protected_source, {{1}, {0, 1}}, out);
        EXPECT_EQ(testutil::protection_of(out), c.protection);
        EXPECT_NO_THROW(mu::verify_pdf_file(out, 2));
        EXPECT_EQ(testutil::pdf_labels(out.toStdString()), (Labels{{2}, {1, 2}}));
        const mu::Document chosen = mu::Document::open(out.toStdString());
        EXPECT_EQ(mu::metadata(chosen, "info:Title"), "Hồ Sơ Đảng Viên - VELMORAN");
    }
}
