#pragma once
// Member-folder fixtures: PDFs of chosen page sizes or of an exact file size,
// small images, and a whole unit with the usual findings.

#include <QString>
#include <QStringList>

#include <cstdint>
#include <string>
#include <vector>

namespace memberfix {

// One page per entry, each a padded JPEG stored in about that many bytes.
std::string pdf_with_pages(const std::vector<std::size_t> &page_bytes);
// A PDF of exactly total bytes over the given number of equal pages.
std::string pdf_of_size(std::int64_t total, int pages);
// A small colour picture encoded by extension (".png", ".bmp", ".tif", ...).
std::string encoded_image(const char *ext, int width = 48, int height = 64);
// A TIFF of several pages, written to path.
void write_multipage_tiff(const QString &path, int pages);

// Names of the generated unit (relative to its root).
inline constexpr const char *CELL_1 = "Chi bộ 1";
inline constexpr const char *CELL_2 = "Chi bộ 2";
inline constexpr const char *MEMBER_A = "012345678901_Nguyen Van A";    // fixable findings
inline constexpr const char *MEMBER_BAD = "12345_Sai ten";               // invalid name, in cell 1
inline constexpr const char *MEMBER_A2 = "012345678901_Nguyen Van An";  // same number, cell 2, compliant
inline constexpr const char *MEMBER_B = "098765432109_Tran Thi B";       // missing documents

// The codes the unit is audited for.
QStringList unit_codes();

// Writes the unit under root:
//   cell 1 / MEMBER_BAD: "01 scan.pdf" (to rename)
//   cell 1 / MEMBER_A: "anh.png", "01 scan.pdf" (to rename), "02 scan.pdf" (over 20 MiB,
//            to rename), "03.<standard name>.pdf" (page 2 over 1 MiB)
//   cell 2 / MEMBER_A2: "anh.jpg" and the three documents under their standard names
//   cell 2 / MEMBER_B: "anh.bmp" and "45.<standard name>.pdf"
void write_unit(const QString &root);
// A member folder whose names are not UTF-8, made in cell: MEMBER_RAW holding
// "01.pdf", "03 caf\xe9.pdf" (its one page over 1 MiB) and "anh \xff.png".
// Returns its path (base/native_names.h: it keeps the bytes).
inline constexpr const char *MEMBER_RAW = "12345678901\xff_Nguyen Van B";
QString write_member_with_raw_names(const QString &cell);
// The standard name of a code in the built-in catalogue, with ".pdf".
QString standard_pdf_name(const QString &code);

}  // namespace memberfix
