// The scan and compression workers as the dialog sees them: their signals in
// order, queued to the GUI thread.

#include "pdf/sizing/size_scan.h"
#include "support/compressor_fixtures.h"
#include "support_gui/gui_helpers.h"
#include "ui/compressor/compressor_texts.h"
#include "ui/compressor/compressor_workers.h"

#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using compressor_fixture::Kind;

namespace {

// Every signal of a scan worker, as text, in arrival order.
QStringList record_scan(CompressorScanWorker &worker)
{
    // The lambdas have no context object of their own, so Qt uses the worker, which lives in the
    // GUI thread. Signals emitted from run() therefore arrive queued there, and log is only
    // touched on the GUI thread.
    QStringList log;
    QObject::connect(&worker, &CompressorScanWorker::progress_signal, [&](int cur, int total, const QString &msg) {
        log << QString("progress %1/%2 %3").arg(cur).arg(total).arg(msg);
    });
    QObject::connect(&worker, &CompressorScanWorker::page_detail_signal, [&](int i, const PdfScanReport &r) {
        log << QString("report %1 %2").arg(i).arg(r.page_details.valid ? "valid" : "invalid");
    });
    QObject::connect(&worker, &CompressorScanWorker::finished_signal, [&] { log << "finished"; });
    // Only the two scan subclasses send a file list, each with its own signature, so the cast
    // picks the matching signal. A branch scan also counts the non-PDF files.
    if (auto *branch = qobject_cast<BranchScanWorker *>(&worker))
        QObject::connect(branch, &BranchScanWorker::files_discovered_signal,
                         [&](const CompressionFileList &pdfs, const CompressionFileList &others) {
                             log << QString("found %1 + %2").arg(pdfs.size()).arg(others.size());
                         });
    else if (auto *batch = qobject_cast<BatchScanWorker *>(&worker))
        QObject::connect(batch, &BatchScanWorker::files_discovered_signal,
                         [&](const CompressionFileList &pdfs) { log << QString("found %1").arg(pdfs.size()); });
    worker.start();
    EXPECT_TRUE(guitest::wait_until([&] { return worker.isFinished(); }));
    // This pump delivers any signals still queued when the thread ended, before the log is
    // returned.
    guitest::pump(20);
    return log;
}

TEST(ScanWorkers, ListThenReportEachPdfInOrder)
{
    QTemporaryDir dir;
    // A scan of an empty folder still sends its empty list and then finished, with no progress.
    // Each temporary worker lives until the end of its full expression, after record_scan has
    // returned.
    EXPECT_EQ(record_scan(*std::make_unique<BatchScanWorker>(dir.path())), (QStringList{"found 0", "finished"}));
    EXPECT_EQ(record_scan(*std::make_unique<BranchScanWorker>(dir.path())), (QStringList{"found 0 + 0", "finished"}));

    // Three PDFs, one each under A and B and one at the top, plus two pictures. The damaged PDF is
    // still measured.
    compressor_fixture::write(dir.filePath("A/01.pdf"), Kind::Compliant);
    compressor_fixture::write(dir.filePath("A/anh.jpg"), Kind::Damaged);
    compressor_fixture::write(dir.filePath("B/02.pdf"), Kind::Damaged);
    compressor_fixture::write(dir.filePath("B/anh.png"), Kind::Damaged);
    compressor_fixture::write(dir.filePath("03.pdf"), Kind::Compliant);
    BranchScanWorker branch(dir.path());
    const QStringList log = record_scan(branch);
    // One list line, plus 3 PDFs × (progress + report), plus finished, makes 8.
    ASSERT_EQ(log.size(), 8) << log.join(" | ").toStdString();
    EXPECT_EQ(log[0], "found 3 + 2");
    for (int i = 0; i < 3; ++i) {
        // Each PDF's progress number is 1-based while its report index is 0-based.
        EXPECT_TRUE(log[1 + 2 * i].startsWith(QString("progress %1/3 Đang phân tích trang (%1/3): ").arg(i + 1)));
        EXPECT_TRUE(log[2 + 2 * i].startsWith(QString("report %1 ").arg(i)));
    }
    EXPECT_EQ(log[7], "finished");

    // A ready list: nothing is listed, the records are measured.
    CompressionFileInfo one;
    one.file_path = dir.filePath("03.pdf");
    one.rel_path = one.filename = "03.pdf";
    // Given a ready list, the worker lists nothing from disk and announces only the records it was
    // handed.
    BatchScanWorker single(dir.path(), false, CompressionFileList{one});
    EXPECT_EQ(record_scan(single), (QStringList{"found 1", "progress 1/1 Đang phân tích trang (1/1): 03.pdf",
                                                "report 0 valid", "finished"}));
}

TEST(ScanWorkers, ACancelledScanSendsNothingMore)
{
    QTemporaryDir dir;
    for (int i = 0; i < 5; ++i)
        compressor_fixture::write(dir.filePath(QString("f%1.pdf").arg(i)), Kind::PageOver);
    BatchScanWorker worker(dir.path());
    // DirectConnection runs the lambda on the worker thread at the moment progress 2 is sent, so
    // the cancel takes effect before the scan goes on. With the context &worker alone the call
    // would be queued to the GUI thread.
    QObject::connect(&worker, &CompressorScanWorker::progress_signal, &worker, [&](int cur, int, const QString &) {
        if (cur == 2)
            worker.request_cancel();
    }, Qt::DirectConnection);
    const QStringList log = record_scan(worker);
    // A cancelled scan sends no finished. Report 0 came before the cancel, and nothing arrives
    // from the third file onward.
    EXPECT_FALSE(log.contains("finished"));
    EXPECT_FALSE(log.join(' ').contains("progress 3/5"));
    EXPECT_FALSE(log.join(' ').contains("report 2"));
    EXPECT_TRUE(log.join(' ').contains("report 0"));
}

TEST(CompressWorkers, ReportThroughSignalsWithCopiesOfTheirRecords)
{
    QTemporaryDir dir;
    // One file with an over-limit page, recorded under its relative name.
    CompressionFileList files = {file_record(compressor_fixture::write(dir.filePath("a.pdf"), Kind::PageOver), "a.pdf")};
    auto worker = std::make_unique<BatchFolderCompressWorker>(dir.path(), dir.path(), files, false,
                                                              QStringLiteral("auto"), false, true, false, true);
    // Clearing the caller's list after construction checks that the worker runs from its own copy.
    files.clear();   // the worker keeps its own copy
    EXPECT_EQ(worker->_fail_text(), "❌ Không nén đạt yêu cầu");

    QStringList log;
    std::optional<CompressionRunSummary> summary;
    QObject::connect(worker.get(), &CompressWorker::file_completed_signal,
                     [&](int i, const CompressionRowResult &r) { log << QString("file %1 %2").arg(i).arg(status_word(r.status).text);
                     });
    QObject::connect(worker.get(), &CompressWorker::stats_signal,
                     [&](int, int done, int total, qint64) { log << QString("stats %1/%2").arg(done).arg(total); });
    QObject::connect(worker.get(), &CompressWorker::finished_signal,
                     [&](const CompressionRunSummary &s) { summary = s; });
    worker->start();
    // Allows up to 60 s for a real compression. Both the summary and the end of the thread are
    // awaited, so the worker is not destroyed while running.
    ASSERT_TRUE(guitest::wait_until([&] { return summary.has_value() && worker->isFinished(); }, 60000));
    EXPECT_EQ(log, (QStringList{"file 0 ✅ Đã nén đạt quy định", "stats 1/1"}));
    EXPECT_EQ(summary->success_count, 1);
    // The output is written next to its source with a numbered suffix.
    EXPECT_TRUE(QFileInfo::exists(dir.filePath("a_DaNen_001.pdf")));

    // The branch worker's only error: a target it cannot make.
    testutil::write_file(dir.filePath("blocker"), std::string("a file"));
    // "blocker" is a plain file, so the target folder beneath it cannot be created.
    BranchCopyCompressWorker branch(dir.path(), dir.filePath("blocker/C_1MB"), {}, {});
    QString error;
    bool finished = false;
    QObject::connect(&branch, &CompressWorker::error_signal, [&](const QString &e) { error = e; });
    QObject::connect(&branch, &CompressWorker::finished_signal, [&](const CompressionRunSummary &) { finished = true; });
    branch.start();
    // The error arrives and the thread ends without sending finished_signal.
    ASSERT_TRUE(guitest::wait_until([&] { return branch.isFinished() && !error.isEmpty(); }));
    EXPECT_TRUE(error.startsWith("Không thể tạo thư mục đích: "));
    EXPECT_FALSE(finished);
}

}  // namespace
