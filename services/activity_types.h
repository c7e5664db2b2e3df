#pragma once
// The kinds of work the activity journal records, and their words: the code
// the journal file stores for each ("RENAME", ...), the journal window's name
// for it and the statistics total it adds to. A code is turned into a kind
// only where a record is read from or written to the file.

#include <QString>

#include <array>

enum class ActivityType {
    RENAME,
    A3_MERGE,
    BOOKLET,
    PAGE_MGR,
    PASSPORT_PHOTO,
    BATCH_PASSPORT_PHOTO,
    BATCH_COMPRESS_PDF,
    BRANCH_COPY_COMPRESS,
    IMG_TO_PDF,
    DELETE,
    UNKNOWN,   // a code this program does not know (kept as it was read)
};

struct ActivityWord {
    ActivityType type;
    const char *code;    // as the journal stores it
    const char *shown;   // the journal window's name; nullptr: the code itself
    const char *total;   // the statistics total it adds to; nullptr: none
};

inline constexpr std::array<ActivityWord, 10> kActivityWords{{
    {ActivityType::RENAME, "RENAME", "🏷️ Đổi tên hàng loạt", "total_renamed"},
    {ActivityType::A3_MERGE, "A3_MERGE", "📰 Ghép Hồ sơ A3", "total_a3"},
    {ActivityType::BOOKLET, "BOOKLET", "✂ Cắt & Ghép Sổ", "total_booklets"},
    {ActivityType::PAGE_MGR, "PAGE_MGR", "📄 Quản lý trang PDF", "total_page_mgr"},
    {ActivityType::PASSPORT_PHOTO, "PASSPORT_PHOTO", "📸 Cắt Ảnh Thẻ 3x4", "total_passport_photos"},
    {ActivityType::BATCH_PASSPORT_PHOTO, "BATCH_PASSPORT_PHOTO", "📸 Cắt Ảnh Thẻ 3x4", "total_passport_photos"},
    {ActivityType::BATCH_COMPRESS_PDF, "BATCH_COMPRESS_PDF", nullptr, nullptr},
    {ActivityType::BRANCH_COPY_COMPRESS, "BRANCH_COPY_COMPRESS", nullptr, nullptr},
    {ActivityType::IMG_TO_PDF, "IMG_TO_PDF", "📷 Ảnh <-> PDF", "total_img_pdf"},
    {ActivityType::DELETE, "DELETE", "🗑️ Xóa file rác", nullptr},
}};

// The word of a known type; nullptr for UNKNOWN.
const ActivityWord *activity_word(ActivityType type);
// The type a stored code names (compared exactly); UNKNOWN for any other text.
ActivityType activity_type_of(const QString &code);
