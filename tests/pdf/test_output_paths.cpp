/*
 * Checks the output-path helpers: ensure_unique_output_path, which numbers a chosen name until it
 * names nothing on disk, and generate_default_output_path, which gives a lower-case .pdf path
 * beside a source. It also checks the remembered save folder, which remember_save_dir sets and
 * get_initial_save_path reads. That last group shares the global LAST_SAVE_DIR, so it resets it
 * before and after use.
 */
#include "pdf/output_paths.h"
#include "support/helpers.h"

#include <QDir>

#include <gtest/gtest.h>

namespace {

// One row of the numbering table: the name asked for, files created first in an empty temporary
// folder, and the name expected back.
struct UniqueCase {
    const char *chosen;
    std::vector<const char *> existing;
    const char *expected;
};

class EnsureUnique : public ::testing::TestWithParam<UniqueCase> {};

TEST_P(EnsureUnique, GivesTheFirstFreeNumberedName)
{
    QTemporaryDir dir;
    const UniqueCase &c = GetParam();
    for (const char *name : c.existing)
        testutil::touch(dir.filePath(QString::fromUtf8(name)));
    EXPECT_EQ(ensure_unique_output_path(dir.filePath(QString::fromUtf8(c.chosen))),
              dir.filePath(QString::fromUtf8(c.expected)));
}

// A free name still gets a suffix, so report.pdf gives report_001.pdf. A trailing _N is the
// counter, padded to three digits: scan_7 gives scan_007, and scan_007 with 007 and 008 taken
// gives 009. Four digits are not read as a counter (scan_1234_001), yet the counter itself may
// pass 999. Names without an extension, .hidden included, gain .pdf.
INSTANTIATE_TEST_SUITE_P(Table, EnsureUnique,
                         ::testing::Values(UniqueCase{"report.pdf", {}, "report_001.pdf"},
                                           UniqueCase{"report.pdf", {"report_001.pdf"}, "report_002.pdf"},
                                           UniqueCase{"12", {}, "12_001.pdf"},
                                           UniqueCase{"scan_7.pdf", {}, "scan_007.pdf"},
                                           UniqueCase{"scan_007.pdf", {"scan_007.pdf", "scan_008.pdf"}, "scan_009.pdf"},
                                           UniqueCase{"scan_0.pdf", {}, "scan_000.pdf"},
                                           UniqueCase{"scan_1234.pdf", {}, "scan_1234_001.pdf"},
                                           UniqueCase{"scan_999.pdf", {"scan_999.pdf"}, "scan_1000.pdf"},
                                           UniqueCase{"notes.txt", {}, "notes_001.txt"},
                                           UniqueCase{".hidden", {}, ".hidden_001.pdf"},
                                           UniqueCase{"a_b_5.pdf", {}, "a_b_005.pdf"}));

TEST(EnsureUniqueEdges, EmptyBareAndMissingFolders)
{
    EXPECT_EQ(ensure_unique_output_path(QString()), QString());

    QTemporaryDir dir;
    const QString missing = dir.filePath("no/such/folder/out_12.pdf");
    // The folder need not exist; the name is still numbered, 12 becoming 012.
    EXPECT_EQ(ensure_unique_output_path(missing), dir.filePath("no/such/folder/out_012.pdf"));

    // A folder of the candidate's name counts as taken.
    QDir(dir.path()).mkdir("x_001.pdf");
    EXPECT_EQ(ensure_unique_output_path(dir.filePath("x.pdf")), dir.filePath("x_002.pdf"));

    // A bare name stays bare (looked up in the working folder).
    const QString old_cwd = QDir::currentPath();
    QDir::setCurrent(dir.path());
    // EXPECT does not stop the test on failure, so the working folder is still restored on the
    // next line.
    EXPECT_EQ(ensure_unique_output_path("bare.pdf"), QString("bare_001.pdf"));
    QDir::setCurrent(old_cwd);
}

TEST(DefaultOutputPath, LowerCasePdfInTheSameFolder)
{
    EXPECT_EQ(generate_default_output_path(QString()), QString("So_ly_lich.pdf"));
    EXPECT_EQ(generate_default_output_path("/data/Chi bo 1/So.PDF"), QString("/data/Chi bo 1/So.pdf"));
    // Only the last extension is replaced, so .tar.gz keeps .tar.
    EXPECT_EQ(generate_default_output_path("/data/scan.tar.gz"), QString("/data/scan.tar.pdf"));
    EXPECT_EQ(generate_default_output_path("hoso"), QString("hoso.pdf"));
    EXPECT_EQ(generate_default_output_path("/x.pdf"), QString("/x.pdf"));
}

TEST(LastSaveDir, RememberedOnlyForExistingFolders)
{
    QTemporaryDir dir;
    LAST_SAVE_DIR.reset();
    const QString fallback = "/elsewhere/So_ly_lich.pdf";
    EXPECT_EQ(get_initial_save_path(fallback), fallback);

    // Neither a bare name nor a path in a missing folder is remembered.
    remember_save_dir("just_a_name.pdf");
    EXPECT_FALSE(LAST_SAVE_DIR.has_value());
    remember_save_dir(dir.filePath("missing/out.pdf"));
    EXPECT_FALSE(LAST_SAVE_DIR.has_value());

    remember_save_dir(dir.filePath("out.pdf"));
    ASSERT_TRUE(LAST_SAVE_DIR.has_value());
    EXPECT_EQ(*LAST_SAVE_DIR, dir.path());
    // The initial path keeps the fallback's file name and puts it in the remembered folder.
    EXPECT_EQ(get_initial_save_path(fallback), dir.filePath("So_ly_lich.pdf"));

    // A missing folder keeps the value; a deleted one no longer serves.
    remember_save_dir("/no/such/place/out.pdf");
    EXPECT_EQ(*LAST_SAVE_DIR, dir.path());
    const QString gone = dir.filePath("gone");
    QDir().mkpath(gone);
    // The folder is remembered while it exists and then deleted, so the stored value points
    // nowhere and the fallback comes back.
    remember_save_dir(gone + "/a.pdf");
    QDir(gone).removeRecursively();
    EXPECT_EQ(get_initial_save_path(fallback), fallback);
    LAST_SAVE_DIR.reset();
}

}  // namespace
