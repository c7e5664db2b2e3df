/*
 * Maps each ErrorCode to one fixed word and back through a single table, so both directions use
 * the same pairs and a code added to the table is covered both ways.
 */
#include "base/error_code.h"

#include <iterator>
#include <utility>

namespace {

constexpr std::pair<ErrorCode, const char16_t *> kWords[] = {
    {ErrorCode::None, u"none"},
    {ErrorCode::Failed, u"failed"},
    {ErrorCode::FileSystem, u"file_system"},
    {ErrorCode::NameTaken, u"name_taken"},
    {ErrorCode::NotAFile, u"not_a_file"},
    {ErrorCode::TooLarge, u"too_large"},
    {ErrorCode::Damaged, u"damaged"},
    {ErrorCode::OutOfMemory, u"out_of_memory"},
    {ErrorCode::Decode, u"decode"},
    {ErrorCode::Encode, u"encode"},
    {ErrorCode::ReplaceFailed, u"replace_failed"},
    {ErrorCode::BadInput, u"bad_input"},
    {ErrorCode::CrossDevice, u"cross_device"},
};

}  // namespace

QStringView error_code_word(ErrorCode code)
{
    for (const auto &[c, word] : kWords)
        if (c == code)
            return QStringView(word);
    // A code missing from the table is reported as "failed", the same word as ErrorCode::Failed.
    return u"failed";
}

std::optional<ErrorCode> error_code_from_word(QStringView word)
{
    // The comparison is exact and case-sensitive, so "Failed" or an empty word gives no code.
    for (const auto &[c, w] : kWords)
        if (word == QStringView(w))
            return c;
    return std::nullopt;
}
