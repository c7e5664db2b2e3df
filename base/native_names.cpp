/*
 * Converts between file-name bytes and QString so that any byte string survives a round trip.
 * Valid UTF-8 decodes normally, and every other byte is kept as one unit in the private-use range
 * 0xEF80 to 0xEFFF, which encode turns back into that byte. The POSIX helpers pass paths through
 * encode before stat, lstat or realpath and decode what comes back. kind_phrase and not_a_file
 * give Vietnamese wording for the kind of a path.
 */
#include "base/native_names.h"

#include <QDir>

#include <cstdlib>
#include <cstring>
#include <sys/stat.h>

namespace native {

namespace {

// A byte b from 0x80 to 0xFF is held as the unit kFirstRaw + (b - 0x80); ASCII bytes never need
// this.
constexpr char16_t kFirstRaw = 0xEF80;   // byte 0x80
constexpr char16_t kLastRaw = 0xEFFF;    // byte 0xFF

bool is_raw(char16_t c) { return c >= kFirstRaw && c <= kLastRaw; }

bool is_continuation(unsigned char c) { return (c & 0xC0) == 0x80; }

// The code point of a well-formed UTF-8 sequence at s (n bytes left) and its
// length, or 0 when the bytes there are not one.
int sequence(const unsigned char *s, qsizetype n, char32_t *cp)
{
    const unsigned char c = s[0];
    int len = 0;
    char32_t value = 0;
    char32_t least = 0;
    // ASCII bytes and the lead bytes C0, C1, F5 and above all return 0 here; callers handle ASCII
    // themselves.
    if (c >= 0xC2 && c <= 0xDF) {
        len = 2, value = c & 0x1F, least = 0x80;
    } else if (c >= 0xE0 && c <= 0xEF) {
        len = 3, value = c & 0x0F, least = 0x800;
    } else if (c >= 0xF0 && c <= 0xF4) {
        len = 4, value = c & 0x07, least = 0x10000;
    } else {
        return 0;
    }
    if (n < len)
        return 0;
    for (int i = 1; i < len; ++i) {
        if (!is_continuation(s[i]))
            return 0;
        value = (value << 6) | (s[i] & 0x3F);
    }
    // Overlong forms (below least, such as E0 80 80), values past 0x10FFFF and encoded surrogates
    // are refused.
    if (value < least || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF))
        return 0;
    *cp = value;
    return len;
}

void append_utf8(QByteArray &out, char32_t cp)
{
    // Callers pass code points no greater than 0x10FFFF, which need at most four bytes.
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

// True when the bytes are UTF-8 throughout and hold no character that stands for a byte.
bool plain_utf8(const unsigned char *s, qsizetype size)
{
    for (qsizetype i = 0; i < size;) {
        if (s[i] < 0x80) {
            ++i;
            continue;
        }
        char32_t cp = 0;
        const int len = sequence(s + i, size - i, &cp);
        // Valid UTF-8 for a character in the raw range would decode to the same unit as a raw
        // byte, so such text takes the slow path, where it is escaped.
        if (len == 0 || (cp >= kFirstRaw && cp <= kLastRaw))
            return false;
        i += len;
    }
    return true;
}

void append_code_point(QString &text, char32_t cp)
{
    if (QChar::requiresSurrogates(cp)) {
        text += QChar(QChar::highSurrogate(cp));
        text += QChar(QChar::lowSurrogate(cp));
    } else {
        text += QChar(static_cast<char16_t>(cp));
    }
}

}  // namespace

QString decode(const char *bytes, qsizetype size)
{
    // A null pointer gives a null QString, and a negative size means bytes is NUL-terminated.
    if (!bytes)
        return {};
    if (size < 0)
        size = static_cast<qsizetype>(std::strlen(bytes));
    const auto *s = reinterpret_cast<const unsigned char *>(bytes);
    if (plain_utf8(s, size))
        return QString::fromUtf8(bytes, size);
    QString text;
    text.reserve(size);
    for (qsizetype i = 0; i < size;) {
        char32_t cp = s[i];
        const int len = cp < 0x80 ? 1 : sequence(s + i, size - i, &cp);
        // Only bytes of 0x80 and above reach the else branch, so the unit stays in the raw range.
        // A lone byte 0xE9 becomes 0xEFE9, and the three bytes that encode 0xEF85 become three raw
        // units, so encode gives back the same bytes in both cases.
        if (len > 0 && !(cp >= kFirstRaw && cp <= kLastRaw)) {
            append_code_point(text, cp);
            i += len;
        } else {
            // Not UTF-8, or a character that stands for a byte itself: kept byte by byte.
            text += QChar(static_cast<char16_t>(kFirstRaw + (s[i] - 0x80)));
            ++i;
        }
    }
    return text;
}

QByteArray encode(QStringView text)
{
    if (!has_raw_bytes(text))
        return text.toUtf8();   // as QFile::encodeName gives it
    QByteArray out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t c = text[i].unicode();
        if (c < 0x80) {
            out += static_cast<char>(c);
        } else if (is_raw(c)) {
            // The inverse of decode's mapping: unit 0xEFE9 gives byte 0xE9.
            out += static_cast<char>(0x80 + (c - kFirstRaw));
        } else if (QChar::isHighSurrogate(c) && i + 1 < text.size() && QChar::isLowSurrogate(text[i + 1].unicode())) {
            append_utf8(out, QChar::surrogateToUcs4(c, text[i + 1].unicode()));
            ++i;
        } else if (QChar::isSurrogate(c)) {
            append_utf8(out, 0xFFFD);   // a lone half of a pair, as Qt writes it
        } else {
            append_utf8(out, c);
        }
    }
    return out;
}

bool has_raw_bytes(QStringView text)
{
    for (QChar c : text)
        if (is_raw(c.unicode()))
            return true;
    return false;
}

QString shown(QStringView text)
{
    QString out = text.toString();
    // Each raw unit becomes U+FFFD for display, so the result no longer encodes to the original
    // bytes.
    for (QChar &c : out)
        if (is_raw(c.unicode()))
            c = QChar::ReplacementCharacter;
    return out;
}

Kind kind_of_mode(unsigned mode)
{
    if (S_ISREG(mode))
        return Kind::File;
    if (S_ISDIR(mode))
        return Kind::Folder;
    if (S_ISLNK(mode))
        return Kind::Link;
    if (S_ISFIFO(mode))
        return Kind::Fifo;
    if (S_ISSOCK(mode))
        return Kind::Socket;
    // Every remaining type, including character and block devices, counts as a device.
    return Kind::Device;
}

Kind kind_of(const QString &path, bool follow)
{
    struct stat st;
    const QByteArray bytes = encode(path);
    // follow chooses stat, which reports the target of a link, or lstat, which reports the link
    // itself. Any failure, not only a missing path, gives Missing.
    if ((follow ? ::stat(bytes.constData(), &st) : ::lstat(bytes.constData(), &st)) != 0)
        return Kind::Missing;
    return kind_of_mode(st.st_mode);
}

QString canonical_path(const QString &path)
{
    // realpath with a null buffer allocates the result, which is freed after decoding; on failure
    // an empty QString is returned.
    char *real = ::realpath(encode(path).constData(), nullptr);
    if (!real)
        return {};
    const QString text = decode(real);
    std::free(real);
    return text;
}

bool same_file(const QString &a, const QString &b)
{
    struct stat sa, sb;
    // The same device and inode means the same file, including hard links. If either stat fails,
    // the cleaned absolute paths are compared as text instead.
    if (::stat(encode(a).constData(), &sa) == 0 && ::stat(encode(b).constData(), &sb) == 0)
        return sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
    return QDir::cleanPath(QDir(a).absolutePath()) == QDir::cleanPath(QDir(b).absolutePath());
}

std::optional<std::int64_t> file_size(const QString &path)
{
    struct stat st;
    // Follows links and answers only for regular files, so folders and devices give no size.
    if (::stat(encode(path).constData(), &st) != 0 || !S_ISREG(st.st_mode))
        return std::nullopt;
    return static_cast<std::int64_t>(st.st_size);
}

QString kind_phrase(Kind kind)
{
    switch (kind) {
    case Kind::Missing:
    // A missing path and a regular file get no phrase.
    case Kind::File: return {};
    case Kind::Folder: return QStringLiteral("một thư mục");
    case Kind::Link: return QStringLiteral("một liên kết tượng trưng");
    case Kind::Fifo: return QStringLiteral("một FIFO");
    case Kind::Socket: return QStringLiteral("một socket");
    case Kind::Device: return QStringLiteral("một thiết bị");
    }
    return {};
}

// Puts kind_phrase into a sentence saying the path is that kind and not a regular file.
QString not_a_file(Kind kind) { return QStringLiteral("là %1, không phải tệp thường").arg(kind_phrase(kind)); }

}  // namespace native
