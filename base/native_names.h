#pragma once
// Names as the file system spells them. A name is bytes; most are UTF-8, but
// a folder copied from an old machine or a memory card may hold names that
// are not. Such a name is kept as text that gives back its very bytes: every
// byte that is not part of valid UTF-8 stands as one character U+EF80 +
// (byte - 0x80), from the Private Use Area, so the name can be listed, sorted,
// joined into a path and handed back to the file system unchanged. (A name
// whose UTF-8 holds those characters itself has their bytes kept the same way.)
// Qt's own file classes cannot open such a path: go through encode().
//
// Also what an existing path names (a file, a folder, a FIFO ...), for the
// messages that say why a path cannot be read.

#include <QByteArray>
#include <QString>
#include <QStringView>

#include <cstdint>
#include <optional>
#include <string>

namespace native {

// The text of a name or path the file system gave (size -1: up to the NUL).
QString decode(const char *bytes, qsizetype size = -1);
inline QString decode(const QByteArray &bytes) { return decode(bytes.constData(), bytes.size()); }
// The bytes of a name or path: decode()'s inverse; plain text becomes UTF-8.
QByteArray encode(QStringView text);
inline std::string path(QStringView text) { return encode(text).toStdString(); }

// True when the text holds bytes that are not UTF-8 (it cannot be shown as it is).
bool has_raw_bytes(QStringView text);
// The text as it can be shown: each byte that is not UTF-8 as U+FFFD.
QString shown(QStringView text);
// Why a name is shown with U+FFFD.
inline constexpr const char16_t *NOT_UTF8 = u"tên không phải UTF-8";

enum class Kind { Missing, File, Folder, Link, Fifo, Socket, Device };

// What path names: links followed (follow) or judged as themselves.
Kind kind_of(const QString &path, bool follow = true);
// The kind of a stat() result's st_mode.
Kind kind_of_mode(unsigned mode);
// The absolute path with every link resolved (realpath), "" when it cannot be.
QString canonical_path(const QString &path);
// Both paths lead to one file (links followed); paths of which one is
// missing are the same when they spell the same absolute path.
bool same_file(const QString &a, const QString &b);
// The size of the regular file at path (links followed), absent otherwise.
std::optional<std::int64_t> file_size(const QString &path);
// "một thư mục", "một FIFO", ...: what an entry that is no regular file is
// ("" for Missing and File).
QString kind_phrase(Kind kind);
// "là một thư mục, không phải tệp thường": why that entry cannot be read as a file.
QString not_a_file(Kind kind);

}  // namespace native
