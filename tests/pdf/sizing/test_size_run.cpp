// The size-reduction runs on generated scans: in place with undo backups, new
// files with free names, the branch copy, cancelling, and the failures that
// must leave every source as it was.

#include "pdf/sizing/size_backups.h"
#include "pdf/sizing/size_run.h"
#include "pdf/sizing/size_scan.h"
#include "pdf/sizing/size_ratio.h"
#include "mupdf/mupdf_page_index.h"
#include "mupdf/mupdf_save.h"
#include "support/compressor_fixtures.h"
#include "support/helpers.h"
#include "support/protection_fixtures.h"
#include "support/scan_fixtures.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cmath>
#include <map>

#include <sys/stat.h>
#include <unistd.h>

using compressor_fixture::Kind;

namespace {

// A record with the scan's report, as the dialog hands it to a run.
CompressionFileInfo scanned(const QString &path, const QString &rel)
{
    // file_record supplies the path and size fields. The scan then adds the page report and the
    // signed flag, which the run uses to decide whether to compress, keep or skip.
    CompressionFileInfo info = file_record(path, rel);
    const PdfScanReport report = scan_pdf_file(path);
    info.page_details = report.page_details;
    info.is_signed = report.is_signed;
    return info;
}

// The file is written under folder/name, and name is also used as the record's relative path.
CompressionFileInfo make_pdf(const QString &folder, const QString &name, Kind kind)
{
    return scanned(compressor_fixture::write(folder + "/" + name, kind), name);
}

// Everything a run reported.
struct Recorder {
    // Results are keyed by row index, so a row completed twice would overwrite its entry.
    std::map<int, CompressionRowResult> results;
    // Row indexes in the order file_completed fired. Tests use this to see which rows finished and
    // in what order.
    std::vector<int> order;
    std::vector<double> percents;
    QStringList statuses;
    // One entry per stats event, holding the event's four values as they were passed.
    std::vector<std::array<std::int64_t, 4>> stats;
    // An optional hook run after each progress event is recorded. A test can use it to throw or to
    // ask for a stop at a chosen status.
    std::function<void(double, const QString &, const QString &, const QString &)> on_progress;
    std::function<bool()> cancel = [] { return false; };
    // The control's lambda calls cancel at each check, so a test may replace cancel after
    // construction. Because it captures this, a Recorder must stay at its address while a run
    // holds its events.
    const RunControl control{{}, [this] { return cancel(); }};

    // Every callback captures this. Passing Recorder().events() straight into a run is fine
    // because the temporary lives until the run call returns.
    CompressionEvents events()
    {
        CompressionEvents e;
        e.progress = [this](double pct, const QString &status, const QString &file, const QString &detail) {
            percents.push_back(pct);
            statuses << status;
            if (on_progress)
                on_progress(pct, status, file, detail);
        };
        e.file_completed = [this](int i, const CompressionRowResult &r) {
            results[i] = r;
            order.push_back(i);
        };
        e.stats = [this](int a, int b, int c, std::int64_t d) { stats.push_back({a, b, c, d}); };
        e.control = &control;
        return e;
    }
};


// A file is compliant when its size is at most 20 MB and it reads as valid with no page over the
// default limit.
void expect_compliant(const QString &path)
{
    EXPECT_LE(QFileInfo(path).size(), MAX_20MB_BYTES) << path.toStdString();
    const PageDetails d = get_pdf_page_details(path);
    EXPECT_TRUE(d.valid) << path.toStdString();
    EXPECT_FALSE(d.has_over_page) << path.toStdString();
}

// The process id, which the backup name pattern must contain.
QString pid() { return QString::number(::getpid()); }

int mode_of(const QString &path)
{
    struct stat st;
    // lstat does not follow links, so a link reports its own mode. Only the permission bits are
    // returned, and -1 means the path could not be read.
    return ::lstat(QFile::encodeName(path).constData(), &st) == 0 ? static_cast<int>(st.st_mode & 0777) : -1;
}

// Three rows cover the three in-place outcomes. The file over 20 MB and the file with a page over
// the limit are replaced after a backup; the compliant file is left alone.
TEST(BatchCompression, InPlaceWithUndoBackups)
{
    QTemporaryDir dir;
    const QString folder = dir.filePath("ho so");
    BatchCompressJob job;
    job.folder = job.out_folder = folder;
    job.selected_level = QStringLiteral("auto");
    job.backup_folder = dir.filePath("backups");
    job.files = {make_pdf(folder, "big.pdf", Kind::Large), make_pdf(folder, "over.pdf", Kind::PageOver),
                 make_pdf(folder, "ok.pdf", Kind::Compliant)};
    ASSERT_GT(job.files[0].orig_size, MAX_20MB_BYTES);
    const auto before = testutil::snapshot_tree(folder);

    Recorder rec;
    const CompressionRunSummary s = run_batch_compression(job, rec.events());

    // Rows complete in list order, one event each, including the kept row.
    EXPECT_EQ(rec.order, (std::vector<int>{0, 1, 2}));
    for (int i : {0, 1}) {
        const CompressionRowResult &r = rec.results[i];
        const QString source = job.files[static_cast<std::size_t>(i)].file_path;
        EXPECT_EQ(r.outcome, CompressionOutcome::compressed);
        EXPECT_TRUE(r.ok);
        EXPECT_EQ(r.status, CompressionStatus::compressed);
        EXPECT_EQ(r.output_path, source);
        EXPECT_EQ(r.final_sz, QFileInfo(source).size());
        EXPECT_EQ(r.ratio_str, size_change_text(job.files[static_cast<std::size_t>(i)].orig_size, r.final_sz));
        EXPECT_TRUE(r.ratio_str.startsWith("-"));
        ASSERT_TRUE(r.page_details);
        EXPECT_FALSE(r.page_details->has_over_page);
        expect_compliant(source);
        ASSERT_TRUE(r.backup_item);
        EXPECT_EQ(r.backup_item->original, source);
        EXPECT_EQ(r.backup_item->row, i);
        // The backup name must contain the process id, two hex groups of 8 and 32 digits, and the
        // original file name escaped for the pattern, then end in .bak.
        EXPECT_TRUE(QRegularExpression(QString("^velmoran_bak_[0-9a-f]{8}_%1_[0-9a-f]{32}_%2\\.bak$")
                                           .arg(pid(), QRegularExpression::escape(QFileInfo(source).fileName())))
                        .match(QFileInfo(r.backup_item->backup).fileName())
                        .hasMatch())
            << r.backup_item->backup.toStdString();
        EXPECT_EQ(QFileInfo(r.backup_item->backup).absolutePath(), job.backup_folder);
        EXPECT_EQ(testutil::read_file(r.backup_item->backup), before.at(QFileInfo(source).fileName()));
        // Backups copy the user's files, so they are readable by the owner only. The folder
        // holding them is checked for 0700 below.
        EXPECT_EQ(mode_of(r.backup_item->backup), 0600);
    }
    EXPECT_EQ(rec.results[2].outcome, CompressionOutcome::kept_ok);
    EXPECT_TRUE(rec.results[2].ok);   // kept, not failed
    EXPECT_EQ(rec.results[2].status, CompressionStatus::kept);
    EXPECT_FALSE(rec.results[2].backup_item);
    EXPECT_EQ(mode_of(job.backup_folder), 0700);
    EXPECT_EQ(testutil::list_dir(folder), (QStringList{"big.pdf", "ok.pdf", "over.pdf"}));
    // Each backup beside its record, and nothing else: no copy left under a temporary name.
    EXPECT_EQ(testutil::list_dir(job.backup_folder).size(), 4);

    // Kept files count apart from successes, so 2 + 1 + 0 makes up the three rows.
    EXPECT_EQ(s.success_count, 2);
    EXPECT_EQ(s.kept_count, 1);
    EXPECT_EQ(s.failed_count, 0);
    EXPECT_EQ(s.total_pdf, 3);
    EXPECT_FALSE(s.was_cancelled);
    EXPECT_EQ(s.kind, CompressionRunKind::batch);
    // The overall text compares the original sizes of the successful files with the final sizes of
    // all files.
    EXPECT_EQ(s.overall_ratio_str, size_change_text(s.total_orig_success, s.total_new_all));
    EXPECT_EQ(rec.statuses.front(), "Bắt đầu nén...");
    // The final stats event has 3 in its second and third places after three files, and its last
    // place holds the bytes saved.
    EXPECT_EQ(rec.stats.back(), (std::array<std::int64_t, 4>{0, 3, 3, s.total_orig_success - s.total_new_all}));
    for (double p : rec.percents)
        EXPECT_LE(p, 100.0);

    // Undo puts the original bytes back and takes the backups away.
    for (int i : {0, 1})
        ASSERT_TRUE(restore_backup(*rec.results[i].backup_item));
    // After both restores the folder matches the snapshot byte for byte, and the backup folder is
    // empty.
    EXPECT_EQ(testutil::snapshot_tree(folder), before);
    EXPECT_TRUE(testutil::list_dir(job.backup_folder).isEmpty());
}

// In place, the file that replaces an original stands for it: as protected
// as it was, and with as many pages of their own.
TEST(BatchCompression, InPlaceResultsStandForTheirOriginals)
{
    QTemporaryDir dir;
    const QString folder = dir.filePath("ho so");
    const QString locked = folder + "/locked.pdf", alike = folder + "/alike.pdf";
    // Both files are the same scan; only one is protected with an AES-256 owner password.
    testutil::write_file(locked, testutil::protect_with_owner_password(
                                     scan_drawn_twice_pdf(1200000), testutil::OwnerCipher::Aes256));
    testutil::write_file(alike, scan_drawn_twice_pdf(1200000));
    const std::string protection = testutil::protection_of(locked);
    // An empty protection text would make the comparison after the run meaningless, so the locked
    // file must really show some protection.
    ASSERT_NE(protection, "");
    BatchCompressJob job;
    job.folder = job.out_folder = folder;
    job.selected_level = QStringLiteral("auto");
    job.backup_folder = dir.filePath("backups");
    job.files = {scanned(locked, "locked.pdf"), scanned(alike, "alike.pdf")};

    Recorder rec;
    const CompressionRunSummary s = run_batch_compression(job, rec.events());
    EXPECT_EQ(s.success_count, 2);
    for (int i : {0, 1}) {
        const QString source = job.files[static_cast<std::size_t>(i)].file_path;
        EXPECT_EQ(rec.results[i].status, CompressionStatus::compressed) << source.toStdString();
        EXPECT_EQ(rec.results[i].output_path, source);
        expect_compliant(source);
        // Each result must open and pass verification with 2 as the expected value.
        EXPECT_NO_THROW(mu::verify_pdf_file(source, 2));
        // No page of the result may repeat another, so each page keeps its own content.
        EXPECT_EQ(mu::repeated_page(mu::Document::open(source.toStdString())), std::nullopt);
    }
    // The locked file must keep the same protection after being replaced, and the unprotected file
    // must not gain any.
    EXPECT_EQ(testutil::protection_of(locked), protection);
    EXPECT_EQ(testutil::protection_of(alike), "");
}

TEST(BatchCompression, NewFilesTakeFreeNamesAndSignedFilesWaitForPermission)
{
    QTemporaryDir dir;
    const QString folder = dir.path();
    BatchCompressJob job;
    job.folder = job.out_folder = folder;
    // With overwrite off, results go to new files beside the sources, and no backups are made.
    job.is_overwrite = false;
    job.backup_folder = dir.filePath("backups");
    job.files = {make_pdf(folder, "LyLich.pdf", Kind::PageOver), make_pdf(folder, "ky.pdf", Kind::Signed)};
    const QByteArray signed_bytes = testutil::read_file(job.files[1].file_path);

    Recorder rec;
    CompressionRunSummary s = run_batch_compression(job, rec.events());
    // The new name is the stem plus "_DaNen_" and a three-digit number, starting at 001.
    EXPECT_EQ(rec.results[0].output_path, dir.filePath("LyLich_DaNen_001.pdf"));
    expect_compliant(dir.filePath("LyLich_DaNen_001.pdf"));
    // The save hint's example (see the view's tests) is the name the run wrote.
    EXPECT_FALSE(rec.results[0].backup_item);
    // Without permission a signed file is skipped rather than failed, and its ratio text is a
    // single dash.
    EXPECT_EQ(rec.results[1].outcome, CompressionOutcome::signed_skipped);
    EXPECT_TRUE(rec.results[1].is_signed_skipped);
    EXPECT_EQ(rec.results[1].status, CompressionStatus::signed_kept);
    EXPECT_EQ(rec.results[1].ratio_str, "-");
    EXPECT_EQ(rec.stats.back()[1], 2);   // a skipped file counts as done
    EXPECT_EQ(s.skipped_signed_count, 1);

    // A second run does not overwrite the first result. It takes the next free number, 002.
    run_batch_compression(job, Recorder().events());
    EXPECT_TRUE(QFileInfo::exists(dir.filePath("LyLich_DaNen_002.pdf")));

    // With permission, even in place: an unsigned copy in a new file; the signed source stays.
    job.is_overwrite = true;
    job.allow_signature_removal = true;
    // Only the signed file is rerun. Its record still carries the signed flag from the first scan.
    job.files = {job.files[1]};
    Recorder signed_run;
    s = run_batch_compression(job, signed_run.events());
    const CompressionRowResult &r = signed_run.results[0];
    EXPECT_EQ(r.outcome, CompressionOutcome::compressed);
    EXPECT_EQ(r.status, CompressionStatus::compressed_resign);
    // A file whose signature is removed always goes to a new "_CanKyLai_" name, even with
    // overwrite on, so it never takes the source's place and needs no backup.
    EXPECT_EQ(r.output_path, dir.filePath("ky_CanKyLai_001.pdf"));
    EXPECT_FALSE(r.backup_item);
    EXPECT_FALSE(sizing::_has_signature_field(r.output_path));
    EXPECT_EQ(s.unsigned_outputs_count, 1);
    // The signed source keeps its exact bytes after the run.
    EXPECT_EQ(testutil::read_file(job.files[0].file_path), signed_bytes);
    EXPECT_EQ(testutil::list_dir(folder), (QStringList{"LyLich.pdf", "LyLich_DaNen_001.pdf", "LyLich_DaNen_002.pdf",
                                                       "ky.pdf", "ky_CanKyLai_001.pdf"}));
}

TEST(BatchCompression, NoSourceIsReplacedWithoutItsBackup)
{
    QTemporaryDir dir;
    const QString folder = dir.filePath("in");
    BatchCompressJob job;
    job.folder = job.out_folder = folder;
    job.files = {make_pdf(folder, "over.pdf", Kind::PageOver)};
    const auto before = testutil::snapshot_tree(folder);

    // A backup folder that is a link (or anything but the user's own folder) is refused.
    QDir().mkpath(dir.filePath("elsewhere"));
    ASSERT_TRUE(QFile::link(dir.filePath("elsewhere"), dir.filePath("link")));
    // The backup folder is a link to another folder. The run must refuse it rather than write
    // through the link.
    job.backup_folder = dir.filePath("link");
    Recorder rec;
    CompressionRunSummary s = run_batch_compression(job, rec.events());
    // With no place for a backup the row fails as no_backup with NotAFile, and the source is not
    // compressed.
    EXPECT_EQ(rec.results[0].outcome, CompressionOutcome::failed);
    EXPECT_EQ(rec.results[0].status, CompressionStatus::no_backup);
    EXPECT_FALSE(rec.results[0].ok);
    EXPECT_EQ(rec.results[0].code, ErrorCode::NotAFile);
    EXPECT_FALSE(rec.results[0].error.isEmpty());
    EXPECT_EQ(s.failed_count, 1);
    EXPECT_EQ(s.success_count, 0);
    EXPECT_EQ(testutil::snapshot_tree(folder), before);
    // The link's target receives nothing.
    EXPECT_TRUE(testutil::list_dir(dir.filePath("elsewhere")).isEmpty());

    // An existing folder is made private; an older backup there is never written over.
    job.backup_folder = dir.filePath("backups");
    QDir().mkpath(job.backup_folder);
    ::chmod(QFile::encodeName(job.backup_folder).constData(), 0755);
    // A file that already sits in the backup folder. The run must choose another name instead of
    // replacing it.
    const QString taken = job.backup_folder + QString("/%1_0_over.pdf.bak").arg(pid());
    testutil::write_file(taken, std::string("an older backup"));
    Recorder second;
    run_batch_compression(job, second.events());
    ASSERT_TRUE(second.results[0].backup_item);
    // The new backup has its own name, the older file keeps its bytes, and the folder's mode is
    // narrowed from 0755 to 0700.
    EXPECT_NE(second.results[0].backup_item->backup, taken);
    EXPECT_EQ(testutil::read_file(taken), QByteArray("an older backup"));
    EXPECT_EQ(testutil::read_file(second.results[0].backup_item->backup), before.at("over.pdf"));
    EXPECT_EQ(mode_of(job.backup_folder), 0700);
}

TEST(BatchCompression, AFailingFileDoesNotEndTheRunAndCancelEndsItBetweenFiles)
{
    QTemporaryDir dir;
    const QString folder = dir.path();
    BatchCompressJob job;
    job.folder = job.out_folder = folder;
    job.is_overwrite = false;
    job.files = {make_pdf(folder, "a.pdf", Kind::PageOver), make_pdf(folder, "b.pdf", Kind::PageOver)};

    // Handling the first file throws (here from its page progress): it fails alone.
    Recorder rec;
    // The hook throws on a page-progress detail for a.pdf only. The run must turn that into a
    // failed row and go on to b.pdf.
    rec.on_progress = [&](double pct, const QString &, const QString &file, const QString &detail) {
        if (file == "a.pdf" && detail.startsWith("Đang xử lý trang"))
            throw std::runtime_error("disk gone");
        if (file == "b.pdf" && detail == "Đang xử lý trang 1/2") {
            // With two files each file's step is 100 / 2 = 50, so b.pdf starts at 50.
            EXPECT_DOUBLE_EQ(pct, 75.0);   // base 50 + half of its step of 50
        }
    };
    CompressionRunSummary s = run_batch_compression(job, rec.events());
    EXPECT_EQ(rec.results[0].outcome, CompressionOutcome::failed);
    EXPECT_EQ(rec.results[0].status, CompressionStatus::file_error);
    EXPECT_EQ(rec.results[0].code, ErrorCode::Failed);
    // The row's error text is the exception's message.
    EXPECT_EQ(rec.results[0].error, "disk gone");
    EXPECT_EQ(rec.results[1].outcome, CompressionOutcome::compressed);
    EXPECT_TRUE(rec.results[1].ok);
    EXPECT_EQ(s.failed_count, 1);
    EXPECT_EQ(s.success_count, 1);
    // Only b.pdf gained an output, since a.pdf failed before anything was written for it.
    EXPECT_EQ(testutil::list_dir(folder), (QStringList{"a.pdf", "b.pdf", "b_DaNen_001.pdf"}));

    // Cancelled during the first file: it is finished, the second never started.
    Recorder stopped;
    bool cancel = false;
    stopped.cancel = [&] { return cancel; };
    stopped.on_progress = [&](double, const QString &status, const QString &, const QString &) {
        // The stop is asked for on the first file's status. Cancel is checked between files, so
        // file 0 still finishes and file 1 never starts.
        cancel = cancel || status == "Đang nén tệp (1/2)";
    };
    s = run_batch_compression(job, stopped.events());
    EXPECT_EQ(stopped.order, std::vector<int>{0});
    EXPECT_EQ(stopped.results[0].outcome, CompressionOutcome::compressed);
    EXPECT_TRUE(s.was_cancelled);

    // Nothing to do.
    job.files.clear();
    // An empty job still returns a summary with zero totals.
    s = run_batch_compression(job, Recorder().events());
    EXPECT_EQ(s.total_pdf, 0);
    // With no files the overall text is "0.0%", unlike size_change_text(0, 0), which gives
    // "-0.0%".
    EXPECT_EQ(s.overall_ratio_str, "0.0%");
}

// A branch: A/01.pdf over the page limit, A/anh.jpg, B/02.pdf compliant,
// B/ky.pdf signed with pages over, note.txt.
struct Branch {
    // The temporary directory belongs to the fixture, so every path it builds is valid for the
    // fixture's lifetime.
    QTemporaryDir dir;
    QString src;
    BranchListing listing;
    BranchCompressJob job;

    Branch()
    {
        src = dir.filePath("Chi bo 1");
        compressor_fixture::write(src + "/A/01.pdf", Kind::PageOver);
        compressor_fixture::write(src + "/B/02.pdf", Kind::Compliant);
        compressor_fixture::write(src + "/B/ky.pdf", Kind::Signed);
        testutil::write_file(src + "/A/anh.jpg", std::string("a photo"));
        testutil::write_file(src + "/note.txt", std::string("a note"));
        // The second argument is passed empty here. The PDFs go to listing.pdfs and every other
        // file to listing.others.
        listing = *list_branch_files(src, {});
        for (CompressionFileInfo &info : listing.pdfs)
            info = scanned(info.file_path, info.rel_path);
        job.branch_folder = src;
        // The target comes from the same derivation the run uses, which is the canonical branch
        // path plus "_1MB".
        job.target_root = derive_branch_target(src).target;
        job.pdf_items = listing.pdfs;
        job.non_pdf_items = listing.others;
        // With compress_under_20mb off, only PDFs that fail the limits are compressed, and
        // compliant ones are copied.
        job.compress_under_20mb = false;
        job.selected_level = QStringLiteral("auto");
    }
    // Rows are numbered by position in listing.pdfs, so a relative path is found by searching that
    // list. A path that is not listed throws rather than returning a wrong row.
    const CompressionRowResult &result_of(const Recorder &rec, const QString &rel) const
    {
        for (std::size_t i = 0; i < listing.pdfs.size(); ++i)
            if (listing.pdfs[i].rel_path == rel)
                return rec.results.at(static_cast<int>(i));
        throw std::runtime_error("no such PDF");
    }
};

// The run must write only under the target. Compliant, signed and non-PDF files arrive byte for
// byte, and only the PDF over the limit is replaced by a compliant copy.
TEST(BranchCompression, CopiesTheWholeTreeAndNeverWritesTheSource)
{
    Branch b;
    // Only the canonical path plus "_1MB" is accepted as the target.
    EXPECT_EQ(b.job.target_root, QFileInfo(b.src).canonicalFilePath() + "_1MB");
    const auto before = testutil::snapshot_tree(b.src);

    Recorder rec;
    const BranchRunOutcome out = run_branch_copy_compression(b.job, rec.events());
    ASSERT_TRUE(out.summary) << out.error.toStdString();
    EXPECT_EQ(testutil::snapshot_tree(b.src), before);
    const auto copy = testutil::snapshot_tree(b.job.target_root);
    QStringList names;
    for (const auto &[name, bytes] : copy)
        names << name;
    EXPECT_EQ(names, (QStringList{"A/01.pdf", "A/anh.jpg", "B/02.pdf", "B/ky.pdf", "note.txt"}));
    EXPECT_EQ(copy.at("A/anh.jpg"), before.at("A/anh.jpg"));
    EXPECT_EQ(copy.at("note.txt"), before.at("note.txt"));
    EXPECT_EQ(copy.at("B/02.pdf"), before.at("B/02.pdf"));
    EXPECT_EQ(copy.at("B/ky.pdf"), before.at("B/ky.pdf"));
    expect_compliant(b.job.target_root + "/A/01.pdf");

    const CompressionRowResult &compressed = b.result_of(rec, "A/01.pdf");
    EXPECT_EQ(compressed.outcome, CompressionOutcome::compressed);
    EXPECT_EQ(compressed.status, CompressionStatus::compressed);
    EXPECT_TRUE(compressed.valid);
    EXPECT_EQ(b.result_of(rec, "B/02.pdf").outcome, CompressionOutcome::kept_ok);
    EXPECT_EQ(b.result_of(rec, "B/02.pdf").status, CompressionStatus::copied);
    EXPECT_EQ(b.result_of(rec, "B/ky.pdf").outcome, CompressionOutcome::signed_skipped);
    EXPECT_EQ(b.result_of(rec, "B/ky.pdf").status, CompressionStatus::signed_copied);
    for (const auto &[i, r] : rec.results)
        EXPECT_EQ(r.row, i);

    const CompressionRunSummary &s = *out.summary;
    // Success counts the compressed 01.pdf and the copied 02.pdf; the signed file is counted
    // apart, making 3 PDFs in all.
    EXPECT_EQ(s.success_count, 2);
    EXPECT_EQ(s.skipped_signed_count, 1);
    EXPECT_EQ(s.total_pdf, 3);
    EXPECT_EQ(s.total_non_pdf, 2);
    EXPECT_EQ(s.failed_non_pdf_count, 0);
    // A branch run that completes ends at exactly 100 percent.
    EXPECT_EQ(rec.percents.back(), 100.0);
    EXPECT_EQ(rec.statuses.back(), "Hoàn thành toàn bộ tiến trình nén sao chép!");

    // With permission: X_CanKyLai.pdf and no X.pdf; then a numbered name when that is taken.
    QDir(b.job.target_root).removeRecursively();
    // The first target was removed, so the stripped copy gets the plain "_CanKyLai" name. The
    // original name ky.pdf does not appear in the copy.
    b.job.allow_signature_removal = true;
    Recorder strip;
    ASSERT_TRUE(run_branch_copy_compression(b.job, strip.events()).summary);
    EXPECT_TRUE(QFileInfo::exists(b.job.target_root + "/B/ky_CanKyLai.pdf"));
    EXPECT_FALSE(QFileInfo::exists(b.job.target_root + "/B/ky.pdf"));
    EXPECT_FALSE(sizing::_has_signature_field(b.job.target_root + "/B/ky_CanKyLai.pdf"));
    EXPECT_EQ(b.result_of(strip, "B/ky.pdf").status, CompressionStatus::compressed_resign);
    // The second run finds ky_CanKyLai.pdf already there, so it takes the first numbered name,
    // 001.
    ASSERT_TRUE(run_branch_copy_compression(b.job, Recorder().events()).summary);
    EXPECT_TRUE(QFileInfo::exists(b.job.target_root + "/B/ky_CanKyLai_001.pdf"));
    EXPECT_EQ(testutil::snapshot_tree(b.src), before);
}

TEST(BranchCompression, ProgressWeighsAPdfAsTenFiles)
{
    QTemporaryDir dir;
    const QString src = dir.filePath("C");
    // Two other files plus one PDF weighted as ten make 12 units of progress.
    testutil::write_file(src + "/a.txt", std::string("a"));
    testutil::write_file(src + "/b.txt", std::string("b"));
    BranchCompressJob job;
    job.branch_folder = src;
    job.target_root = derive_branch_target(src).target;
    job.pdf_items = {make_pdf(src, "x.pdf", Kind::PageOver)};
    job.non_pdf_items = list_branch_files(src, {})->others;
    job.compress_under_20mb = false;
    Recorder rec;
    ASSERT_TRUE(run_branch_copy_compression(job, rec.events()).summary);
    std::vector<double> rounded;
    for (double p : rec.percents)
        rounded.push_back(std::round(p * 10) / 10);
    ASSERT_GE(rounded.size(), 6u);
    // After the first value of 0.1, the next three are 1, 2 and 2.5 units of 12 (8.3, 16.7, 20.8).
    // This shows the two other files are copied before the PDF is handled.
    EXPECT_EQ(std::vector<double>(rounded.begin(), rounded.begin() + 4), (std::vector<double>{0.1, 8.3, 16.7, 20.8}));
    EXPECT_EQ(std::vector<double>(rounded.end() - 2, rounded.end()), (std::vector<double>{99.9, 100.0}));
    // The values between the start and the last two come from the PDF's pages. (2 + 1) / 12 = 25.0
    // and (2 + 9.5) / 12 ≈ 95.8, and the 95.9 bound leaves room for rounding.
    for (std::size_t i = 4; i + 2 < rounded.size(); ++i) {
        EXPECT_GE(rounded[i], 25.0);   // page callbacks: from B + 1 to B + 9.5 of 12
        EXPECT_LE(rounded[i], 95.9);
    }
}

TEST(BranchCompression, CopyFailuresAreFailures)
{
    Branch b;
    // The copy's B is a file, its note.txt a folder: nothing can go there.
    QDir().mkpath(b.job.target_root + "/note.txt");
    // The target already exists with obstacles placed in it. The run still goes ahead and fails
    // only the entries that hit them.
    testutil::write_file(b.job.target_root + "/B", std::string("in the way"));
    Recorder rec;
    const BranchRunOutcome out = run_branch_copy_compression(b.job, rec.events());
    // Blocked entries fail one by one. The run itself still returns a summary.
    ASSERT_TRUE(out.summary);
    EXPECT_EQ(b.result_of(rec, "A/01.pdf").outcome, CompressionOutcome::compressed);
    for (const char *rel : {"B/02.pdf", "B/ky.pdf"}) {
        EXPECT_EQ(b.result_of(rec, rel).outcome, CompressionOutcome::failed) << rel;
        EXPECT_EQ(b.result_of(rec, rel).status, CompressionStatus::not_copied) << rel;
        EXPECT_FALSE(b.result_of(rec, rel).ok) << rel;
        // Both PDFs under B fail with NotAFile, since B in the target is a regular file, and they
        // count as neither success nor signed skip.
        EXPECT_EQ(b.result_of(rec, rel).code, ErrorCode::NotAFile) << rel;
    }
    EXPECT_EQ(out.summary->success_count, 1);
    EXPECT_EQ(out.summary->skipped_signed_count, 0);
    // Only note.txt fails among the other files, because a folder sits at its name; anh.jpg is
    // copied.
    EXPECT_EQ(out.summary->failed_non_pdf_count, 1);
    EXPECT_EQ(testutil::read_file(b.job.target_root + "/A/anh.jpg"), QByteArray("a photo"));
    EXPECT_EQ(testutil::read_file(b.job.target_root + "/B"), QByteArray("in the way"));

    // A target that cannot be made: an error, no summary.
    b.job.target_root = b.job.target_root + "/B/deeper";
    // When the target folder itself cannot be made, the run returns no summary. Nothing is
    // reported per row.
    const BranchRunOutcome refused = run_branch_copy_compression(b.job, Recorder().events());
    EXPECT_FALSE(refused.summary);
    EXPECT_FALSE(refused.ok);
    EXPECT_EQ(refused.code, ErrorCode::FileSystem);   // no folder is made under the file "B"
    EXPECT_TRUE(refused.error.startsWith("Không thể tạo thư mục đích: ")) << refused.error.toStdString();
}

TEST(BranchCompression, CancelStopsBetweenPdfs)
{
    QTemporaryDir dir;
    const QString src = dir.filePath("C");
    BranchCompressJob job;
    for (int i = 1; i <= 5; ++i)
        job.pdf_items.push_back(make_pdf(src, QString("f%1.pdf").arg(i), Kind::PageOver));
    job.branch_folder = src;
    job.target_root = derive_branch_target(src).target;
    Recorder rec;
    bool cancel = false;
    rec.cancel = [&] { return cancel; };
    rec.on_progress = [&](double, const QString &status, const QString &, const QString &) {
        // The stop is asked for when the third PDF's check begins. That PDF still completes, and
        // the fourth and fifth never start.
        if (status == "Đang kiểm tra PDF (3/5)")
            cancel = true;
    };
    const BranchRunOutcome out = run_branch_copy_compression(job, rec.events());
    ASSERT_TRUE(out.summary);
    EXPECT_TRUE(out.summary->was_cancelled);
    EXPECT_EQ(rec.order, (std::vector<int>{0, 1, 2}));
    EXPECT_EQ(rec.results[2].outcome, CompressionOutcome::compressed);
    // Only the three finished PDFs exist in the target.
    EXPECT_EQ(testutil::list_dir(job.target_root), (QStringList{"f1.pdf", "f2.pdf", "f3.pdf"}));
    // A cancelled run does not report 100 percent.
    EXPECT_LT(rec.percents.back(), 100.0);
}

// A stop asked for while the last file is compressed leaves nothing undone:
// the run is complete, not stopped, whichever run it is.
TEST(Compression, AStopDuringTheLastFileCompletesTheRun)
{
    struct Case {
        const char *name;
        bool branch;
        const char *stop_at;        // the status on which the stop is asked for
        bool completed;
    };
    // A stop during the last file's work lets the run complete. A stop earlier leaves it
    // cancelled. In the branch case the other file is copied before the PDFs, so a stop during its
    // copy leaves both PDFs undone.
    const Case cases[] = {
        {"folder, last file", false, "Đang nén tệp (2/2)", true},
        {"folder, first file", false, "Đang nén tệp (1/2)", false},
        {"branch, last PDF", true, "Đang kiểm tra PDF (2/2)", true},
        {"branch, first PDF", true, "Đang kiểm tra PDF (1/2)", false},
        {"branch, last other file", true, "Đang sao chép tài liệu & ảnh thẻ kèm theo (1/1)", false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir dir;
        const QString src = dir.filePath("C");
        const CompressionFileList pdfs = {make_pdf(src, "a.pdf", Kind::PageOver), make_pdf(src, "b.pdf", Kind::PageOver)};
        Recorder rec;
        bool cancel = false;
        rec.cancel = [&] { return cancel; };
        rec.on_progress = [&](double, const QString &status, const QString &, const QString &) {
            cancel = cancel || status == QString::fromUtf8(c.stop_at);
        };
        CompressionRunSummary s;
        if (c.branch) {
            testutil::write_file(src + "/anh.jpg", std::string("photo"));
            BranchCompressJob job;
            job.branch_folder = src;
            job.target_root = derive_branch_target(src).target;
            job.pdf_items = pdfs;
            // The single other file that gives the branch case a copy phase.
            job.non_pdf_items = {file_record(src + "/anh.jpg", "anh.jpg")};
            const BranchRunOutcome out = run_branch_copy_compression(job, rec.events());
            ASSERT_TRUE(out.summary);
            s = *out.summary;
        } else {
            BatchCompressJob job;
            job.folder = job.out_folder = src;
            job.is_overwrite = false;
            job.files = pdfs;
            s = run_batch_compression(job, rec.events());
        }
        // The stop status must actually have appeared, or a case would pass without testing
        // anything.
        EXPECT_TRUE(cancel);
        // was_cancelled is set only when work was left undone.
        EXPECT_EQ(s.was_cancelled, !c.completed);
        EXPECT_EQ(rec.order.size() == 2, c.completed);
        // For branch runs the final percent is 100 exactly when the run completes. For folder runs
        // both sides of the comparison are false, so this check only constrains branch runs.
        EXPECT_EQ(c.branch && rec.percents.back() == 100.0, c.branch && c.completed);
    }
}

TEST(BranchCompression, TargetsThatCannotTakeTheCopy)
{
    QTemporaryDir dir;
    const QString src = dir.filePath("C");
    QDir().mkpath(src + "/sub");
    const QString real = QFileInfo(src).canonicalFilePath();

    // A trailing slash on the branch does not change the derived target.
    EXPECT_EQ(derive_branch_target(src + "/").target, real + "_1MB");
    ASSERT_TRUE(QFile::link(src, dir.filePath("L")));
    EXPECT_EQ(derive_branch_target(dir.filePath("L")).target, real + "_1MB");   // from the canonical path

    // A target is refused if it is the root's target, the branch itself, any path inside the
    // branch (existing or not), or if the branch does not exist. Every refusal uses BadInput.
    const struct {
        QString branch;
        QString target;
        const char *starts;
    } refused[] = {
        {"/", "/_1MB", "Không thể dùng thư mục gốc"},
        {src, src, "Thư mục đích"},
        {src, src + "/sub", "Thư mục đích"},
        {src, src + "/new", "Thư mục đích"},
        {dir.filePath("missing"), dir.filePath("missing_1MB"), "Vui lòng chọn thư mục Chi bộ hợp lệ."},
    };
    for (const auto &r : refused) {
        const Outcome checked = check_copy_target(r.branch, r.target);
        EXPECT_FALSE(checked.ok) << r.target.toStdString();
        EXPECT_EQ(checked.code, ErrorCode::BadInput) << r.target.toStdString();
        EXPECT_TRUE(checked.error.startsWith(QString::fromUtf8(r.starts)))
            << r.target.toStdString() << ": " << checked.error.toStdString();
    }
    EXPECT_FALSE(derive_branch_target("/").ok);
    // A target beside the branch that does not yet exist is accepted.
    EXPECT_TRUE(check_copy_target(src, real + "_1MB").ok);

    // A "_1MB" that is a link (here back into the branch) is refused.
    ASSERT_TRUE(QFile::link(src, real + "_1MB"));
    // When "_1MB" already exists as a link, no target is offered: the error mentions the link, the
    // code is NotAFile, and the target is empty.
    const BranchTarget link = derive_branch_target(src);
    EXPECT_TRUE(link.error.contains("liên kết"));
    EXPECT_EQ(link.code, ErrorCode::NotAFile);
    EXPECT_TRUE(link.target.isEmpty());
    QFile::remove(real + "_1MB");
    // A regular file at that name is refused with the same code.
    testutil::write_file(real + "_1MB", std::string("a file"));
    EXPECT_EQ(derive_branch_target(src).code, ErrorCode::NotAFile);
}

// The size changes a run prints.
TEST(CompressionTexts, SizeChanges)
{
    // (12 − 25) / 25 = −0.52, shown with one decimal and a sign.
    EXPECT_EQ(size_change_text(25 * 1048576LL, 12 * 1048576LL), "-52.0%");
    EXPECT_EQ(size_change_text(100, 103), "+3.0%");
    // A result that is not larger gets a minus sign even when nothing changed, and zero sizes give
    // "-0.0%" rather than a division error.
    EXPECT_EQ(size_change_text(0, 0), "-0.0%");
    EXPECT_EQ(size_change_text(1000, 1000), "-0.0%");
    EXPECT_EQ(size_change_text(1000, 875), "-12.5%");   // rounds like printf
    // file_change_text shows no sign for zero change and gives "0.0%" when the original size is 0.
    EXPECT_EQ(file_change_text(1000, 1000), "0.0%");
    EXPECT_EQ(file_change_text(0, 50), "0.0%");
    EXPECT_EQ(file_change_text(200, 100), "-50.0%");
}

}  // namespace
