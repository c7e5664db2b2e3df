#pragma once
// Owner-password protection (no user password) made inside tests, and what a
// written file keeps of it.

#include <QString>

#include <string>
#include <vector>

namespace testutil {

// The password that owns every protected fixture.
inline constexpr const char *kOwnerPassword = "secret";

enum class OwnerCipher { Aes128, Aes256 };

// pdf written again by MuPDF, encrypted with cipher under kOwnerPassword and
// no user password: it opens without one; printing is the only permission.
std::string protect_with_owner_password(const std::string &pdf, OwnerCipher cipher);

// What MuPDF cannot write as it is protected: two pages locked by
// kOwnerPassword, their strings left in the clear (/StrF /Identity, AES
// 128-bit) or their XMP metadata left in the clear (/EncryptMetadata false,
// AES 256-bit). Page 1's content ends in a comment of padding.
enum class ClearPart { Strings, Metadata };
std::string protected_with_clear_part(ClearPart part, const std::string &padding = "");

// Two pages labelled PAGE 1 and PAGE 2 locked by kOwnerPassword alone, once
// under each cipher (RC4 40-bit, AES 128-bit, AES 256-bit), written into
// folder as <name>.pdf.
struct ProtectedSource {
    const char *name;         // "rc4-40", "aes-128", "aes-256"
    QString path;
    std::string protection;   // protection_of(path)
};
std::vector<ProtectedSource> write_owner_protected_sources(const QString &folder);

// How the PDF file at path is protected: its encryption as MuPDF names it,
// its permissions, its owner entry and whether kOwnerPassword opens it as its
// owner; "" when it is not encrypted. Two files protected alike give one text.
std::string protection_of(const QString &path);

}  // namespace testutil
