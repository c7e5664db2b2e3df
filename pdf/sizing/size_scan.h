#pragma once
// The size-reduction tool's scans without threads of their own: listing a
// folder or a branch tree, measuring one PDF, and measuring a list of PDFs
// several at a time while reporting them one by one in list order.

#include "pdf/sizing/size_records.h"

#include <QString>

#include <functional>
#include <optional>

using CancelCheck = std::function<bool()>;

// True for a name ending in ".pdf" in any letter case.
bool is_pdf_name(const QString &name);

// A record of a file at path, listed under root (rel_path relative to it).
CompressionFileInfo file_record(const QString &path, const QString &rel_path);

struct BranchListing {
    CompressionFileList pdfs;
    CompressionFileList others;
};

// The whole tree top-down in the file system's order: regular PDFs, and every
// other file (links are listed as other files and never followed; devices and
// pipes are left out). Absent when cancelled before a folder's files.
std::optional<BranchListing> list_branch_files(const QString &folder, const CancelCheck &cancelled);

// The regular PDFs of one folder, or of its whole tree. An unlistable folder
// lists nothing. Absent when cancelled.
std::optional<CompressionFileList> list_pdf_files(const QString &folder, bool recursive,
                                                  const CancelCheck &cancelled);

// The page report and the signature test from one opening of the file. A
// failed measure is the not-valid report "Lỗi đọc trang: ..."; a failing
// signature test counts as not signed.
PdfScanReport scan_pdf_file(const QString &path);

// Measures files[i] for every i, several at a time, and reports them in list
// order: before(i) when i is next, after(i, report) once it is measured. Stops
// at the first i for which cancelled() is true (a file being reported is
// finished first). Returns false when cancelled.
bool measure_in_order(const CompressionFileList &files, const CancelCheck &cancelled,
                      const std::function<void(int)> &before,
                      const std::function<void(int, const PdfScanReport &)> &after);
