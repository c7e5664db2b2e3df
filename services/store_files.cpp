/*
 * Shared helpers for the JSON stores: user keys, folder creation, local time stamps, and
 * StoreFile, which guards one JSON file. A StoreFile is read first. Either read or the owner's
 * mark_unusable flags a file that is present but unusable. The next write first moves that file
 * aside under a fresh stamped name, then replaces the path atomically. If the move fails, the
 * write stops before touching the file, so an unusable file is never overwritten.
 */
#include "services/store_files.h"

#include "base/diagnostics.h"

#include <QDir>
#include <QFile>

#include <cerrno>
#include <cstdio>
#include <ctime>
#include <sys/stat.h>

namespace storefile {

QString user_key(const QString &user_name)
{
    // Example: "  Admin " gives "admin", and "   " gives "guest".
    const QString key = user_name.trimmed().toLower();
    return key.isEmpty() ? QStringLiteral("guest") : key;
}

QString make_folder(const QString &path)
{
    // A failure is only printed: the path is returned either way, so callers cannot tell from the
    // result whether the folder exists.
    if (!QDir().mkpath(path))
        print_diagnostic(QStringLiteral("Không tạo được thư mục lưu trữ: %1").arg(path));
    return path;
}

QString home_folder(const QString &name)
{
    return make_folder(QDir::homePath() + QLatin1Char('/') + name);
}

LocalStamp local_stamp(Clock::time_point moment)
{
    // Example: a moment 12.345678 s past midnight gives 12 whole seconds here and 345678 micros
    // below, which are printed as six zero-padded digits after the seconds.
    const auto seconds = std::chrono::floor<std::chrono::seconds>(moment);
    const auto micros = std::chrono::duration_cast<std::chrono::microseconds>(moment - seconds).count();
    const std::time_t t = Clock::to_time_t(seconds);
    std::tm tm{};
    // localtime_r converts into the caller's tm, so no shared static buffer is involved.
    localtime_r(&t, &tm);
    char date[32];
    std::strftime(date, sizeof date, "%Y%m%d_%H%M%S", &tm);
    char id[64];
    std::snprintf(id, sizeof id, "%s_%06lld", date, static_cast<long long>(micros));
    char display[32];
    std::strftime(display, sizeof display, "%H:%M:%S %d/%m/%Y", &tm);
    return {QString::fromLatin1(id), QString::fromLatin1(display)};
}

bool path_taken(const QString &path)
{
    struct stat st;
    // lstat does not follow a final symbolic link, so a dangling link still counts as taken.
    return ::lstat(QFile::encodeName(path).constData(), &st) == 0;
}

QString describe(const fsafe::Result &result, const QString &path)
{
    return QStringLiteral("%1: '%2'").arg(result.error, path);
}

std::optional<jsonio::Json> StoreFile::read()
{
    if (!path_taken(path_))
        return std::nullopt;
    // A folder, a device or a FIFO under the store's name is refused, never waited on.
    if (const fsafe::FileBytes bytes = fsafe::read_regular_file(path_)) {
        try {
            return jsonio::parse(QByteArray::fromStdString(bytes.data));
        } catch (const std::exception &) {
        }
    }
    // Reached both when the bytes cannot be read and when parsing throws, so either case marks the
    // present file for setting aside.
    unusable_ = true;
    return std::nullopt;
}

fsafe::Result StoreFile::set_aside_unusable()
{
    if (!unusable_)
        return {};
    // The file vanished in the meantime, so there is nothing left to protect, and the flag is
    // dropped.
    if (!path_taken(path_)) {
        unusable_ = false;
        return {};
    }
    const QString base = path_ + QStringLiteral(".unreadable_") + local_stamp().id;
    QString aside = base;
    // If the stamped name is already taken, _1, _2, … are appended until a free name is found.
    for (int n = 1; path_taken(aside); ++n)
        aside = base + QStringLiteral("_%1").arg(n);
    const fsafe::Result moved = fsafe::move_no_replace(path_, aside);
    if (!moved)
        return fsafe::Result::failure(moved.code, describe(moved, path_));
    // The flag is cleared only after a successful move, so a failed move is tried again on the
    // next write.
    unusable_ = false;
    return {};
}

fsafe::Result StoreFile::write(const QByteArray &data)
{
    // A failed set-aside returns before writing, which leaves the unusable file where it was.
    if (fsafe::Result aside = set_aside_unusable(); !aside)
        return aside;
    const fsafe::Result written = fsafe::write_file_atomic(path_, data);
    if (!written)
        return fsafe::Result::failure(written.code, describe(written, path_));
    return {};
}

}  // namespace storefile
