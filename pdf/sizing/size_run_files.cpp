#include "pdf/sizing/size_run_detail.h"

#include "base/name_text.h"
#include "base/native_names.h"
#include "base/temp_names.h"

#include <QDir>
#include <QFileInfo>

#include <algorithm>
#include <cerrno>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace size_run_detail {

Result failure(int err) { return Result::failure(ErrorCode::FileSystem, fsafe::error_text(err)); }
Result failure(ErrorCode code, const QString &text) { return Result::failure(code, text); }

QByteArray enc(const QString &path) { return native::encode(path); }

QString pid_text() { return QString::number(::getpid()); }

std::int64_t size_of(const QString &path)
{
    struct stat st;
    return ::stat(enc(path).constData(), &st) == 0 ? static_cast<std::int64_t>(st.st_size) : 0;
}

QString folder_of(const QString &path) { return path.left(std::max<qsizetype>(0, path.lastIndexOf(QLatin1Char('/')))); }
QString name_of(const QString &path) { return path.mid(path.lastIndexOf(QLatin1Char('/')) + 1); }

// Copies the regular file src into the open temporary out with src's times,
// its mode set to mode.
Result copy_into(const QString &src, const fsafe::TempFile &out, mode_t mode)
{
    const int in = ::open(enc(src).constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (in < 0)
        return failure(errno);
    auto finish = [&](int err) {
        ::close(in);
        return err == 0 ? Result{} : failure(err);
    };
    struct stat st;
    if (::fstat(in, &st) != 0)
        return finish(errno);
    if (!S_ISREG(st.st_mode))
        return finish(EINVAL);
    if (::fchmod(out.fd(), mode) != 0)
        return finish(errno);
    char buffer[1 << 16];
    for (;;) {
        const ssize_t n = ::read(in, buffer, sizeof buffer);
        if (n == 0)
            break;
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return finish(errno);
        }
        for (ssize_t done = 0; done < n;) {
            const ssize_t w = ::write(out.fd(), buffer + done, static_cast<size_t>(n - done));
            if (w < 0) {
                if (errno == EINTR)
                    continue;
                return finish(errno);
            }
            done += w;
        }
    }
    const struct timespec times[2] = {st.st_atim, st.st_mtim};
    ::futimens(out.fd(), times);
    return finish(0);
}

// A temporary's failure as a result: its kind and the platform's text.
Result failure(const EngineError &e) { return failure(e.code(), e.why()); }

// Moves a finished temporary onto target (fsafe::commit_file); it stays for
// its owner to remove when that fails.
Result commit(fsafe::TempFile &temp, const QString &target, bool replace)
{
    try {
        temp.commit(target, replace);
        return {};
    } catch (const EngineError &e) {
        return failure(e);
    }
}

mode_t permissions_of(const QString &path)
{
    struct stat st;
    return ::stat(enc(path).constData(), &st) == 0 ? (st.st_mode & 07777) : 0644;
}

bool is_link(const QString &path)
{
    struct stat st;
    return ::lstat(enc(path).constData(), &st) == 0 && S_ISLNK(st.st_mode);
}

// Puts a link to where the link src points at target, replacing what is there.
Result copy_link_replacing(const QString &src, const QString &target)
{
    QByteArray raw(4096, '\0');
    const ssize_t n = ::readlink(enc(src).constData(), raw.data(), static_cast<size_t>(raw.size()));
    if (n < 0)
        return failure(errno);
    raw.truncate(n);
    const QString folder = folder_of(target);
    tempnames::remove_stale(folder);
    for (int attempt = 0; attempt < 100; ++attempt) {
        const tempnames::HeldName held({});
        const QByteArray temp = enc(folder + QLatin1Char('/') + held.name());
        if (::symlink(raw.constData(), temp.constData()) != 0) {
            if (errno == EEXIST)
                continue;
            return failure(errno);
        }
        if (::rename(temp.constData(), enc(target).constData()) != 0) {
            const int err = errno;
            ::unlink(temp.constData());
            return failure(err);
        }
        return {};
    }
    return failure(EEXIST);
}

// Puts a copy of src (a regular file, or a link copied as a link) at target,
// replacing what is there, through a temporary beside it.
Result copy_replacing(const QString &src, const QString &target)
{
    if (is_link(src))
        return copy_link_replacing(src, target);
    try {
        fsafe::TempFile copy = fsafe::TempFile::beside(target);
        if (Result copied = copy_into(src, copy, permissions_of(src)); !copied)
            return copied;
        return commit(copy, target, true);
    } catch (const EngineError &e) {
        return failure(e);
    }
}

// Creates the folders of rel_dir under root, one by one; an existing part
// must be a real folder (a link is never followed).
Result make_folders_inside(const QString &root, const QString &rel_dir)
{
    QString path = root;
    for (const QString &part : rel_dir.split(QLatin1Char('/'), Qt::SkipEmptyParts)) {
        path += QLatin1Char('/') + part;
        struct stat st;
        if (::lstat(enc(path).constData(), &st) == 0) {
            if (!S_ISDIR(st.st_mode))
                return failure(ErrorCode::NotAFile, QStringLiteral("'%1' không phải là thư mục").arg(path));
            continue;
        }
        if (::mkdir(enc(path).constData(), 0777) != 0 && errno != EEXIST)
            return failure(errno);
    }
    return {};
}

QString with_suffix(const QString &path, const QString &suffix)
{
    const auto [base, ext] = split_ext(name_of(path));
    const QString folder = folder_of(path);
    return (folder.isEmpty() ? QString() : folder + QLatin1Char('/')) + base + suffix + ext;
}

QString system_temp_folder()
{
    const QString temp = qEnvironmentVariable("TEMP");
    return temp.isEmpty() ? QDir::tempPath() : temp;
}

// Where the engine writes a run's result for target before it is put in place:
// a temporary beside target, created exclusively and closed, for the engine to replace.
fsafe::TempFile result_temp(const QString &target)
{
    fsafe::TempFile temp = fsafe::TempFile::beside(target);
    temp.close();
    return temp;
}

}  // namespace size_run_detail
