/*
 * Wraps POSIX calls so that files are created exclusively, flushed, and moved into place without
 * silently replacing another file. Failures become Result values that carry an ErrorCode and the
 * errno text, or thrown EngineErrors through check and the TempFile members. With TempFile, fresh
 * or beside creates a held, exclusively opened name, and write plus sync or close fill and flush
 * it. commit then moves it through place_durably and flushes the folder. A TempFile that is
 * neither committed nor released is unlinked by its destructor.
 */
#include "base/file_safety.h"

#include "base/name_text.h"
#include "base/native_names.h"
#include "base/temp_names.h"

#include <QDir>
#include <QFileInfo>
#include <QUuid>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#ifdef __linux__
#include <linux/fs.h>
#include <sys/syscall.h>
#endif

namespace fsafe {

namespace {

// strerror_r comes in two forms; both give the text here.
[[maybe_unused]] const char *error_message(int rc, const char *buf) { return rc == 0 ? buf : "Unknown error"; }
// Overload resolution picks whichever strerror_r the C library declares: the int-returning form
// fills buf, and the char-pointer form returns the text directly.
[[maybe_unused]] const char *error_message(const char *text, const char *) { return text; }

}  // namespace

QString error_text(int err)
{
    char buf[256] = {};
    return QString::fromLocal8Bit(error_message(::strerror_r(err, buf, sizeof buf), buf));
}

void check(const Result &result, const QString &what, const QString &path)
{
    if (!result)
        throw EngineError(result.code, what, path, result.error);
}

namespace {

Result failure(int err)
{
    // EEXIST and EXDEV get their own kinds so callers can tell a taken name or a cross-device move
    // from other refusals.
    const ErrorCode code = err == EEXIST  ? ErrorCode::NameTaken
                           : err == EXDEV ? ErrorCode::CrossDevice
                                          : ErrorCode::FileSystem;
    return Result::failure(code, error_text(err));
}

// Both names lead to one file; a link is compared as itself.
bool same_file(const QByteArray &a, const QByteArray &b)
{
    struct stat sa, sb;
    return ::lstat(a.constData(), &sa) == 0 && ::lstat(b.constData(), &sb) == 0 && sa.st_dev == sb.st_dev &&
           sa.st_ino == sb.st_ino;
}

// renameat2(RENAME_NOREPLACE); -1 with errno EINVAL/ENOSYS where unsupported.
int rename_noreplace(const char *from, const char *to)
{
#if defined(__linux__) && defined(SYS_renameat2) && defined(RENAME_NOREPLACE)
    // The raw system call is used, so no C library wrapper is needed; AT_FDCWD makes both paths
    // relative to the current folder.
    return static_cast<int>(::syscall(SYS_renameat2, AT_FDCWD, from, AT_FDCWD, to, RENAME_NOREPLACE));
#else
    errno = ENOSYS;
    return -1;
#endif
}

// These three errno values mean the no-replace request itself was refused, so move_no_replace
// falls back instead of failing.
bool unsupported(int err) { return err == EINVAL || err == ENOSYS || err == EOPNOTSUPP; }

// Fallback for file systems without the flag: link() refuses a taken name.
Result link_then_unlink(const QByteArray &from, const QByteArray &to)
{
    // link fails with EEXIST on a taken name, so the target is claimed atomically; the source is
    // unlinked only afterwards.
    if (::link(from.constData(), to.constData()) != 0) {
        if (errno == EEXIST)
            return failure(EEXIST);
        // No hard links here (FAT and friends): test, then rename.
        if (::access(to.constData(), F_OK) == 0)
            return failure(EEXIST);
        if (::rename(from.constData(), to.constData()) != 0)
            return failure(errno);
        return {};
    }
    // If the source cannot be unlinked, the new link is removed again so the file keeps only its
    // old name, and the unlink error is returned.
    if (::unlink(from.constData()) != 0) {
        const int err = errno;
        ::unlink(to.constData());
        return failure(err);
    }
    return {};
}

}  // namespace

bool entry_exists(const QString &path)
{
    struct stat st;
    return ::lstat(native::encode(path).constData(), &st) == 0;
}

Result move_no_replace(const QString &from, const QString &to)
{
    const QByteArray src = native::encode(from);
    const QByteArray dst = native::encode(to);
    // On a case-insensitive system the new spelling already resolves to the source's own inode, so
    // a no-replace move would report the name as taken, and a plain rename is used instead. from
    // != to rules out renaming a name to itself.
    if (from != to && from.compare(to, Qt::CaseInsensitive) == 0 && same_file(src, dst)) {
        // Case-only change on a case-insensitive file system.
        if (::rename(src.constData(), dst.constData()) != 0)
            return failure(errno);
        return {};
    }
    if (rename_noreplace(src.constData(), dst.constData()) == 0)
        return {};
    // errno is saved before lstat and access can overwrite it.
    const int err = errno;
    if (!unsupported(err))
        return failure(err);
    struct stat st;
    // Folders cannot be hard-linked, so they get an existence test followed by rename.
    if (::lstat(src.constData(), &st) == 0 && S_ISDIR(st.st_mode)) {
        if (::access(dst.constData(), F_OK) == 0)
            return failure(EEXIST);
        if (::rename(src.constData(), dst.constData()) != 0)
            return failure(errno);
        return {};
    }
    return link_then_unlink(src, dst);
}

Result sync_file(const QString &path)
{
    // The file is opened read-only only to get a descriptor for fsync.
    const int fd = ::open(native::encode(path).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return failure(errno);
    const int rc = ::fsync(fd);
    // errno is read before close, which may change it.
    const int err = errno;
    ::close(fd);
    return rc == 0 ? Result{} : failure(err);
}

namespace {

void sync_folder_of(const QString &path)
{
    // Flushing the parent folder puts the entry made by the rename on disk; failures here are
    // ignored and do not fail the move.
    const QByteArray dir = native::encode(QFileInfo(path).absolutePath());
    const int fd = ::open(dir.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}

void copy_permissions(const QString &from, const QString &to)
{
    struct stat st;
    // Only the permission bits, including set-id and sticky, are copied. A missing target leaves
    // the temporary's mode as created, and a failure here is ignored.
    if (::stat(native::encode(from).constData(), &st) == 0)
        ::chmod(native::encode(to).constData(), st.st_mode & 07777);
}

}  // namespace

Result check_regular_or_missing(const QString &path)
{
    struct stat st;
    // lstat judges a link itself, so a link at the target is refused rather than followed; ENOENT
    // means the path is free and passes.
    if (::lstat(native::encode(path).constData(), &st) != 0)
        return errno == ENOENT ? Result{} : failure(errno);
    if (S_ISREG(st.st_mode))
        return {};
    return Result::failure(ErrorCode::NotAFile, native::not_a_file(native::kind_of(path, false)));
}

namespace {

// The move of commit_file, without any flush.
Result place_file(const QString &temp, const QString &target, bool replace)
{
    if (replace) {
        // The target is checked before its permissions are copied and it is renamed over, so a
        // link, folder, device or FIFO is never replaced.
        if (Result regular = check_regular_or_missing(target); !regular)
            return regular;
        copy_permissions(target, temp);
        // rename swaps an existing target atomically, so readers see either the old file or the
        // new one.
        if (::rename(native::encode(temp).constData(), native::encode(target).constData()) != 0)
            return failure(errno);
        return {};
    }
    return move_no_replace(temp, target);
}

// Moves a flushed temporary and flushes the folder, so the new name survives a crash.
Result place_durably(const QString &temp, const QString &target, bool replace)
{
    Result moved = place_file(temp, target, replace);
    if (moved)
        sync_folder_of(target);
    return moved;
}

}  // namespace

Result commit_file(const QString &temp, const QString &target, bool replace)
{
    // The temporary is flushed before the move, so its contents are on disk before the name points
    // at it.
    if (Result synced = sync_file(temp); !synced)
        return synced;
    return place_durably(temp, target, replace);
}

Result move_into_place(const QString &synced_temp, const QString &target, bool replace)
{
    // Without replace, the folder is not flushed after the move.
    return replace ? place_durably(synced_temp, target, true) : place_file(synced_temp, target, false);
}

Result write_file_atomic(const QString &path, const QByteArray &data)
{
    const QFileInfo info(path);
    try {
        // The temporary shares path's folder and extension; if write or commit throws, the
        // destructor of temp unlinks it.
        TempFile temp = TempFile::beside(path);
        temp.write(data);
        temp.commit(path, true);
        return {};
    } catch (const EngineError &e) {
        // Only the error's why becomes the Result text; its what and path are dropped.
        return Result::failure(e.code(), e.why());
    }
}

// ---- TempFile ----

QString unique_name(const QString &prefix, const QString &suffix)
{
    // QUuid::Id128 writes the UUID as 32 hexadecimal digits with no braces or hyphens.
    return prefix + QUuid::createUuid().toString(QUuid::Id128) + suffix;
}

namespace {

// "name" with ".n" before its extension; a leading dot starts no extension.
QString numbered(const QString &name, int n)
{
    // With no dot, or only a leading one, n goes at the end: "notes" gives "notes.2" and ".hidden"
    // gives ".hidden.2".
    const qsizetype dot = name.lastIndexOf(u'.');
    if (dot <= 0)
        return name + QStringLiteral(".%1").arg(n);
    return name.left(dot) + QStringLiteral(".%1").arg(n) + name.mid(dot);
}

}  // namespace

namespace {

QString in_folder(const QString &folder, const QString &name)
{
    // A trailing slash is not doubled: "/" with "x" gives "/x".
    return (folder.endsWith(u'/') ? folder : folder + u'/') + name;
}

// Opens path as a new file; -1 with errno when it cannot be.
int open_exclusive(const QString &path)
{
    // O_CREAT with O_EXCL fails with EEXIST on any existing name, and O_NOFOLLOW refuses a link as
    // the last component; the 0666 mode is reduced by the umask.
    return ::open(native::encode(path).constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
}

[[noreturn]] void cannot_create(const QString &path, int err)
{
    throw EngineError(ErrorCode::FileSystem, QStringLiteral("Không tạo được tệp tạm"), path, error_text(err));
}

}  // namespace

TempFile TempFile::fresh(const QString &folder, const QString &ext)
{
    // Stale temporaries in the folder are swept before a new name is made.
    tempnames::remove_stale(folder);
    QString path;
    // Up to 100 names are tried. Only EEXIST leads to another try, any other error throws at once,
    // and 100 collisions throw EEXIST with the last path tried.
    for (int attempt = 0; attempt < 100; ++attempt) {
        const QString name = tempnames::make(ext);
        path = in_folder(folder, name);
        // Held before it exists, so no sweep of another thread takes it for stale.
        tempnames::hold(name);
        const int fd = open_exclusive(path);
        if (fd >= 0)
            return TempFile(path, fd, true);
        const int err = errno;
        // The hold is dropped when the name was not created, so it does not block later sweeps.
        tempnames::let_go(name);
        if (err != EEXIST)
            cannot_create(path, err);
    }
    cannot_create(path, EEXIST);
}

TempFile TempFile::beside(const QString &target)
{
    const QFileInfo info(target);
    return fresh(info.absolutePath(), split_ext(info.fileName()).second);
}

TempFile TempFile::create_named(const QString &folder, const QString &name, int first_number)
{
    // n starts one below first_number to stand for the plain name. With first_number 2 the tries
    // are name, then name.2 up to name.9999, 9999 names in all, before failing with EEXIST on the
    // plain name.
    for (int n = first_number - 1; n < first_number + 9998; ++n) {
        const QString path = in_folder(folder, n == first_number - 1 ? name : numbered(name, n));
        const int fd = open_exclusive(path);
        if (fd >= 0)
            return TempFile(path, fd, false);
        if (errno != EEXIST)
            cannot_create(path, errno);
    }
    cannot_create(in_folder(folder, name), EEXIST);
}

// Each field is exchanged for its empty value, so the destructor of the moved-from object removes
// nothing.
TempFile::TempFile(TempFile &&other) noexcept
    : path_(std::exchange(other.path_, QString())), fd_(std::exchange(other.fd_, -1)),
      held_(std::exchange(other.held_, false)), synced_(std::exchange(other.synced_, false))
{
}

TempFile &TempFile::operator=(TempFile &&other) noexcept
{
    if (this != &other) {
        // The file this object owned is removed before it takes over the other's.
        remove();
        path_ = std::exchange(other.path_, QString());
        fd_ = std::exchange(other.fd_, -1);
        held_ = std::exchange(other.held_, false);
        synced_ = std::exchange(other.synced_, false);
    }
    return *this;
}

TempFile::~TempFile() { remove(); }

void TempFile::drop_fd() noexcept
{
    if (fd_ >= 0)
        ::close(fd_);
    fd_ = -1;
}

void TempFile::forget() noexcept
{
    // The name is let go in tempnames only if it was held; fresh sets held, and create_named does
    // not.
    if (held_)
        tempnames::let_go(QFileInfo(path_).fileName());
    held_ = false;
    path_.clear();
}

void TempFile::write(const QByteArray &data)
{
    // Any write makes an earlier sync() stale, so close() will flush again.
    synced_ = false;
    const char *p = data.constData();
    qsizetype left = data.size();
    while (left > 0) {
        // With no descriptor, the write is treated as failed and reported as EBADF instead of
        // being passed to write.
        const ssize_t n = fd_ < 0 ? -1 : ::write(fd_, p, static_cast<size_t>(left));
        if (n < 0) {
            // An interrupted write is retried; a short write advances p and leaves the rest for
            // the next pass.
            if (fd_ >= 0 && errno == EINTR)
                continue;
            throw EngineError(ErrorCode::FileSystem, QStringLiteral("Không ghi được tệp"), path_,
                              error_text(fd_ < 0 ? EBADF : errno));
        }
        p += n;
        left -= n;
    }
}

void TempFile::sync()
{
    if (fd_ >= 0 && ::fsync(fd_) != 0)
        throw EngineError(ErrorCode::FileSystem, QStringLiteral("Không ghi được tệp"), path_, error_text(errno));
    // synced_ is set only while a descriptor is open.
    synced_ = fd_ >= 0;
}

void TempFile::close()
{
    if (fd_ < 0)
        return;
    // fsync is skipped when sync() already flushed and nothing was written since.
    const int rc = synced_ ? 0 : ::fsync(fd_);
    const int err = errno;
    const int closed = ::close(fd_);
    const int close_err = errno;
    // The descriptor is cleared before any throw, so a later close() or the destructor does not
    // close it twice; a flush error is reported ahead of a close error.
    fd_ = -1;
    if (rc != 0 || closed != 0)
        throw EngineError(ErrorCode::FileSystem, QStringLiteral("Không ghi được tệp"), path_,
                          error_text(rc != 0 ? err : close_err));
}

void TempFile::commit(const QString &target, bool replace)
{
    close();
    // On failure check throws before forget, so the path stays and the destructor removes the
    // temporary. On success the cleared path keeps the destructor from unlinking the file now at
    // target.
    check(place_durably(path_, target, replace), QStringLiteral("Không ghi được tệp"), target);
    forget();
}

void TempFile::release()
{
    // The file stays on disk; only the descriptor and the hold on the name are dropped.
    drop_fd();
    forget();
}

void TempFile::remove()
{
    drop_fd();
    if (!path_.isEmpty())
        ::unlink(native::encode(path_).constData());   // gone already is fine
    forget();
}

FileBytes read_regular_file(const QString &path, std::int64_t max_bytes)
{
    const auto failed = [](ErrorCode code, QString why) {
        return FileBytes{Outcome::failure(code, std::move(why)), {}};
    };
    // O_NONBLOCK keeps open from waiting on a FIFO with no writer. The type is then judged by
    // fstat on this descriptor, so what is checked is what gets read.
    const int fd = ::open(native::encode(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return failed(ErrorCode::FileSystem, error_text(errno));
    // Closer closes the descriptor on every return below.
    struct Closer {
        int fd;
        ~Closer() { ::close(fd); }
    } closer{fd};
    struct stat st {};
    if (::fstat(fd, &st) != 0)
        return failed(ErrorCode::FileSystem, error_text(errno));
    if (!S_ISREG(st.st_mode))
        return failed(ErrorCode::NotAFile, QStringLiteral("không phải tệp thông thường"));
    // The size limit is checked before any buffer is allocated.
    if (st.st_size > max_bytes)
        return failed(ErrorCode::TooLarge,
                      QStringLiteral("tệp quá lớn (%1 byte, tối đa %2 byte)").arg(st.st_size).arg(max_bytes));
    FileBytes out;
    out.data.resize(static_cast<std::size_t>(st.st_size));
    std::size_t done = 0;
    while (done < out.data.size()) {
        const ssize_t n = ::read(fd, out.data.data() + done, out.data.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return failed(ErrorCode::FileSystem, error_text(errno));
        if (n == 0)
            break;   // the file shrank while read
        done += static_cast<std::size_t>(n);
    }
    // Trimming to done drops the unread tail when the file shrank; bytes added after fstat are not
    // read.
    out.data.resize(done);
    return out;
}

}  // namespace fsafe
