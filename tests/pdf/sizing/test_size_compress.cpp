// compress_pdf_file: levels, signed files, copies, failures and temporaries.

#include "base/thread_pool.h"
#include "mupdf/mupdf_images.h"
#include "mupdf/mupdf_page_index.h"
#include "mupdf/mupdf_pages.h"
#include "mupdf/mupdf_save.h"
#include "pdf/sizing/size_engine.h"
#include "mupdf/mupdf_text.h"
#include "support/booklet_fixtures.h"
#include "support/helpers.h"
#include "support/pdf_builder.h"
#include "support/protection_fixtures.h"
#include "support/scan_fixtures.h"
#include "support/stdout_capture.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

#include <opencv2/core.hpp>

#include <limits>

#include <sys/stat.h>

#include <functional>
#include <random>

namespace {

// Three 300 dpi A4 scans with noise (over 1 MiB each), made once.
const std::vector<std::string> &real_scans()
{
    // A function-local static, built on the first call and kept for the process, so the costly
    // encodes run once however many pages reuse them.
    static const std::vector<std::string> scans = {
        scan_jpeg(2480, 3508, true, 92, 9, 1), scan_jpeg(2480, 3508, false, 95, 12, 2),
        scan_jpeg(2480, 3508, true, 92, 9, 3)};
    return scans;
}

FixturePage real_page(int i)
{
    const auto &scans = real_scans();
    // Index i cycles through the three scans (pages 0, 3, 6 share one), and the flag passed is
    // false for i = 1, 4, 7 and true otherwise.
    return jpeg_page(scans[static_cast<std::size_t>(i) % scans.size()], 2480, 3508, i % 3 != 1);
}

// n pages of padded flat JPEGs, each stored in exactly bytes (distinct contents).
std::vector<FixturePage> padded_pages(int n, std::size_t bytes)
{
    std::vector<FixturePage> pages;
    for (int i = 0; i < n; ++i)
        pages.push_back(jpeg_page(padded_jpeg(1240, 1754, bytes, static_cast<unsigned char>(i + 1)), 1240, 1754, false));
    return pages;
}

// Each test gets a fresh temporary directory holding the input and the output; the directory and
// everything left in it go when the Folder is destroyed.
struct Folder {
    QTemporaryDir dir;
    QString in;
    QString out;
    QByteArray original;
    explicit Folder(const std::string &pdf, const char *in_name = "in.pdf", const char *out_name = "out.pdf")
    {
        in = dir.filePath(in_name);
        out = dir.filePath(out_name);
        testutil::write_file(in, pdf);
        // The bytes are read back after writing, so later checks that the input was left alone
        // compare against what is actually stored.
        original = testutil::read_file(in);
    }
    // Tests compare this listing with the exact names expected, which catches any temporary or
    // stray output a call leaves behind.
    QStringList files() const { return testutil::list_dir(dir.path()); }
};

// Checks both rules: the whole file within MAX_20MB_BYTES and no page over page_limit. Callers
// pass a larger limit when the page rule was off for the run.
void expect_compliant(const QString &path, std::int64_t page_limit = MAX_PAGE_SIZE_BYTES)
{
    EXPECT_LE(QFileInfo(path).size(), MAX_20MB_BYTES);
    const PageDetails details = get_pdf_page_details(path, page_limit);
    EXPECT_TRUE(details.valid) << details.summary_str.toStdString();
    EXPECT_FALSE(details.has_over_page) << details.summary_str.toStdString();
}

TEST(CompressPdf, ScansOverBothLimitsComeUnderThem)
{
    std::vector<FixturePage> pages;
    for (int i = 0; i < 9; ++i)
        pages.push_back(real_page(i));
    Folder f(fixture_pdf(pages));
    const std::int64_t size = f.original.size();
    ASSERT_GT(size, MAX_20MB_BYTES);
    const PageDetails before = get_pdf_page_details(f.in);
    // Every one of the nine scan pages starts over the page limit, so the result must shrink all
    // of them as well as the file.
    ASSERT_EQ(before.over_pages.size(), 9u);

    // Progress calls are recorded so the test can check they begin at (1, 9) and never leave 1..9.
    std::vector<std::pair<int, int>> calls;
    const CompressResult r =
        compress_pdf_file(f.in, f.out,
                          {.compression_level = "auto",
                           .progress_callback = [&](int cur, int total) { calls.emplace_back(cur, total); },
                           .ensure_unique = false});
    EXPECT_TRUE(r.ok);
    EXPECT_EQ(r.orig_size, size);
    EXPECT_EQ(r.actual_output_path, f.out);
    EXPECT_EQ(r.new_size, QFileInfo(f.out).size());
    expect_compliant(f.out);
    EXPECT_EQ(mu::Document::open(f.out.toStdString()).page_count(), 9);
    // The input is unchanged and only in.pdf and out.pdf remain, so no working file outlives the
    // call.
    EXPECT_EQ(testutil::read_file(f.in), f.original);
    EXPECT_EQ(f.files(), (QStringList{"in.pdf", "out.pdf"}));
    ASSERT_FALSE(calls.empty());
    EXPECT_EQ(calls.front(), std::make_pair(1, 9));
    for (const auto &[cur, total] : calls) {
        EXPECT_EQ(total, 9);
        EXPECT_GE(cur, 1);
        EXPECT_LE(cur, 9);
    }
}

TEST(CompressPdf, CompliantInputIsCopiedByteForByte)
{
    // Three pages of 300000 bytes each stay within both limits, so nothing needs compressing.
    Folder f(fixture_pdf(padded_pages(3, 300000)));
    {
        QFile in(f.in);
        ASSERT_TRUE(in.open(QIODevice::ReadOnly));
        // The input is given a fixed modification time; the check below that out.pdf shows the
        // same time proves it was copied with the input's time rather than written now.
        in.setFileTime(QDateTime::fromSecsSinceEpoch(1600000000), QFileDevice::FileModificationTime);
    }
    // A file already at the output is replaced, since ensure_unique is off.
    testutil::write_file(f.out, std::string("an older file"));
    const std::int64_t size = f.original.size();

    const CompressResult r = compress_pdf_file(f.in, f.out, {.ensure_unique = false});
    EXPECT_TRUE(r.ok);
    EXPECT_EQ(r.orig_size, size);
    EXPECT_EQ(r.new_size, size);
    EXPECT_EQ(r.actual_output_path, f.out);
    EXPECT_EQ(testutil::read_file(f.out), f.original);
    EXPECT_EQ(QFileInfo(f.out).lastModified().toSecsSinceEpoch(), 1600000000);
    EXPECT_EQ(f.files(), (QStringList{"in.pdf", "out.pdf"}));

    // One file for both: nothing written, the input named as the result.
    const CompressResult same = compress_pdf_file(f.in, f.in, {.ensure_unique = false});
    EXPECT_TRUE(same.ok);
    EXPECT_EQ(same.new_size, size);
    EXPECT_EQ(same.actual_output_path, f.in);
    EXPECT_EQ(testutil::read_file(f.in), f.original);
    EXPECT_EQ(f.files(), (QStringList{"in.pdf", "out.pdf"}));
}

TEST(CompressPdf, UniqueNamesNeverReplaceAFile)
{
    // Pages of 1200000 bytes each are over the page limit, so every call in this test has to write
    // a result.
    Folder f(fixture_pdf(padded_pages(2, 1200000)), "in.pdf", "res.pdf");
    testutil::write_file(f.out, std::string("keep me"));
    testutil::write_file(f.dir.filePath("res_001.pdf"), std::string("keep me too"));

    // res.pdf and res_001.pdf are both taken, so the first free numbered name is res_002.pdf.
    const CompressResult r = compress_pdf_file(f.in, f.out);   // level 2, unique name by default
    EXPECT_TRUE(r.ok);
    EXPECT_EQ(r.actual_output_path, f.dir.filePath("res_002.pdf"));
    expect_compliant(r.actual_output_path);
    EXPECT_EQ(testutil::read_file(f.out), QByteArray("keep me"));
    EXPECT_EQ(testutil::read_file(f.dir.filePath("res_001.pdf")), QByteArray("keep me too"));
    EXPECT_EQ(f.files(), (QStringList{"in.pdf", "res.pdf", "res_001.pdf", "res_002.pdf"}));

    // Asked to write over the input: the input stays, the result gets a free name beside it.
    const CompressResult in_place = compress_pdf_file(f.in, f.in, {.ensure_unique = false});
    EXPECT_TRUE(in_place.ok);
    EXPECT_EQ(in_place.actual_output_path, f.dir.filePath("in_001.pdf"));
    EXPECT_EQ(testutil::read_file(f.in), f.original);
    expect_compliant(in_place.actual_output_path);
    // The file is removed so that the last call's numbering depends only on the res_ names.
    QFile::remove(in_place.actual_output_path);

    // The automatic level takes the unique name once.
    const CompressResult again = compress_pdf_file(f.in, f.out, {.compression_level = CompressionLevel()});
    // res_002.pdf still exists, so res_003.pdf shows the automatic run picked one free name,
    // however many levels it tried.
    EXPECT_TRUE(again.ok);
    EXPECT_EQ(again.actual_output_path, f.dir.filePath("res_003.pdf"));
}

TEST(CompressPdf, SignedFileRefusedUnlessStrippingIsAllowed)
{
    FixtureOptions options;
    options.signature_field = true;
    options.title = "Ho so ky so";
    Folder f(fixture_pdf({real_page(0), real_page(1)}, options));
    const std::int64_t size = f.original.size();

    // Without strip_signatures a signed input is refused as BadInput, with both sizes equal to the
    // input's size and nothing written.
    const CompressResult refused =
        compress_pdf_file(f.in, f.out, {.compression_level = "auto", .ensure_unique = false});
    EXPECT_FALSE(refused.ok);
    EXPECT_EQ(refused.code, ErrorCode::BadInput);
    EXPECT_EQ(refused.failure, CompressFailure::signed_input);
    EXPECT_EQ(refused.orig_size, size);
    EXPECT_EQ(refused.new_size, size);
    EXPECT_EQ(refused.actual_output_path, f.out);
    EXPECT_EQ(f.files(), QStringList{"in.pdf"});

    // Stripping is allowed here, but the output is the input itself: the call fails and writes
    // nothing, not even the numbered name an unsigned input gets.
    const CompressResult in_place =
        compress_pdf_file(f.in, f.in, {.compression_level = "auto", .ensure_unique = false, .strip_signatures = true});
    EXPECT_FALSE(in_place.ok);
    EXPECT_EQ(in_place.new_size, size);
    EXPECT_EQ(f.files(), QStringList{"in.pdf"});

    const CompressResult stripped =
        compress_pdf_file(f.in, f.out, {.compression_level = "auto", .ensure_unique = false, .strip_signatures = true});
    EXPECT_TRUE(stripped.ok);
    EXPECT_EQ(stripped.orig_size, size);
    EXPECT_EQ(stripped.actual_output_path, f.out);
    EXPECT_EQ(stripped.new_size, QFileInfo(f.out).size());
    // The stripped result must no longer carry a signature field.
    EXPECT_FALSE(sizing::_has_signature_field(f.out));
    expect_compliant(f.out, 734003);
    EXPECT_EQ(testutil::read_file(f.in), f.original);
    EXPECT_EQ(f.files(), (QStringList{"in.pdf", "out.pdf"}));
}

TEST(CompressPdf, BadInputWritesNothing)
{
    // The good file is used only for its first third, the truncated case.
    const std::string good = fixture_pdf(padded_pages(2, 1200000));
    struct Case {
        const char *name;
        std::string bytes;
        ErrorCode code;   // when it fails
    };
    // Each case's code applies only if the reader cannot repair the bytes; a repaired file must
    // instead give a proper result.
    const std::vector<Case> cases = {{"junk", "PK\x03\x04 a zip, not a pdf", ErrorCode::Damaged},
                                     {"empty", "", ErrorCode::Damaged},
                                     {"zero_pages", zero_page_pdf(), ErrorCode::Damaged},
                                     {"encrypted", encrypted_pdf(), ErrorCode::BadInput},
                                     {"truncated", good.substr(0, good.size() / 3), ErrorCode::Damaged}};
    for (const Case &c : cases) {
        Folder f(c.bytes);
        const CompressResult r = compress_pdf_file(f.in, f.out, {.compression_level = "auto", .ensure_unique = false});
        EXPECT_EQ(testutil::read_file(f.in), f.original) << c.name;
        if (r.ok) {
            // Repaired by the reader: then a proper result.
            expect_compliant(f.out);
            EXPECT_EQ(f.files(), (QStringList{"in.pdf", "out.pdf"})) << c.name;
            continue;
        }
        EXPECT_EQ(r.code, c.code) << c.name << ": " << r.error.toStdString();
        EXPECT_EQ(r.failure, CompressFailure::unreadable_input) << c.name;
        // On failure orig_size still reports the input's byte count, and new_size is 0 because
        // nothing was produced.
        EXPECT_EQ(r.orig_size, static_cast<std::int64_t>(c.bytes.size())) << c.name;
        EXPECT_EQ(r.new_size, 0) << c.name;
        EXPECT_EQ(r.actual_output_path, f.out);
        EXPECT_EQ(f.files(), QStringList{"in.pdf"}) << c.name;
    }

    QTemporaryDir dir;
    // A missing input has no size to report, so both sizes are 0 and the code is FileSystem, with
    // the message naming the path.
    const CompressResult missing = compress_pdf_file(dir.filePath("nope.pdf"), dir.filePath("out.pdf"));
    EXPECT_FALSE(missing.ok);
    EXPECT_EQ(missing.orig_size, 0);
    EXPECT_EQ(missing.new_size, 0);
    EXPECT_EQ(missing.actual_output_path, dir.filePath("out.pdf"));
    EXPECT_EQ(missing.error, "Không tìm thấy tệp '" + dir.filePath("nope.pdf") + "'");
    EXPECT_EQ(missing.code, ErrorCode::FileSystem);
    EXPECT_TRUE(testutil::list_dir(dir.path()).isEmpty());

    // A folder or a FIFO under a PDF's name is there, but is no file to read (a FIFO is never opened).
    ASSERT_TRUE(QDir(dir.path()).mkdir("folder.pdf"));
    // Opening a FIFO for reading blocks until a writer appears, so the test would hang if the call
    // opened this one.
    ASSERT_EQ(::mkfifo(QFile::encodeName(dir.filePath("pipe.pdf")).constData(), 0600), 0);
    const std::pair<QString, const char *> specials[] = {{dir.filePath("folder.pdf"), "một thư mục"},
                                                         {dir.filePath("pipe.pdf"), "một FIFO"}};
    for (const auto &[special, kind] : specials) {
        const CompressResult r = compress_pdf_file(special, dir.filePath("out.pdf"));
        EXPECT_FALSE(r.ok);
        // The message names the path and what stands there, the same form the output checks use.
        EXPECT_EQ(r.error, "Không đọc được tệp '" + special + "': là " + kind + ", không phải tệp thường");
        EXPECT_EQ(r.code, ErrorCode::NotAFile);
    }
    // Neither refusal creates an output file.
    EXPECT_EQ(testutil::list_dir(dir.path()), (QStringList{"folder.pdf", "pipe.pdf"}));
}

TEST(CompressPdf, RulesThatAreOffAndForcedRuns)
{
    // 22 pages just under 1 MiB each: over the file limit only.
    Folder f(fixture_pdf(padded_pages(22, 1000000)));
    const std::int64_t size = f.original.size();
    // The file starts over MAX_20MB_BYTES while each page stays under the page limit, so only the
    // file rule calls for work.
    ASSERT_GT(size, MAX_20MB_BYTES);

    // With the file rule off the input already complies, so the output is a byte-for-byte copy
    // with new_size equal to size.
    const CompressResult no_file_rule =
        compress_pdf_file(f.in, f.out, {.ensure_unique = false, .enforce_20mb = false});
    EXPECT_TRUE(no_file_rule.ok);
    EXPECT_EQ(no_file_rule.new_size, size);
    EXPECT_EQ(testutil::read_file(f.out), f.original);

    // The same file with the default rules has to be shrunk under MAX_20MB_BYTES.
    const CompressResult file_rule = compress_pdf_file(f.in, f.out, {.ensure_unique = false});
    EXPECT_TRUE(file_rule.ok);
    EXPECT_LT(file_rule.new_size, MAX_20MB_BYTES);
    expect_compliant(f.out);

    // Pages over 1 MiB with the page rule off: already compliant.
    Folder g(fixture_pdf(padded_pages(2, 1200000)));
    // With the page rule off, the 1200000-byte pages no longer count against it, so again the
    // input is copied.
    const CompressResult no_page_rule =
        compress_pdf_file(g.in, g.out, {.enforce_500kb_per_page = false, .ensure_unique = false});
    EXPECT_TRUE(no_page_rule.ok);
    EXPECT_EQ(testutil::read_file(g.out), g.original);

    // Forced on a file nothing can shrink: the input itself is the result.
    Folder h(make_text_pdf({"Mot"}));
    // The input is rewritten with the page-measure save options, which leaves it in a form
    // compression cannot shrink; original is read again because that rewrite changed the bytes.
    mu::AtomicSave measured;
    measured.write = mu::page_measure_options();
    mu::save_pdf_atomic(mu::Document::open(h.in.toStdString()), h.in, measured);
    h.original = testutil::read_file(h.in);
    // Forcing makes the call try compression on a compliant file; when no candidate is smaller,
    // the output is the input's own bytes.
    const CompressResult forced = compress_pdf_file(h.in, h.out, {.compress_under_20mb = true, .ensure_unique = false});
    EXPECT_TRUE(forced.ok);
    EXPECT_EQ(forced.new_size, h.original.size());
    EXPECT_EQ(testutil::read_file(h.out), h.original);
    EXPECT_EQ(h.files(), (QStringList{"in.pdf", "out.pdf"}));
}

// Grey A4 pages of heavy noise, stored at quality 95, pixels wide as given,
// each made from its own seed.
std::vector<FixturePage> noise_pages(int count, int width, int height)
{
    // The vector is sized first so that each index fills only its own slot. cv::theRNG is per
    // thread, so seeding it with i + 1 ties each page's noise to i, not to the thread that builds
    // it.
    std::vector<FixturePage> made(static_cast<std::size_t>(count));
    pool::for_each_index(made.size(), [&](std::size_t i) {
        cv::theRNG().state = i + 1;
        made[i] = jpeg_page(scan_jpeg(width, height, false, 95, 60, static_cast<unsigned>(i + 1)), width, height, false);
    });
    return made;
}

// The width of the first page's picture.
int first_picture_width(const QString &path)
{
    mu::Document doc = mu::Document::open(path.toStdString());
    // The width of the first image listed on page 0; at(0) throws if the page has none.
    return mu::list_page_images(doc, 0).at(0).width;
}

// Files over the file limit with no page over the page limit: each level is its
// image pass and its raster, and each raster, foreseen to weigh more than the
// pictures of its level's image pass, gives up before it draws a page. After
// level 1, level 2 runs first unless level 1's pictures come to twice the file
// limit; then level 3 runs first, and level 2 only where level 3 meets the rules.
TEST(CompressPdf, AutomaticRunTriesTheLevelsLikelyToMeetTheRulesFirst)
{
    // 96 dpi pages: about 430, 380 and 280 KB each at levels 1, 2 and 3. 150 dpi:
    // about 1.07 MB, 800 and 270 KB (level 3 at 95 dpi).
    const std::vector<FixturePage> at_96 = noise_pages(104, 794, 1123);
    struct Case {
        const char *what;
        std::vector<FixturePage> pages;
        bool page_rule;
        // One entry per pass the run reports, true where that pass reached the last page.
        std::vector<bool> through;   // the passes that go through every page
        bool ok;
        int width;   // of the result's first picture
    };
    const Case cases[] = {
        // Level 1's image pass, level 2's.
        {"level 2 meets the rules, 2 first", {at_96.begin(), at_96.begin() + 52}, true, {false, true}, true, 794},
        // Level 1's, level 3's and its raster: level 2 would fall short too.
        {"no level meets them, 3 first", at_96, true, {false, true, false}, false, 0},
        // Level 1's, level 3's, level 2's; level 3's result, its pictures at 95 dpi.
        {"level 3 meets them, 3 first", noise_pages(44, 1240, 1754), false, {false, true, false}, true, 785},
    };
    for (const Case &c : cases) {
        Folder f(fixture_pdf(c.pages));
        ASSERT_GT(f.original.size(), MAX_20MB_BYTES) << c.what;
        std::vector<int> reached;   // pages each pass reported
        // A pass is counted when it reports page 1, and its entry keeps the last page it reported;
        // a pass that gives up early ends below the page count, a full pass ends equal to it.
        const CompressResult r = compress_pdf_file(
            f.in, f.out,
            {.compression_level = "auto",
             .enforce_500kb_per_page = c.page_rule,
             .progress_callback =
                 [&](int current, int) {
                     if (current == 1)
                         reached.push_back(0);
                     reached.back() = current;
                 },
             .ensure_unique = false});
        EXPECT_EQ(r.ok, c.ok) << c.what;
        ASSERT_EQ(reached.size(), c.through.size()) << c.what;
        for (std::size_t pass = 0; pass < reached.size(); ++pass)
            EXPECT_EQ(reached[pass] == static_cast<int>(c.pages.size()), c.through[pass]) << c.what << ", pass " << pass;
        if (c.ok) {
            // With the page rule off, the page limit is raised to the largest int64 so only the
            // file limit is checked.
            expect_compliant(f.out, c.page_rule ? MAX_PAGE_SIZE_BYTES : std::numeric_limits<std::int64_t>::max());
            EXPECT_EQ(r.new_size, QFileInfo(f.out).size()) << c.what;
            // The width tells which candidate was kept: 794 is the input pictures' own width; 785
            // is level 3 at 95 dpi, from 1240 pixels over 150 dpi (8.27 in) times 95 = 785.3.
            EXPECT_EQ(first_picture_width(f.out), c.width) << c.what;
            EXPECT_EQ(f.files(), (QStringList{"in.pdf", "out.pdf"})) << c.what;
        } else {
            // The error names level 3 and the weight of the best candidate, which is still over
            // the file limit.
            EXPECT_TRUE(r.error.startsWith("Không nén đạt chuẩn ở mức 3: bản tốt nhất nặng ")) << r.error.toStdString();
            EXPECT_GT(r.new_size, MAX_20MB_BYTES) << c.what;
            // A run in which no candidate complies leaves only the input behind.
            EXPECT_EQ(f.files(), QStringList{"in.pdf"}) << c.what;
        }
    }
}

TEST(CompressPdf, NoCandidateMeetingTheRulesIsNotWritten)
{
    FixturePage page = jpeg_page(scan_jpeg(1240, 1754, true, 90, 25), 1240, 1754, true);
    page.text = "Van ban";
    Folder f(fixture_pdf({page}));
    const CompressResult r =
        compress_pdf_file(f.in, f.out, {.compression_level = 3, .max_page_size_bytes = 3000, .ensure_unique = false});
    EXPECT_FALSE(r.ok);
    // 3000 bytes are shown as 2.9 KB: 3000 / 1024 = 2.93, cut to one decimal.
    EXPECT_EQ(r.error, "Không nén đạt chuẩn ở mức 3: bản tốt nhất có 1 trang trên giới hạn 2.9 KB của trang");
    EXPECT_EQ(r.code, ErrorCode::TooLarge);
    EXPECT_EQ(r.failure, CompressFailure::not_compliant);
    EXPECT_EQ(r.orig_size, f.original.size());
    // new_size reports the best candidate found, still over the 3000-byte limit, although nothing
    // was written.
    EXPECT_GT(r.new_size, 3000);
    EXPECT_EQ(testutil::read_file(f.in), f.original);
    EXPECT_EQ(f.files(), QStringList{"in.pdf"});
}

TEST(CompressPdf, AProgressCallbackThatThrowsEndsTheCallCleanly)
{
    Folder f(fixture_pdf(padded_pages(3, 1200000)));
    int calls = 0;
    // Throws on the second progress call; the exception has to leave compress_pdf_file unchanged,
    // and calls staying at 2 shows no further callback ran.
    auto stop_at_second = [&](int, int) {
        if (++calls == 2)
            throw std::runtime_error("dừng");
    };
    EXPECT_THROW(compress_pdf_file(f.in, f.out, {.progress_callback = stop_at_second, .ensure_unique = false}),
                 std::runtime_error);
    EXPECT_EQ(calls, 2);
    EXPECT_EQ(testutil::read_file(f.in), f.original);
    // The throw removes whatever working file the run had started.
    EXPECT_EQ(f.files(), QStringList{"in.pdf"});
}

// The result stands for its source: a file locked by an owner password alone
// comes out locked as it was (encryption, permissions, owner password), from
// the passes that rewrite the input as from those that build a new file (the
// per-page rebuild, the raster of pure scans); it reads back whole. A
// protection that cannot be written as it is, is refused and said; a result
// that does not read back cleanly is discarded.
TEST(CompressPdf, ResultKeepsTheProtectionAndIsCheckedFirst)
{
    // A fixed seed keeps the noise the same on every run.
    std::mt19937 rng(7);
    std::string noise(1300000, ' ');   // printable noise: a page holding it measures over 1 MiB
    for (char &ch : noise)
        ch = static_cast<char>('!' + rng() % 90);
    PdfBuilder text_and_blank;
    // The noise follows a % on its own line, so it is a comment in the content stream: the page
    // weighs over 1 MiB but draws nothing from it.
    text_and_blank.add_page(595, 842, pdf_text_content("PAGE 1", 50, 400, 36) + "\n%" + noise + "\n",
                            pdf_helvetica_resources());
    text_and_blank.add_page(595, 842, "", pdf_helvetica_resources());
    const struct {
        const char *name;
        std::string pdf;
        bool forced;   // within the limits, compressed all the same
    } cases[] = {
        {"forced, rc4-40",
         testutil::make_owner_protected_pdf({"PAGE 1", "PAGE 2"}, {.comment = std::string(400000, 'x')}), true},
        {"page over, rc4-40", testutil::make_owner_protected_pdf({"PAGE 1", "PAGE 2"}, {.comment = noise}), false},
        {"page over, aes-256",
         testutil::protect_with_owner_password(text_and_blank.build(), testutil::OwnerCipher::Aes256), false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        Folder locked(c.pdf);
        const std::string protection = testutil::protection_of(locked.in);
        // An empty protection would mean the fixture is not locked and the case proves nothing.
        ASSERT_NE(protection, "");
        const CompressResult r =
            compress_pdf_file(locked.in, locked.out, {.compress_under_20mb = c.forced, .ensure_unique = false});
        ASSERT_TRUE(r.ok) << r.error.toStdString();
        EXPECT_LT(r.new_size, r.orig_size);
        EXPECT_EQ(testutil::protection_of(locked.out), protection);
        // The output must pass the same check compress_pdf_file runs on its own candidates.
        EXPECT_NO_THROW(mu::verify_pdf_file(locked.out, 2));
        const mu::Document out = mu::Document::open(locked.out.toStdString());
        // The text of the first page still reads as page 1, so the content survived the rewrite.
        EXPECT_EQ(testutil::page_labels(mu::page_text(out, 0)), std::vector<int>{1});
        EXPECT_EQ(testutil::read_file(locked.in), locked.original);
        EXPECT_EQ(locked.files(), (QStringList{"in.pdf", "out.pdf"}));
    }
    // The passes that put the input's pages into a new file.
    Folder over(testutil::make_owner_protected_pdf({"PAGE 1", "PAGE 2"}, {.comment = noise}));
    // These two internal passes are called directly because an automatic run may not reach them
    // for these inputs.
    ASSERT_TRUE(sizing::_compress_pdf_pages_targeted(over.in, over.out));
    EXPECT_EQ(testutil::protection_of(over.out), testutil::protection_of(over.in));
    EXPECT_NO_THROW(mu::verify_pdf_file(over.out, 2));
    Folder scans(testutil::protect_with_owner_password(testutil::make_jpeg_scans_pdf(2, 300, 420),
                                                       testutil::OwnerCipher::Aes128));
    ASSERT_TRUE(sizing::_compress_pdf_single_pass(scans.in, scans.out, 72, 60));
    EXPECT_EQ(testutil::protection_of(scans.out), testutil::protection_of(scans.in));
    EXPECT_NO_THROW(mu::verify_pdf_file(scans.out, 2));

    // A protection MuPDF cannot write as it is: refused with the reason before any pass, nothing written.
    for (const auto &[part, why] : {std::pair{testutil::ClearPart::Strings, "luồng và chuỗi được mã hoá khác nhau"},
                                    std::pair{testutil::ClearPart::Metadata, "siêu dữ liệu XMP để ngoài mã hoá"}}) {
        for (const bool forced : {false, true}) {
            SCOPED_TRACE(std::string(why) + (forced ? ", within the limits" : ", page over"));
            // The forced case adds no noise, so the file is within the limits and only forcing
            // starts work; the other case puts a page over the limit. Both must be refused the
            // same way.
            Folder clear(testutil::protected_with_clear_part(part, forced ? std::string() : noise));
            const CompressResult refused =
                compress_pdf_file(clear.in, clear.out, {.compress_under_20mb = forced, .ensure_unique = false});
            EXPECT_FALSE(refused.ok);
            EXPECT_EQ(refused.failure, CompressFailure::protection_not_kept);
            EXPECT_EQ(refused.error.toStdString(), std::string("Không giữ được mã hoá của tệp khi ghi lại: ") + why);
            EXPECT_EQ(testutil::read_file(clear.in), clear.original);
            EXPECT_EQ(clear.files(), QStringList{"in.pdf"});
        }
    }

    // Its content draws text without a font: so does every candidate.
    PdfBuilder pdf;
    // The content shows text without setting a font first; the 400000-byte comment that follows
    // gives forced compression something to remove.
    pdf.add_page(595, 842, "BT (x) Tj ET\n%" + std::string(400000, 'x') + "\n");
    Folder flawed(pdf.build());
    // The verification failure is printed to stdout rather than returned, so the test captures the
    // output to see it.
    StdoutCapture capture;
    const CompressResult refused =
        compress_pdf_file(flawed.in, flawed.out, {.compress_under_20mb = true, .ensure_unique = false});
    const std::string printed = capture.finish();
    EXPECT_FALSE(refused.ok);
    EXPECT_EQ(refused.actual_output_path, flawed.out);
    EXPECT_NE(printed.find("Lỗi kiểm tra PDF đã nén: Tệp PDF vừa ghi không đạt kiểm tra '"), std::string::npos)
        << printed;
    // The printed line carries the page number and MuPDF's own message after the quoted path.
    EXPECT_NE(printed.find("': trang 1: cannot draw text since font and size not set\n"), std::string::npos) << printed;
    EXPECT_EQ(testutil::read_file(flawed.in), flawed.original);
    EXPECT_EQ(flawed.files(), QStringList{"in.pdf"});
}

// Pages alike stay pages of their own: turning one leaves the other as it was.
TEST(CompressPdf, PagesAlikeStayPagesOfTheirOwn)
{
    const auto two_pages = [](PdfBuilder &b, const std::function<std::string(PdfBuilder &)> &page_entries) {
        return build_pages_alike(b, 2, 595, 842, page_entries);
    };
    PdfBuilder twice, blank;
    // A 400000-byte string that no page refers to; dropping it is what makes the result smaller
    // than the input.
    blank.add("(" + std::string(400000, 'x') + ")");   // used by nothing: the compressed file is smaller
    const struct {
        const char *name;
        std::string pdf;
        bool forced;   // within the limits, compressed all the same
    } cases[] = {
        {"one scan drawn twice through one content", scan_drawn_twice_pdf(1200000), false},
        {"one page scanned twice", two_pages(twice, [](PdfBuilder &b) {
             const int picture =
                 b.add_stream("/Type /XObject /Subtype /Image /Width 1240 /Height 1754 /BitsPerComponent 8 "
                              "/ColorSpace /DeviceGray /Filter /DCTDecode",
                              padded_jpeg(1240, 1754, 1200000));
             return "/Contents " + std::to_string(b.add_stream("", "q 595 0 0 842 0 0 cm /Im0 Do Q")) +
                    " 0 R /Resources << /XObject << /Im0 " + std::to_string(picture) + " 0 R >> >>";
         }), false},
        {"two blank pages", two_pages(blank, [](PdfBuilder &) { return std::string(); }), true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        Folder f(c.pdf);
        const CompressResult r =
            compress_pdf_file(f.in, f.out, {.compress_under_20mb = c.forced, .ensure_unique = false});
        if (!r.ok) {
            ADD_FAILURE() << r.error.toStdString();
            continue;
        }
        EXPECT_LT(r.new_size, r.orig_size);
        EXPECT_NO_THROW(mu::verify_pdf_file(f.out, 2));
        mu::Document out = mu::Document::open(f.out.toStdString());
        ASSERT_EQ(out.page_count(), 2);
        // No page object is shared between the two pages of the result.
        EXPECT_EQ(mu::repeated_page(out), std::nullopt);
        // Rotating page 0 and finding page 1 still at 0 proves the two pages are separate objects.
        mu::set_page_rotation(out, 0, 90);
        EXPECT_EQ(mu::page_rotation(out, 0), 90);
        EXPECT_EQ(mu::page_rotation(out, 1), 0);
    }
}

// Whatever stands at the output and is not a regular file is refused before any work.
TEST(CompressPdf, OutputThatIsNoRegularFileIsRefused)
{
    Folder f(fixture_pdf(padded_pages(2, 1200000)));
    testutil::write_file(f.dir.filePath("other.pdf"), std::string("kept"));
    ASSERT_TRUE(QFile::link(f.dir.filePath("other.pdf"), f.dir.filePath("link.pdf")));
    // This link points at a file that does not exist.
    ASSERT_TRUE(QFile::link(f.dir.filePath("gone.pdf"), f.dir.filePath("dangling.pdf")));
    ASSERT_EQ(::mkfifo(QFile::encodeName(f.dir.filePath("pipe.pdf")).constData(), 0600), 0);
    ASSERT_TRUE(QDir(f.dir.path()).mkdir("folder.pdf"));
    const struct {
        QString out;
        const char *kind;
    } cases[] = {{f.dir.filePath("link.pdf"), "một liên kết tượng trưng"},
                 {f.dir.filePath("dangling.pdf"), "một liên kết tượng trưng"},
                 {f.dir.filePath("pipe.pdf"), "một FIFO"},
                 {f.dir.filePath("folder.pdf"), "một thư mục"},
                 {"/dev/null", "một thiết bị"}};
    for (const auto &c : cases) {
        const QString expected = "Không ghi được tệp '" + c.out + "': là " + c.kind + ", không phải tệp thường";
        // The check has to hold for a fixed level and for the automatic one.
        for (const CompressionLevel &level : {CompressionLevel(2), CompressionLevel()}) {
            try {
                // A refused output throws EngineError rather than returning a failed result;
                // reaching ADD_FAILURE means the call returned.
                static_cast<void>(compress_pdf_file(f.in, c.out, {.compression_level = level, .ensure_unique = false}));
                ADD_FAILURE() << c.out.toStdString();
            } catch (const EngineError &e) {
                EXPECT_EQ(e.message(), expected);
            }
        }
        // The bench command must report the same message in its JSON and exit with 1.
        const auto bench = testutil::run(testutil::bench_bin(), {"compress", f.in, c.out}, f.dir.path());
        EXPECT_EQ(bench.exit_code, 1);
        EXPECT_EQ(QJsonDocument::fromJson(bench.out).object()["error"].toString(), expected);
    }
    // The file behind the link keeps its contents, and the link is still a link.
    EXPECT_EQ(testutil::read_file(f.dir.filePath("other.pdf")), "kept");
    EXPECT_TRUE(QFileInfo(f.dir.filePath("link.pdf")).isSymLink());
    EXPECT_EQ(testutil::read_file(f.in), f.original);
    // No output or temporary appeared beside the special entries.
    EXPECT_EQ(f.files(), (QStringList{"dangling.pdf", "folder.pdf", "in.pdf", "link.pdf", "other.pdf", "pipe.pdf"}));
}

TEST(BenchCommands, PrintOneJsonObject)
{
    Folder f(fixture_pdf(padded_pages(2, 1200000)));
    const auto sizes = testutil::run(testutil::bench_bin(), {"pagesizes", f.in}, f.dir.path());
    ASSERT_EQ(sizes.exit_code, 0) << sizes.err.toStdString();
    const QJsonObject s = QJsonDocument::fromJson(sizes.out).object();
    // QJsonObject keeps its keys sorted, so this list has to name every key in that order and no
    // others.
    EXPECT_EQ(s.keys(), (QStringList{"max_page_size", "over_pages", "page_sizes", "seconds", "total_pages", "valid"}));
    EXPECT_EQ(s["total_pages"].toInt(), 2);
    EXPECT_EQ(s["over_pages"].toArray().size(), 2);
    EXPECT_TRUE(s["valid"].toBool());

    const auto run = testutil::run(testutil::bench_bin(), {"compress", f.in, f.out, "--level", "2"}, f.dir.path());
    // On failure the test prints stdout, where the command puts its JSON.
    ASSERT_EQ(run.exit_code, 0) << run.out.toStdString();
    const QJsonObject c = QJsonDocument::fromJson(run.out).object();
    EXPECT_TRUE(c["ok"].toBool());
    EXPECT_EQ(c["orig_size"].toInteger(), f.original.size());
    EXPECT_EQ(c["new_size"].toInteger(), QFileInfo(f.out).size());
    EXPECT_EQ(c["output"].toString(), f.out);
    EXPECT_TRUE(c.contains("seconds"));
    EXPECT_FALSE(c.contains("error"));

    // A refusal says why.
    FixtureOptions signed_file;
    signed_file.signature_field = true;
    // A single 300000-byte page is within both limits, yet the default options still refuse a
    // signed file, and the JSON says why.
    Folder g(fixture_pdf(padded_pages(1, 300000), signed_file));
    const auto refused = testutil::run(testutil::bench_bin(), {"compress", g.in, g.out}, g.dir.path());
    EXPECT_EQ(refused.exit_code, 1);
    const QJsonObject r = QJsonDocument::fromJson(refused.out).object();
    EXPECT_FALSE(r["ok"].toBool());
    EXPECT_EQ(r["error"].toString(), "Tệp có chữ ký số: chỉ được nén thành bản cần ký lại khi cho phép gỡ chữ ký");
}

}  // namespace
