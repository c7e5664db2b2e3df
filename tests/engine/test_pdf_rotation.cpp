/*
 * Tests rotate_pdf_upright in its form that returns a (success, angle) pair. Parameter rows turn a
 * three-page PDF and read the page rotations back through MuPDF. The failure tests check that
 * missing, misnamed, non-PDF and FIFO inputs are refused, and that a write which cannot happen
 * leaves the source untouched. Stdout is captured around each call: success prints nothing, and a
 * failure prints a line holding the error prefix.
 */
#include "engine/pdf_ocr_engine.h"
#include "pdf/mupdf_pages.h"
#include "support/helpers.h"
#include "support/pdf_builder.h"
#include "support/stdout_capture.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <sys/stat.h>


namespace {

// Three 200×300 pages, each with one "P" and the given /Rotate value.
std::string three_pages(int r0, int r1, int r2)
{
    PdfBuilder pdf;
    for (int r : {r0, r1, r2})
        pdf.add_page(200, 300, pdf_text_content("P", 20, 150, 24), pdf_helvetica_resources(),
                     "/Rotate " + std::to_string(r));
    return pdf.build();
}

// Page rotations read back by MuPDF, in page order.
std::vector<int> rotations(const QString &path)
{
    mu::Document doc = mu::Document::open(path.toStdString());
    std::vector<int> out;
    for (int i = 0; i < doc.page_count(); ++i)
        out.push_back(mu::page_rotation(doc, i));
    return out;
}

// The angle passed, the expected success flag and returned angle, and the page rotations expected
// afterwards.
struct RotationCase {
    int angle;
    bool ok;
    int returned;
    std::vector<int> after;
};

class Rotation : public ::testing::TestWithParam<RotationCase> {};

TEST_P(Rotation, TurnsEveryPage)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("hoso.PDF");
    testutil::write_file(path, three_pages(0, 90, 180));
    const QByteArray before = testutil::read_file(path);
    const RotationCase &c = GetParam();

    StdoutCapture capture;
    // The pair unpacks as the success flag and the returned angle.
    const auto [ok, returned] = rotate_pdf_upright(path, c.angle);
    const std::string printed = capture.finish();

    EXPECT_EQ(ok, c.ok);
    EXPECT_EQ(returned, c.returned);
    EXPECT_EQ(rotations(path), c.after);
    // When the pages should be unchanged, the file's bytes must be unchanged too.
    if (c.after == std::vector<int>{0, 90, 180}) {
        EXPECT_EQ(testutil::read_file(path), before);
    }
    if (!c.ok) {
        // Only the error prefix and the quoted path are checked, not the reason that follows them.
        EXPECT_NE(printed.find("Lỗi xoay tệp PDF '" + path.toStdString() + "': "), std::string::npos) << printed;
    } else {
        EXPECT_TRUE(printed.empty()) << printed;
    }
    EXPECT_EQ(testutil::list_dir(dir.path()), QStringList{"hoso.PDF"});
}

// Quarter turns add to each page's stored value without wrapping at 360: -90 adds 270, so 90
// becomes 360. 360 and -720 return 0 and change nothing, and 45 is refused.
INSTANTIATE_TEST_SUITE_P(Cases, Rotation,
                         ::testing::Values(RotationCase{90, true, 90, {90, 180, 270}},
                                           RotationCase{-90, true, -90, {270, 360, 450}},
                                           RotationCase{180, true, 180, {180, 270, 360}},
                                           RotationCase{450, true, 450, {90, 180, 270}},
                                           RotationCase{0, true, 0, {0, 90, 180}},
                                           RotationCase{360, true, 0, {0, 90, 180}},
                                           RotationCase{-720, true, 0, {0, 90, 180}},
                                           RotationCase{45, false, 0, {0, 90, 180}}));

TEST(RotationFailures, MissingWrongNameAndUnreadable)
{
    QTemporaryDir dir;
    StdoutCapture capture;
    // A missing file and a non-PDF extension fail quietly, with nothing printed.
    EXPECT_EQ(rotate_pdf_upright(dir.filePath("missing.pdf"), 90), std::make_pair(false, 0));
    const QString text = dir.filePath("notes.txt");
    testutil::write_file(text, std::string("%PDF-1.4 not really"));
    EXPECT_EQ(rotate_pdf_upright(text, 90), std::make_pair(false, 0));
    EXPECT_TRUE(capture.finish().empty());

    const QString junk = dir.filePath("junk.pdf");
    testutil::write_file(junk, std::string("no pdf here at all"));
    StdoutCapture again;
    // Non-PDF bytes under a .pdf name fail with a printed error and are left as they were.
    EXPECT_EQ(rotate_pdf_upright(junk, 90), std::make_pair(false, 0));
    EXPECT_NE(again.finish().find("Lỗi xoay tệp PDF"), std::string::npos);
    EXPECT_EQ(testutil::read_file(junk), QByteArray("no pdf here at all"));

    // A FIFO is refused, not waited on.
    const QString fifo = dir.filePath("fifo.pdf");
    // The FIFO is refused by its file type, and the message names it as not a regular file.
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    StdoutCapture third;
    EXPECT_EQ(rotate_pdf_upright(fifo, 90), std::make_pair(false, 0));
    EXPECT_NE(third.finish().find("not a regular file"), std::string::npos);
    // None of the refused calls leaves a temporary behind.
    EXPECT_EQ(testutil::list_dir(dir.path()), (QStringList{"fifo.pdf", "junk.pdf", "notes.txt"}));
}

TEST(RotationFailures, FailedWriteLeavesTheSource)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("a.pdf");
    testutil::write_file(path, three_pages(0, 0, 0));
    const QByteArray before = testutil::read_file(path);
    // The temporary's name is taken by a folder: the write fails.
    const QString blocker = path + QStringLiteral(".rot_%1.tmp").arg(QCoreApplication::applicationPid());
    ASSERT_TRUE(QDir().mkpath(blocker));
    testutil::touch(blocker + "/keep");
    StdoutCapture capture;
    EXPECT_EQ(rotate_pdf_upright(path, 90), std::make_pair(false, 0));
    EXPECT_NE(capture.finish().find("Lỗi xoay tệp PDF"), std::string::npos);
    // The failed write must not have touched the source.
    EXPECT_EQ(testutil::read_file(path), before);
}

}  // namespace
