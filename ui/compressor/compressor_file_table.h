#pragma once
// Step 2 of the size tool: the listed files with their verdicts, one row a
// file in the order the scan gives, the summary above them and, below, the
// selected file's pages in a chart. It holds the records the rows show.

#include "pdf/sizing/size_records.h"
#include "ui/compressor/compressor_view.h"

#include <QFrame>

#include <vector>

class PageSizeChart;
class QLabel;
class QTableWidget;
class QTableWidgetItem;

class CompressorFileTable : public QFrame {
    Q_OBJECT
public:
    explicit CompressorFileTable(QWidget *parent = nullptr);

    // The PDFs listed, and the other files a branch copy takes along.
    const CompressionFileList &files() const { return files_; }
    const CompressionFileList &other_files() const { return others_; }
    bool empty() const { return files_.empty(); }

    // The rules and mode the rows are judged by; redraws every row.
    void judge_by(const CompressionRules &rules, CompressorMode mode);

    void clear();
    void set_files(const CompressionFileList &pdfs, const CompressionFileList &others);
    // False when the table has no such row.
    bool set_page_report(int row, const PdfScanReport &report);
    void set_result(int row, const CompressionRowResult &result);
    void clear_result(int row);

    void set_summary(const QString &rich_text);
    void select_row(int row);
    // The first row that needs work, unless one is selected already.
    void select_first_to_work();
    // Shows the selected row's pages (or none) in the inspector.
    void show_current();

private:
    friend class CompressorDialogProbe;   // tests

    void render_row(int row);
    void fill_rows();
    void fit_finding_columns();
    QTableWidgetItem *cell(const CellSpec &spec) const;
    void refresh_inspector_if_current(int row);
    bool holds(int row) const;
    QWidget *build_inspector();

    CompressionFileList files_;
    CompressionFileList others_;
    CompressionRules rules_;
    CompressorMode mode_ = CompressorMode::single;

    QLabel *lbl_summary = nullptr;
    QTableWidget *table = nullptr;
    QLabel *lbl_inspector = nullptr;
    PageSizeChart *chart = nullptr;
};
