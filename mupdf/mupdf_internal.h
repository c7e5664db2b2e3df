#pragma once
// For pdf/mupdf_*.cpp only: the MuPDF headers and raw handles of the wrappers.

#include "mupdf/mupdf_core.h"

#include <string>
#include <vector>

extern "C" {
#include <mupdf/fitz.h>
#include <mupdf/pdf.h>
}

namespace mu {

inline fz_buffer *raw(const Buffer &b) { return static_cast<fz_buffer *>(b.handle()); }

pdf_write_options to_mupdf_options(const PdfWriteOptions &options);

// Garbage level 3 and 4 merge equal objects by comparing every pair; this
// merges them in one pass (mupdf_dedupe.cpp) and lowers opts to level 2,
// which drops the merged copies.
void merge_duplicates_for_write(fz_context *ctx, pdf_document *doc, pdf_write_options *opts);

// Writes doc into out, closes out and drops it, also when writing fails.
// Equal objects are merged first (merge_duplicates_for_write).
void write_into(fz_context *ctx, pdf_document *doc, fz_output *out, const pdf_write_options *opts);

// Opens the document at path on fd (which it then owns), read in large blocks
// (mupdf_file_stream.cpp).
void open_document_on_fd(fz_context *ctx, const char *path, int fd, fz_document **doc);

// Reads up to n bytes at offset of the file under stm straight into `into`
// (the stream's own position and block stay as they are) and gives how many
// were read; -1 when stm is not a file opened by open_document_on_fd. Throws
// on a read error.
std::int64_t read_file_at(fz_context *ctx, fz_stream *stm, std::int64_t offset, unsigned char *into, std::size_t n);

// Puts pages under a new page tree and catalogue of dst; drops /Info, and /ID
// unless dst is encrypted.
void replace_page_tree(fz_context *ctx, pdf_document *dst, pdf_obj *const *pages, int count);

// Marks a function that stands in for the library's own of the same name: it
// is exported from whatever program or module holds it, so the library's
// calls land there (mupdf_store.cpp, mupdf_dct_filter.cpp,
// mupdf_image_painter.cpp, mupdf_raw_streams.cpp, mupdf_alloc.cpp,
// mupdf_page_lookup.cpp, mupdf_encrypt_data.cpp).
#define MU_REPLACES_LIBRARY __attribute__((visibility("default")))

namespace detail {
// Links mupdf_store.cpp, whose store keys replace the library's own.
void use_document_store_keys();
// Links mupdf_dct_filter.cpp, whose JPEG decoding filter replaces the library's own.
void use_dct_filter();
// Links mupdf_image_painter.cpp, whose painter of smoothed opaque pictures replaces the library's own.
void use_image_painter();
// Links mupdf_raw_streams.cpp, whose pdf_load_raw_stream_number reads a stream's raw bytes straight
// from the file where the library's read gives the same bytes.
void use_raw_streams();
// Links mupdf_page_lookup.cpp, whose pdf_lookup_page_obj keeps no reference of its own.
void use_page_lookup();
// Links mupdf_encrypt_data.cpp, whose pdf_encrypt_data writes empty data under AES as an IV and a
// block of padding, as the library counts it, not as nothing.
void use_encrypt_data();
// The C library's allocator, which mupdf_alloc.cpp's allocation calls serve without the library's lock.
extern const fz_alloc_context system_allocator;
}

// Whether a line MuPDF printed tells that data is missing or damaged: a
// stream or picture cut short or unreadable, pixels or colours it filled in.
// What it passed over that the picture does not need (a BMP's colour profile)
// is no damage. The one list of such lines, for pictures and pages alike.
bool tells_of_damage(const std::string &line);

// Takes MuPDF's warnings and error prints of the calling thread while it lives,
// instead of the diagnostic sink.
class WarningCapture {
public:
    explicit WarningCapture(fz_context *ctx);
    ~WarningCapture();
    WarningCapture(const WarningCapture &) = delete;
    WarningCapture &operator=(const WarningCapture &) = delete;
    // What was printed so far, repeats counted in.
    const std::vector<std::string> &lines();
    // The first line so far that tells of damage (tells_of_damage), or "".
    std::string first_damage();
    // Drops what was printed so far.
    void forget();

private:
    fz_context *ctx_;
    std::vector<std::string> lines_;
    std::vector<std::string> *outer_;
};

// What DamagedError names as damaged.
inline constexpr const char *kDamagedPage = "trang bị hỏng";
inline constexpr const char *kDamagedPicture = "ảnh bị hỏng hoặc thiếu dữ liệu";

// Throws DamagedError when MuPDF told of damage while warnings listened to the
// reading or decoding of a picture: it fills in what it cannot read (white for
// missing pixels) and only warns.
void refuse_damaged_picture(WarningCapture &warnings);

}  // namespace mu
