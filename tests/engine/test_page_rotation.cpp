/*
 * Tests rotate_pdf_upright on real files in a temporary folder. Each test writes a PDF, turns it,
 * then reads the page rotations back through MuPDF and checks the returned ok/angle/code triple,
 * what was printed and the folder's listing. Stdout is captured around each call: success must
 * print nothing, and failure must print exactly one line naming the path and the result's error
 * text. The parameter table covers accepted and refused angles. The other tests cover missing,
 * misnamed, damaged, protected, linked and special files, and a temporary name already in use.
 */
#include "engine/page_rotation.h"
#include "mupdf/mupdf_pages.h"
#include "mupdf/mupdf_text.h"
#include "support/booklet_fixtures.h"
#include "support/helpers.h"
#include "support/pdf_builder.h"
#include "support/protection_fixtures.h"
#include "support/stdout_capture.h"

#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>
#include <tuple>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Builds a three-page 200×300 PDF with one Helvetica "P" per page and the given /Rotate values, so
// the effect of a turn shows on each page.
std::string three_pages(int r0, int r1, int r2)
{
    PdfBuilder pdf;
    for (int r : {r0, r1, r2})
        pdf.add_page(200, 300, pdf_text_content("P", 20, 150, 24), pdf_helvetica_resources(),
                     "/Rotate " + std::to_string(r));
    return pdf.build();
}

// Reads each page's rotation back through MuPDF in page order. The expected values it is compared
// with are stored sums that do not wrap at 360.
std::vector<int> rotations(const QString &path)
{
    mu::Document doc = mu::Document::open(path.toStdString());
    std::vector<int> out;
    for (int i = 0; i < doc.page_count(); ++i)
        out.push_back(mu::page_rotation(doc, i));
    return out;
}

// What a turn gave back, but its reason's text.
std::tuple<bool, int, ErrorCode> shape(const RotationResult &r) { return {r.ok, r.angle, r.code}; }

// One row: the angle passed, the expected ok flag and returned angle, the page rotations expected
// afterwards, and the expected code, which is None unless given.
struct RotationCase {
    int angle;
    bool ok;
    int returned;
    std::vector<int> after;
    ErrorCode code = ErrorCode::None;
};

class Rotation : public ::testing::TestWithParam<RotationCase> {};

TEST_P(Rotation, TurnsEveryPage)
{
    QTemporaryDir dir;
    // The upper-case .PDF extension must still be accepted as a PDF name.
    const QString path = dir.filePath("hoso.PDF");
    testutil::write_file(path, three_pages(0, 90, 180));
    // Kept so the test can show later that a turn which changes nothing leaves the file byte for
    // byte.
    const QByteArray before = testutil::read_file(path);
    const RotationCase &c = GetParam();

    StdoutCapture capture;
    const RotationResult turned = rotate_pdf_upright(path, c.angle);
    const std::string printed = capture.finish();

    EXPECT_EQ(shape(turned), std::tuple(c.ok, c.returned, c.code));
    EXPECT_EQ(rotations(path), c.after);
    // Rows whose pages end as they began (a zero or full turn, or a refusal) must leave the file
    // untouched, not rewritten.
    if (c.after == std::vector<int>{0, 90, 180}) {
        EXPECT_EQ(testutil::read_file(path), before);
    }
    if (!c.ok) {
        EXPECT_EQ(printed, "Lỗi xoay tệp PDF '" + path.toStdString() + "': " + turned.error.toStdString() + "\n");
        EXPECT_FALSE(turned.error.isEmpty());
    } else {
        EXPECT_TRUE(printed.empty()) << printed;
    }
    // No temporary or backup is left beside the file, whatever the outcome.
    EXPECT_EQ(testutil::list_dir(dir.path()), QStringList{"hoso.PDF"});
}

// The rows show each angle reduced to 0, 90, 180 or 270 and added to every page's stored value
// without wrapping. For example, -90 adds 270, so 0, 90, 180 become 270, 360, 450, and 450 adds
// 90. The returned angle is the one passed, except that 0, 360 and -720 give 0 and change nothing.
// 45 is not a quarter turn and is refused with BadInput.
INSTANTIATE_TEST_SUITE_P(Cases, Rotation,
                         ::testing::Values(RotationCase{90, true, 90, {90, 180, 270}},
                                           RotationCase{-90, true, -90, {270, 360, 450}},
                                           RotationCase{180, true, 180, {180, 270, 360}},
                                           RotationCase{450, true, 450, {90, 180, 270}},
                                           RotationCase{0, true, 0, {0, 90, 180}},
                                           RotationCase{360, true, 0, {0, 90, 180}},
                                           RotationCase{-720, true, 0, {0, 90, 180}},
                                           RotationCase{45, false, 0, {0, 90, 180}, ErrorCode::BadInput}));

TEST(RotationFailures, MissingWrongNameAndUnreadable)
{
    QTemporaryDir dir;
    StdoutCapture capture;
    // A missing file is a FileSystem failure, and a .txt file that holds a PDF header is refused
    // by its name as BadInput. Neither prints anything.
    EXPECT_EQ(shape(rotate_pdf_upright(dir.filePath("missing.pdf"), 90)), std::tuple(false, 0, ErrorCode::FileSystem));
    const QString text = dir.filePath("notes.txt");
    testutil::write_file(text, std::string("%PDF-1.4 not really"));
    EXPECT_EQ(shape(rotate_pdf_upright(text, 90)), std::tuple(false, 0, ErrorCode::BadInput));
    EXPECT_TRUE(capture.finish().empty());

    // Bytes that aren't a PDF, under a .pdf name, are reported as Damaged, printed, and left as
    // they were.
    const QString junk = dir.filePath("junk.pdf");
    testutil::write_file(junk, std::string("no pdf here at all"));
    StdoutCapture again;
    const RotationResult damaged = rotate_pdf_upright(junk, 90);
    EXPECT_EQ(shape(damaged), std::tuple(false, 0, ErrorCode::Damaged));
    EXPECT_EQ(again.finish(), "Lỗi xoay tệp PDF '" + junk.toStdString() + "': " + damaged.error.toStdString() + "\n");
    EXPECT_EQ(testutil::read_file(junk), QByteArray("no pdf here at all"));
    // None of the three calls leaves anything else in the folder.
    EXPECT_EQ(testutil::list_dir(dir.path()), (QStringList{"junk.pdf", "notes.txt"}));
}

// An owner password alone: the turned file keeps its protection and reads back whole.
TEST(Rotation, OwnerPasswordFileKeepsItsProtection)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("locked.pdf");
    testutil::write_file(path, testutil::make_owner_protected_pdf({"PAGE 1", "PAGE 2"}));
    // The file's protection description, taken before the turn and compared after it. It must be
    // non-empty, so the file really is protected.
    const std::string protection = testutil::protection_of(path);
    ASSERT_NE(protection, "");
    EXPECT_EQ(shape(rotate_pdf_upright(path, 90)), std::tuple(true, 90, ErrorCode::None));
    EXPECT_EQ(rotations(path), (std::vector<int>{90, 90}));
    EXPECT_EQ(testutil::protection_of(path), protection);
    // The second page's text still yields its label 2, so the rewritten file decrypts and reads
    // whole.
    EXPECT_EQ(testutil::page_labels(mu::page_text(mu::Document::open(path.toStdString()), 1)), std::vector<int>{2});
    EXPECT_EQ(testutil::list_dir(dir.path()), QStringList{"locked.pdf"});
}

// A link or a special file is neither read (a FIFO is not waited on) nor
// replaced; a link keeps pointing at its file.
TEST(RotationFailures, LinksAndSpecialFilesAreRefused)
{
    QTemporaryDir dir;
    const QString real = dir.filePath("real.pdf");
    testutil::write_file(real, three_pages(0, 0, 0));
    const QByteArray before = testutil::read_file(real);
    // A symbolic link to the real file and a FIFO, each under a .pdf name.
    ASSERT_TRUE(QFile::link(real, dir.filePath("link.pdf")));
    ASSERT_EQ(::mkfifo(QFile::encodeName(dir.filePath("pipe.pdf")).constData(), 0600), 0);
    const struct {
        const char *name;
        const char *reason;
    } cases[] = {{"link.pdf", "là một liên kết tượng trưng, không phải tệp thường"},
                 {"pipe.pdf", "là một FIFO, không phải tệp thường"}};
    for (const auto &c : cases) {
        const QString path = dir.filePath(c.name);
        StdoutCapture capture;
        const RotationResult refused = rotate_pdf_upright(path, 90);
        // Both are refused with NotAFile and a reason naming their kind, and that same reason ends
        // the printed line.
        EXPECT_EQ(shape(refused), std::tuple(false, 0, ErrorCode::NotAFile)) << c.name;
        EXPECT_EQ(refused.error, QString::fromUtf8(c.reason)) << c.name;
        EXPECT_EQ(capture.finish(), "Lỗi xoay tệp PDF '" + path.toStdString() + "': " + c.reason + "\n");
    }
    // The link is still a link, and the file it points at is unchanged.
    EXPECT_TRUE(QFileInfo(dir.filePath("link.pdf")).isSymLink());
    EXPECT_EQ(testutil::read_file(real), before);
    EXPECT_EQ(testutil::list_dir(dir.path()), (QStringList{"link.pdf", "pipe.pdf", "real.pdf"}));
}

// A temporary's name taken by something else: a free name beside it serves, and the other stays.
TEST(RotationFailures, TakenTemporaryNameIsLeftAlone)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("a.pdf");
    testutil::write_file(path, three_pages(0, 0, 0));
    // The temporary name built from the file name and the process id is taken by a regular file.
    const QString blocker = path + QStringLiteral(".rot_%1.tmp").arg(::getpid());
    testutil::write_file(blocker, std::string("someone else's"));
    EXPECT_EQ(shape(rotate_pdf_upright(path, 90)), std::tuple(true, 90, ErrorCode::None));
    EXPECT_EQ(rotations(path), (std::vector<int>{90, 90, 90}));
    // The blocker keeps its content and its name, and no other file is left in the folder.
    EXPECT_EQ(testutil::read_file(blocker), "someone else's");
    EXPECT_EQ(testutil::list_dir(dir.path()), (QStringList{"a.pdf", QFileInfo(blocker).fileName()}));
}

}  // namespace
