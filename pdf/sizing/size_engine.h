#pragma once
// The PDF size-compliance engine: the file and page limits, the page measure,
// the per-file page report and the compression that brings a PDF under the
// limits (lossless rewrite, image recompression, per-page rebuild, raster).

#include "base/outcome.h"

#include <QString>

#include <cstdint>
#include <functional>
#include <optional>
#include <set>
#include <vector>

namespace mu {
class Document;
}

inline constexpr std::int64_t MAX_20MB_BYTES = 20971520;
inline constexpr std::int64_t MAX_PAGE_SIZE_BYTES = 1048576;
inline constexpr std::int64_t MAX_500KB_PER_PAGE_BYTES = MAX_PAGE_SIZE_BYTES;
inline const QString FILE_LIMIT_TEXT = QStringLiteral("20 MB");
inline const QString PAGE_LIMIT_TEXT = QStringLiteral("1 MB");

// "1023 B", "1.0 KB", "1.00 MB".
QString format_bytes(std::int64_t size_in_bytes);

struct PageDetails {
    int total_pages = 0;
    std::vector<std::int64_t> page_sizes;
    std::vector<int> over_pages;          // 1-based, ascending
    std::int64_t max_page_size = 0;
    bool has_over_page = false;
    bool valid = false;
    QString summary_str;                  // why the pages could not be measured; empty when valid
    ErrorCode code = ErrorCode::None;     // the kind of that failure
};

// Measures every page of a PDF. Never throws: failures come back as valid
// false with the reason in summary_str and its kind in code.
PageDetails get_pdf_page_details(const QString &pdf_path, std::int64_t max_page_size_bytes = MAX_PAGE_SIZE_BYTES);

// Called with (current page, page count), both counted from 1.
using PageProgressCallback = std::function<void(int current, int total)>;

// A compression level as callers give it: an integer, a text, or nothing.
// Automatic (try 1, 2, 3): the integer 0, the text "auto" or no level.
class CompressionLevel {
public:
    CompressionLevel() = default;
    CompressionLevel(int level) : has_int_(true), int_(level) {}
    CompressionLevel(const QString &text) : has_text_(true), text_(text) {}
    CompressionLevel(const char *text) : has_text_(true), text_(QString::fromUtf8(text)) {}

    bool is_auto() const;
    bool has_int() const { return has_int_; }
    int int_value() const { return int_; }
    bool has_text() const { return has_text_; }
    const QString &text() const { return text_; }

private:
    bool has_int_ = false;
    int int_ = 0;
    bool has_text_ = false;
    QString text_;
};

namespace sizing {
// 1, 2 or 3.
int _parse_compression_level(const CompressionLevel &level);
}  // namespace sizing

// Why a compression gave no result: the input cannot be read whole (missing,
// not a file, damaged), it is signed, no result met the limits, or a result
// failed its read-back or could not be made.
enum class CompressFailure { none, unreadable_input, signed_input, protection_not_kept, not_compliant, failed };

// ok with the sizes and the path written, or the failure's kind, message and
// the compression's own reason (failure).
struct [[nodiscard]] CompressResult : Outcome {
    std::int64_t orig_size = 0;
    std::int64_t new_size = 0;
    QString actual_output_path;
    CompressFailure failure = CompressFailure::none;
};

// How compress_pdf_file works on a file.
struct CompressOptions {
    CompressionLevel compression_level = 2;
    bool compress_under_20mb = false;       // also a file already within the limits
    bool enforce_500kb_per_page = true;     // the page rule
    std::int64_t max_page_size_bytes = MAX_PAGE_SIZE_BYTES;
    PageProgressCallback progress_callback = {};
    bool ensure_unique = true;              // write to a free numbered form of the output name
    bool strip_signatures = false;          // a signed file may lose its signatures
    bool enforce_20mb = true;               // the file rule
};

// Brings a PDF under the file and page limits. Every temporary lies beside the
// output and is removed before returning; the input is never changed. Throws
// EngineError when the finished result cannot be written to the output path.
CompressResult compress_pdf_file(const QString &input_path, const QString &output_path,
                                 const CompressOptions &options = {});

// The passes and tests compress_pdf_file is made of.
namespace sizing {
bool _page_has_content_to_preserve(const mu::Document &doc, int page);
bool _has_signature_field(const QString &pdf_path);   // throws when the file cannot be opened
[[nodiscard]] bool _compress_pdf_lossless(const QString &input_path, const QString &output_path);
[[nodiscard]] bool _compress_pdf_xrefs(const QString &input_path, const QString &output_path, int compression_level = 2,
                         const PageProgressCallback &progress_callback = {},
                         std::optional<int> max_dpi_override = std::nullopt,
                         std::optional<int> jpeg_quality_override = std::nullopt,
                         const std::optional<std::set<int>> &target_pages = std::nullopt,
                         std::optional<int> subsampling_override = std::nullopt);
[[nodiscard]] bool _compress_pdf_pages_targeted(const QString &input_path, const QString &output_path,
                                  std::int64_t max_page_size_bytes = MAX_PAGE_SIZE_BYTES, int compression_level = 2,
                                  const PageProgressCallback &progress_callback = {});
[[nodiscard]] bool _compress_pdf_single_pass(const QString &input_path, const QString &output_path, int target_dpi = 180,
                               int jpeg_quality = 75, const PageProgressCallback &progress_callback = {});
}  // namespace sizing
