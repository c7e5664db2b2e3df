// Output of the booklet engine: paths, the atomic write, the stamp, progress,
// failures that leave nothing behind, and the bench command.
#include "pdf/booklet/booklet_pdf_engine.h"
#include "pdf/booklet/booklet_pdf_engine_detail.h"
#include "mupdf/mupdf_compose.h"
#include "mupdf/mupdf_save.h"
#include "mupdf/mupdf_text.h"
#include "support/booklet_fixtures.h"
#include "support/helpers.h"
#include "support/odd_fixtures.h"
#include "support/pdf_builder.h"
#include "support/protection_fixtures.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <regex>

#include <sys/stat.h>

namespace {

using booklet::PdfEngineError;
using booklet::ProcessingOptions;
using booklet::OutputMode;
namespace detail = booklet::detail;

// SetUp writes a two-scan fixture and keeps its bytes, so expect_folder can also check that no
// test changed the source.
class BookletOutput : public ::testing::Test {
protected:
    void SetUp() override
    {
        input = dir.filePath("scan.pdf");
        testutil::write_file(input, testutil::make_scans_pdf(testutil::booklet_scans(2, true)));
        input_bytes = testutil::read_file(input);
    }
    QString path(const QString &name) const { return dir.filePath(name); }
    // The message of the PdfEngineError fn throws, "" when none.
    static std::string error_of(const std::function<void()> &fn)
    {
        try {
            fn();
        } catch (const PdfEngineError &e) {
            return e.what();
        }
        return "";
    }
    // Nothing in the folder but the source and the names given.
    void expect_folder(QStringList names) const
    {
        // `names` is taken by value, so adding the source and sorting leave the caller's list
        // alone. Sorting makes the comparison independent of the order the caller gave.
        names << "scan.pdf";
        names.sort();
        EXPECT_EQ(testutil::list_dir(dir.path()), names);
        EXPECT_EQ(testutil::read_file(input), input_bytes) << "source changed";
    }
    QTemporaryDir dir;
    QString input;
    QByteArray input_bytes;
};

TEST_F(BookletOutput, DefaultAndGivenPaths)
{
    // With no destination given, the result goes beside the source as the stem plus "_DaXuLy.pdf",
    // reported as a canonical path.
    const booklet::ProcessingResult first = booklet::process_pdf(input);
    EXPECT_EQ(first.output_path, QFileInfo(path("scan_DaXuLy.pdf")).canonicalFilePath());
    EXPECT_EQ(first.size_bytes, QFileInfo(first.output_path).size());
    // The first default name is now taken, so the next free name gets the suffix _01.
    const booklet::ProcessingResult second = booklet::process_pdf(input);
    EXPECT_EQ(QFileInfo(second.output_path).fileName(), "scan_DaXuLy_01.pdf");
    testutil::touch(path("scan_DaXuLy_02.pdf"));
    // _01 is taken and _02 is touched, so the next free number is _03; the helper only computes a
    // name and is called directly.
    EXPECT_EQ(QFileInfo(detail::_default_output_path(input)).fileName(), "scan_DaXuLy_03.pdf");
    // Only the last extension is dropped, in any letter case, so "a.b.PDF" keeps "a.b" as its
    // stem.
    EXPECT_EQ(QFileInfo(detail::_default_output_path(path("a.b.PDF"))).fileName(), "a.b_DaXuLy.pdf");
    const QString vietnamese = path("Sổ lý lịch Đảng viên.pdf");
    QFile::copy(input, vietnamese);
    EXPECT_EQ(QFileInfo(booklet::process_pdf(vietnamese).output_path).fileName(), "Sổ lý lịch Đảng viên_DaXuLy.pdf");

    // Missing extensions are added to the whole name; relative paths and links resolved.
    EXPECT_EQ(QFileInfo(booklet::process_pdf(input, path("plain")).output_path).fileName(), "plain.pdf");
    // ".pdf" is added whenever the name does not already end in it, in any case, so ".txt" stays
    // part of the name while "UPPER.PDF" is left unchanged.
    EXPECT_EQ(QFileInfo(booklet::process_pdf(input, path("notes.txt")).output_path).fileName(), "notes.txt.pdf");
    EXPECT_EQ(QFileInfo(booklet::process_pdf(input, path("UPPER.PDF")).output_path).fileName(), "UPPER.PDF");
    QDir(dir.path()).mkdir("real");
    QFile::link(path("real"), path("linked"));
    // The symlinked folder resolves to its canonical target, and "x" gains ".pdf".
    EXPECT_EQ(detail::_normalize_output_path(path("linked/x")), QFileInfo(path("real")).canonicalFilePath() + "/x.pdf");
    const QString cwd = QDir::currentPath();
    // The relative name resolves against the current folder, which is restored at once so later
    // tests are unaffected.
    QDir::setCurrent(path("real"));
    EXPECT_EQ(detail::_normalize_output_path("rel"), QFileInfo(path("real")).canonicalFilePath() + "/rel.pdf");
    QDir::setCurrent(cwd);
    const QByteArray home = qgetenv("HOME");
    // "~" expands from HOME, which is pointed at real/ and then restored.
    qputenv("HOME", path("real").toUtf8());
    EXPECT_EQ(detail::_normalize_output_path("~/h.pdf"), QFileInfo(path("real")).canonicalFilePath() + "/h.pdf");
    qputenv("HOME", home);
}

TEST_F(BookletOutput, RefusedDestinations)
{
    QFile::link(input, path("alias.pdf"));
    testutil::write_file(path("taken.pdf"), std::string("keep me"));
    const char *source = "The source PDF cannot be overwritten.";
    // Overwrite does not allow the source as destination, whether named directly or through the
    // alias link.
    EXPECT_EQ(error_of([&] { booklet::process_pdf(input, input, std::nullopt, true); }), source);
    EXPECT_EQ(error_of([&] { booklet::process_pdf(input, path("alias.pdf"), std::nullopt, true); }), source);
    // "scan" becomes scan.pdf after ".pdf" is added, which is the source itself.
    EXPECT_EQ(error_of([&] { booklet::process_pdf(input, path("scan")); }), source);   // .pdf added
    EXPECT_EQ(error_of([&] { booklet::process_pdf(input, path("missing/out.pdf")); }), "Output directory does not exist.");
    EXPECT_EQ(error_of([&] { booklet::process_pdf(input, path("taken.pdf")); }),
              "Output already exists; pass overwrite=True to replace it.");
    // Refused runs leave an existing file's bytes as they were.
    EXPECT_EQ(testutil::read_file(path("taken.pdf")), "keep me");
    expect_folder({"alias.pdf", "taken.pdf"});

    // With overwrite the file is replaced by the complete result.
    const booklet::ProcessingResult r = booklet::process_pdf(input, path("taken.pdf"), std::nullopt, true);
    // The two-scan fixture with the first scan whole gives the cover and one spread.
    EXPECT_EQ(r.output_pages, 2);
    EXPECT_EQ(mu::Document::open(path("taken.pdf").toStdString()).page_count(), 2);
    // Replacing the file leaves no temporary or partial file beside it.
    expect_folder({"alias.pdf", "taken.pdf"});
}

// Each refusal carries its kind beside its text: what the input or the
// destination is, or what went wrong on the way.
TEST_F(BookletOutput, RefusalsCarryTheirKind)
{
    testutil::write_file(path("taken.pdf"), std::string("keep me"));
    testutil::write_file(path("broken.pdf"), std::string("%PDF-1.4 not really"));
    testutil::write_file(path("notes.txt"), std::string("text"));
    // Mirrors error_of but returns the error code, or ErrorCode::None when nothing is thrown.
    const auto code_of = [](const std::function<void()> &fn) {
        try {
            fn();
        } catch (const PdfEngineError &e) {
            return e.code();
        }
        return ErrorCode::None;
    };
    const struct {
        const char *name;
        std::function<void()> run;
        ErrorCode code;
    } cases[] = {
        {"taken", [&] { booklet::process_pdf(input, path("taken.pdf")); }, ErrorCode::NameTaken},
        {"no folder", [&] { booklet::process_pdf(input, path("missing/out.pdf")); }, ErrorCode::FileSystem},
        {"source", [&] { booklet::process_pdf(input, input, std::nullopt, true); }, ErrorCode::BadInput},
        {"not a pdf name", [&] { booklet::process_pdf(path("notes.txt"), path("o.pdf")); }, ErrorCode::BadInput},
        {"corrupt", [&] { booklet::process_pdf(path("broken.pdf"), path("o.pdf")); }, ErrorCode::Damaged},
    };
    // The case name is printed with any mismatch.
    for (const auto &c : cases)
        EXPECT_EQ(code_of(c.run), c.code) << c.name;
    // The failed inputs are untouched, and no o.pdf was made.
    expect_folder({"broken.pdf", "notes.txt", "taken.pdf"});
}

TEST_F(BookletOutput, StampAndVectorContent)
{
    const booklet::ProcessingResult r = booklet::process_pdf(input, path("out.pdf"));
    const mu::Document out = mu::Document::open(r.output_path.toStdString());
    // These metadata fields are expected with fixed values in the output, whatever the source
    // carries.
    EXPECT_EQ(mu::metadata(out, "info:Title"), "Hồ Sơ Đảng Viên - VELMORAN");
    EXPECT_EQ(mu::metadata(out, "info:Author"), "VELMORAN");
    EXPECT_EQ(mu::metadata(out, "info:Subject"), "Chuẩn hóa & Xử lý Hồ sơ Tự động");
    EXPECT_EQ(mu::metadata(out, "info:Keywords"), "Velmoran, PDF, Hồ Sơ Đảng Viên");
    EXPECT_EQ(mu::metadata(out, "info:Creator"), "VELMORAN");
    EXPECT_EQ(mu::metadata(out, "info:Producer"), "VELMORAN");
    // Pages are drawn, not pictured: the labels are still text.
    EXPECT_EQ(testutil::page_labels(mu::page_text(out, 1, true)), (std::vector<int>{2, 3}));
}

// A file locked only against changes is read, and its booklet keeps the lock;
// a lock that cannot be written as it is gives no booklet, and says why.
TEST_F(BookletOutput, OwnerProtectedInputKeepsItsProtection)
{
    ProcessingOptions o;
    // Cut the first scan and write single pages.
    o.keep_first_source_page_intact = false;
    o.output_mode = OutputMode::SinglePages;
    for (const auto &c : testutil::write_owner_protected_sources(dir.path())) {
        SCOPED_TRACE(c.name);
        // A fixture without protection would make the equality check on the output trivially true.
        ASSERT_NE(c.protection, "");
        const booklet::ProcessingResult r = booklet::process_pdf(c.path, path(QString(c.name) + "-out.pdf"), o);
        EXPECT_EQ(r.output_pages, 4);
        EXPECT_EQ(testutil::protection_of(r.output_path), c.protection);
        EXPECT_NO_THROW(mu::verify_pdf_file(r.output_path, 4));
        const mu::Document out = mu::Document::open(r.output_path.toStdString());
        EXPECT_EQ(mu::metadata(out, "info:Title"), "Hồ Sơ Đảng Viên - VELMORAN");
        std::vector<int> labels;
        // All labels from every page are gathered and sorted, so the check does not depend on
        // which page holds them.
        for (int p = 0; p < out.page_count(); ++p)
            for (int label : testutil::page_labels(mu::page_text(out, p, true)))
                labels.push_back(label);
        std::sort(labels.begin(), labels.end());
        EXPECT_EQ(labels, (std::vector<int>{1, 2}));
    }
    // A protection that cannot be written as it is: no booklet, and the reason.
    const QString clear = path("clear.pdf");
    testutil::write_file(clear, testutil::protected_with_clear_part(testutil::ClearPart::Strings));
    const std::string error = error_of([&] { booklet::process_pdf(clear, path("clear-out.pdf"), o); });
    // Matched as a substring, so the message may carry more text around it.
    EXPECT_NE(error.find("không giữ được mã hoá của tệp: luồng và chuỗi được mã hoá khác nhau"), std::string::npos)
        << error;
    EXPECT_FALSE(QFileInfo::exists(path("clear-out.pdf")));
}

// A written booklet that does not read back as its scans read is refused
// before it takes the destination's place: an existing output keeps its
// bytes, a new one is not made, nothing is left beside them, and the error
// names the file and the written page. Here the scans draw a form whose
// stray predictor the save makes its own: the copy reads as garbage.
TEST_F(BookletOutput, AWrittenOutputThatFailsItsCheckReplacesNothing)
{
    const QString source = path("stray.pdf");
    testutil::write_file(source, odd::stray_predictor_pdf({"PAGE 1", "PAGE 2"}));
    const QByteArray source_bytes = testutil::read_file(source);
    {
        // Inside this block, checks that the source reads with no fault and no warning, so any
        // failure later belongs to the written copy; the block closes the document before
        // processing.
        const mu::Document scans = mu::Document::open(source.toStdString());
        for (int scan = 0; scan < 2; ++scan) {
            const mu::PageReading reading = scans.read_page(scan);
            ASSERT_EQ(reading.fault, "");
            ASSERT_EQ(reading.warnings, std::vector<std::string>{});
        }
    }
    testutil::write_file(path("taken.pdf"), std::string("older"));
    for (const char *name : {"taken.pdf", "new.pdf"}) {
        SCOPED_TRACE(name);
        // The error names the destination by its canonical path.
        const QString out = QFileInfo(dir.path()).canonicalFilePath() + "/" + name;
        try {
            // Overwrite is on, so taken.pdf is not refused as taken; only the check of the written
            // file can stop the run.
            booklet::process_pdf(source, path(name), std::nullopt, true);
            ADD_FAILURE() << "written";
        } catch (const PdfEngineError &e) {
            EXPECT_EQ(e.code(), ErrorCode::Damaged);
            const std::string told = e.what();
            // The message must start with this exact prefix and go on to give a reason.
            const std::string start = "Page 1 of the written PDF '" + out.toStdString() + "' failed its check: ";
            EXPECT_EQ(told.substr(0, start.size()), start) << told;
            EXPECT_GT(told.size(), start.size());
        }
    }
    // Both the old destination and the source keep their bytes.
    EXPECT_EQ(testutil::read_file(path("taken.pdf")), "older");
    EXPECT_EQ(testutil::read_file(source), source_bytes);
    expect_folder({"stray.pdf", "taken.pdf"});
}

// Scans that MuPDF reads with a warning of no damage split as any others:
// each written page is held to the warnings of the scans it draws, also where
// a shared font warns only for the first scan read while it is loaded and
// the first written page draws another. The output is sound for qpdf too.
TEST_F(BookletOutput, ScansReadWithAWarningOfNoDamageStillSplit)
{
    // The test fails, rather than being skipped, when qpdf cannot be found.
    const QString qpdf = QStandardPaths::findExecutable("qpdf");
    ASSERT_FALSE(qpdf.isEmpty()) << "qpdf is not installed (scripts/packages.txt)";
    const std::vector<std::string> labels{"PAGE 1", "PAGE 2", "PAGE 3", "PAGE 4"};
    const struct {
        const char *name;
        std::string bytes;
    } sources[] = {
        {"no font set", odd::no_font_set_pdf(labels)},
        {"transfer function", odd::transfer_function_pdf(labels)},
        {"unknown font type", odd::unknown_font_type_pdf(labels)},
    };
    ProcessingOptions later_scans;   // pages 2 to 5 of 8: scans 2 and 3 only
    later_scans.output_mode = OutputMode::SinglePages;
    later_scans.keep_first_source_page_intact = false;
    later_scans.content_page_start = 2;
    later_scans.content_page_end = 5;
    const struct {
        const char *name;
        ProcessingOptions options;
        int pages;
    } runs[] = {{"defaults", {}, 4}, {"later scans alone", later_scans, 4}};
    for (const auto &s : sources) {
        const QString in = path(QString(s.name) + ".pdf");
        testutil::write_file(in, s.bytes);
        // Each source must really warn on its first scan, or the test would prove nothing.
        ASSERT_NE(mu::Document::open(in.toStdString()).read_page(0).warnings, std::vector<std::string>{}) << s.name;
        for (const auto &r : runs) {
            SCOPED_TRACE(std::string(s.name) + ", " + r.name);
            const QString out = path(QString(s.name) + " " + r.name + ".pdf");
            // A refusal is recorded as a failure, and the qpdf check is skipped for that output.
            try {
                EXPECT_EQ(booklet::process_pdf(in, out, r.options).output_pages, r.pages);
            } catch (const PdfEngineError &e) {
                ADD_FAILURE() << e.what();
                continue;
            }
            // qpdf must accept every written booklet with exit code 0.
            const testutil::RunResult check = testutil::run(qpdf, {"--check", out}, dir.path());
            EXPECT_EQ(check.exit_code, 0) << check.out.toStdString() << check.err.toStdString();
        }
    }
}

// Pictures of the scans are written once, however many pieces show them.
TEST_F(BookletOutput, ScanPicturesAreSharedNotCopied)
{
    const QString jpeg = path("jpeg.pdf");
    // Four JPEG scans, 300 × 420.
    testutil::write_file(jpeg, testutil::make_jpeg_scans_pdf(4, 300, 420));
    for (const char *mode : {"paired_spreads", "single_pages"}) {
        SCOPED_TRACE(mode);
        ProcessingOptions o;
        // Parses the same option strings the bench command takes.
        o.output_mode = booklet::parse_option<booklet::OutputMode>(mode);
        o.keep_first_source_page_intact = false;
        const booklet::ProcessingResult r = booklet::process_pdf(jpeg, path(QString(mode) + ".pdf"), o);
        // With the first scan cut, four scans give eight halves: eight single pages or four
        // spreads.
        EXPECT_EQ(r.output_pages, std::string(mode) == "single_pages" ? 8 : 4);
        // Integer arithmetic allows at most 5 % growth: a 100000-byte source allows 105000 bytes.
        EXPECT_LE(r.size_bytes, QFileInfo(jpeg).size() * 105 / 100);
        const std::string bytes = testutil::read_file(r.output_path).toStdString();
        const std::regex image("/Subtype\\s*/Image");
        // One image object per scan in the raw bytes, whatever the number of pages that show it.
        EXPECT_EQ(std::distance(std::sregex_iterator(bytes.begin(), bytes.end(), image), std::sregex_iterator()), 4);
    }
}

TEST_F(BookletOutput, ProgressReports)
{
    std::vector<std::pair<QString, int>> reports;
    booklet::process_pdf(input, path("out.pdf"), std::nullopt, false, RunControl([&](const RunStep &step) {
                             // Progress is always reported out of 100.
                             EXPECT_EQ(step.total, 100);
                             reports.emplace_back(step.message, step.current);
                         }));
    // Default run of two scans: one opening step, two steps each for normalizing, cutting and
    // merging, then writing and completion.
    const std::vector<std::pair<QString, int>> expected = {
        {"Opening PDF", 2},         {"Normalizing source page 1/2", 18}, {"Normalizing source page 2/2", 28},
        {"Cutting source page 1/2", 39}, {"Cutting source page 2/2", 50},  {"Merging output page 1/2", 70},
        {"Merging output page 2/2", 85}, {"Writing output PDF", 92},       {"Completed", 100},
    };
    EXPECT_EQ(reports, expected);

    ProcessingOptions single;
    single.output_mode = OutputMode::SinglePages;
    std::vector<QString> messages;
    double last = 0;
    bool rising = true;
    booklet::process_pdf(input, path("single.pdf"), single, false, RunControl([&](const RunStep &step) {
                             messages.push_back(step.message);
                             // Stays true only if no report goes below the one before it.
                             rising = rising && step.current >= last;
                             last = step.current;
                         }));
    EXPECT_TRUE(rising);
    EXPECT_EQ(last, 100);
    // Index 0 is opening, 1–2 normalizing, 3–4 cutting, so index 5 is the first of the three
    // single pages.
    EXPECT_EQ(messages[5], "Creating output page 1/3");
    EXPECT_EQ(messages[7], "Creating output page 3/3");
}

// A callback that throws stops the run at that report: a clear error, no
// output, no temporary file, the source as it was; MuPDF keeps working.
TEST_F(BookletOutput, ThrowingCallbackLeavesNothingBehind)
{
    // Eight reports come before "Completed" in the default run's list, so each index 0..7 is tried
    // once.
    const int reports_before_completed = 8;
    for (int stop = 0; stop < reports_before_completed; ++stop) {
        SCOPED_TRACE("stop at report " + std::to_string(stop));
        int seen = 0;
        const std::string message = error_of([&] {
            booklet::process_pdf(input, path("out.pdf"), std::nullopt, false, RunControl([&](const RunStep &) {
                                     if (seen++ == stop)
                                         throw std::runtime_error("cancelled by the user");
                                 }));
        });
        // The callback's message comes back wrapped with a fixed prefix.
        EXPECT_EQ(message, "PDF processing failed: cancelled by the user");
        // No output, partial file or change to the source after any stop.
        expect_folder({});
    }
    // Once the output is in place, a failing last report does not undo the success.
    const booklet::ProcessingResult r =
        booklet::process_pdf(input, path("out.pdf"), std::nullopt, false, RunControl([&](const RunStep &step) {
                                 // A throw at "Completed" comes after the output is in place, and
                                 // the result is still returned.
                                 if (step.message == "Completed")
                                     throw std::runtime_error("too late");
                             }));
    EXPECT_EQ(r.output_pages, 2);
    expect_folder({"out.pdf"});
}

// A cancel asked for at any step before "Writing output PDF" ends the run with
// RunCancelled and nothing written; from that step on the run goes to its end.
TEST_F(BookletOutput, ACancelIsTakenUntilTheOutputIsWritten)
{
    // Index of "Writing output PDF" in the default report list; the loop also covers "Completed"
    // at 8.
    const int writing_step = 7;
    for (int stop = 0; stop <= writing_step + 1; ++stop) {
        SCOPED_TRACE("cancel at report " + std::to_string(stop));
        int seen = 0;
        RunControl *self = nullptr;
        // The callback needs the control it belongs to, so it reaches it through `self`, which is
        // set before the run begins.
        RunControl control([&](const RunStep &) {
            if (seen++ == stop)
                self->request_cancel();
        });
        self = &control;
        if (stop < writing_step) {
            // Overwrite is on, so the out.pdf written by a later iteration does not block the next
            // one.
            EXPECT_THROW(booklet::process_pdf(input, path("out.pdf"), std::nullopt, true, control), RunCancelled);
            // No report follows the one that asked for the cancel.
            EXPECT_EQ(seen, stop + 1);
            EXPECT_EQ(control.phase(), RunPhase::Working);
            expect_folder({});
        } else {
            EXPECT_EQ(booklet::process_pdf(input, path("out.pdf"), std::nullopt, true, control).output_pages, 2);
            // A cancel asked for from the writing step on leaves cancelled() false and the phase
            // at Committing.
            EXPECT_EQ(control.phase(), RunPhase::Committing);
            EXPECT_FALSE(control.cancelled());
            expect_folder({"out.pdf"});
        }
    }
}

// A destination that appears while the result is written is never replaced.
TEST_F(BookletOutput, OutputCreatedMeanwhileIsNotReplaced)
{
    testutil::write_file(path("out.pdf"), std::string("another process"));
    testutil::write_file(path(".out.partial.pdf"), std::string("finished result"));
    // Called directly with overwrite off: a destination that already exists is refused, and its
    // bytes stay.
    EXPECT_EQ(error_of([&] { detail::_commit_output(path(".out.partial.pdf"), path("out.pdf"), false); }),
              "Output was created by another process.");
    EXPECT_EQ(testutil::read_file(path("out.pdf")), "another process");

    // A free destination takes the finished bytes, and no partial file remains.
    detail::_commit_output(path(".out.partial.pdf"), path("new.pdf"), false);
    EXPECT_EQ(testutil::read_file(path("new.pdf")), "finished result");
    expect_folder({"new.pdf", "out.pdf"});
}

// What stands at the output and is not a regular file is never written through or replaced.
TEST_F(BookletOutput, OutputThatIsNoRegularFileIsRefused)
{
    QDir(dir.path()).mkpath("folder.pdf/inside");
    testutil::write_file(path("elsewhere.pdf"), std::string("kept"));
    // A link to a file that does not exist; with the other link and the pipe below, none is a
    // regular file.
    ASSERT_TRUE(QFile::link(path("gone.pdf"), path("dangling.pdf")));
    ASSERT_TRUE(QFile::link(path("elsewhere.pdf"), path("link.pdf")));
    ASSERT_TRUE(QFile::link(input, path("to_source.pdf")));
    ASSERT_EQ(::mkfifo(QFile::encodeName(path("pipe.pdf")).constData(), 0600), 0);
    // Each non-regular destination is refused with overwrite off and on.
    for (const char *name : {"folder.pdf", "dangling.pdf", "link.pdf", "pipe.pdf"})
        for (bool overwrite : {false, true})
            EXPECT_EQ(error_of([&] { booklet::process_pdf(input, path(name), std::nullopt, overwrite); }),
                      "Output exists and is not a regular file.")
                << name << overwrite;
    // A link that leads to the source is the source.
    for (bool overwrite : {false, true})
        EXPECT_EQ(error_of([&] { booklet::process_pdf(input, path("to_source.pdf"), std::nullopt, overwrite); }),
                  "The source PDF cannot be overwritten.");
    // Every refused target is left as it was.
    EXPECT_TRUE(QFileInfo(path("folder.pdf/inside")).isDir());
    EXPECT_TRUE(QFileInfo(path("dangling.pdf")).isSymLink());
    EXPECT_EQ(testutil::read_file(path("elsewhere.pdf")), "kept");
    EXPECT_EQ(QFileInfo(path("pipe.pdf")).isFile(), false);
    expect_folder({"dangling.pdf", "elsewhere.pdf", "folder.pdf", "link.pdf", "pipe.pdf", "to_source.pdf"});
}

TEST_F(BookletOutput, BenchCommand)
{
    const QString bench = testutil::bench_bin();
    ASSERT_FALSE(bench.isEmpty());
    // The bench takes the input, the output and repeated "--set key=value" pairs, and prints JSON
    // on stdout.
    const testutil::RunResult ok =
        testutil::run(bench,
                      {"booklet", input, path("b.pdf"), "--set", "output_mode=single_pages", "--set",
                       "keep_first_source_page_intact=false", "--set", "content_page_start=2"},
                      dir.path());
    ASSERT_EQ(ok.exit_code, 0) << ok.out.toStdString() << ok.err.toStdString();
    const auto json = nlohmann::json::parse(ok.out.toStdString());
    EXPECT_EQ(json["output_path"], QFileInfo(path("b.pdf")).canonicalFilePath().toStdString());
    // First scan cut, so two scans give four content pages; starting at page 2 leaves three single
    // pages.
    EXPECT_EQ(json["output_pages"], 3);
    EXPECT_EQ(json["logical_pages"], 3);
    EXPECT_EQ(json["source_content_pages"], 4);
    EXPECT_EQ(json["size_bytes"], QFileInfo(path("b.pdf")).size());
    EXPECT_TRUE(json["seconds"].is_number());

    const struct {
        QStringList args;
        std::string error;
    } failures[] = {
        {{"booklet", input, path("b.pdf")}, "Output already exists; pass overwrite=True to replace it."},
        {{"booklet", input, path("c.pdf"), "--set", "cut_percent=99"}, "cut_percent must be between 5 and 95."},
        {{"booklet", input, path("c.pdf"), "--set", "split_mode=diagonal"}, "Unsupported split_mode."},
        {{"booklet", input, path("c.pdf"), "--set", "content_page_start=0", "--set", "output_mode=x"},
         "Unsupported output_mode."},
        {{"booklet", input, path("c.pdf"), "--set", "colour=red"}, "unknown option in --set colour=red"},
        {{"booklet", input, path("c.pdf"), "--set", "content_page_end=two"}, "bad value in --set content_page_end=two"},
    };
    // Each bad call must exit with 1 and a JSON error; the case with two bad settings expects the
    // output_mode message.
    for (const auto &f : failures) {
        const testutil::RunResult r = testutil::run(bench, f.args, dir.path());
        EXPECT_EQ(r.exit_code, 1);
        EXPECT_EQ(nlohmann::json::parse(r.out.toStdString())["error"], f.error);
    }
    // No failing call wrote c.pdf.
    EXPECT_FALSE(QFile::exists(path("c.pdf")));
}

}  // namespace
