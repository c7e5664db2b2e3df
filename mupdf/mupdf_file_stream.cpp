// Documents read from a file in large blocks at a position.

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <new>
#include <fcntl.h>
#include <unistd.h>

#include <sys/stat.h>

#include "mupdf/mupdf_internal.h"

namespace mu {

namespace {

// A file read in blocks at a position (pread): MuPDF's own file stream reads
// 4 KB at a time and seeks its FILE on every jump, so copying a scan of 150 MB
// took about 120,000 calls. A jump inside the block read last only moves the
// read point. After a jump elsewhere the first block is small (most jumps go
// to an object of a few hundred bytes) unless the reader asks for more, and
// each read that follows on reads twice as much, up to a large block for a
// stream read through.
constexpr std::size_t kFirstBlock = 16 * 1024;
constexpr std::size_t kFileBlock = 256 * 1024;

struct FileBlocks {
    int fd = -1;
    unsigned char *block = nullptr;
    std::size_t next_read = kFirstBlock;
};

// One read of up to n bytes at offset; 0 at the end of the file.
std::size_t read_once(fz_context *ctx, int fd, unsigned char *into, std::size_t n, std::int64_t offset)
{
    ssize_t got;
    do
        got = ::pread(fd, into, n, static_cast<off_t>(offset));
    while (got < 0 && errno == EINTR);
    if (got < 0)
        fz_throw(ctx, FZ_ERROR_GENERIC, "read error: %s", std::strerror(errno));
    return static_cast<std::size_t>(got);
}

int next_file_block(fz_context *ctx, fz_stream *stm, std::size_t wanted)
{
    auto *file = static_cast<FileBlocks *>(stm->state);
    // As much as the reader says it wants, when that is more, up to a large block.
    const std::size_t size = std::max(file->next_read, std::min(wanted, kFileBlock));
    file->next_read = std::min(2 * file->next_read, kFileBlock);
    const std::size_t n = read_once(ctx, file->fd, file->block, size, stm->pos);
    stm->rp = file->block;
    stm->wp = file->block + n;
    stm->pos += n;
    if (n == 0)
        return EOF;
    return *stm->rp++;
}

// MuPDF hands a seek from the start or from the end.
void seek_file_block(fz_context *ctx, fz_stream *stm, std::int64_t offset, int whence)
{
    auto *file = static_cast<FileBlocks *>(stm->state);
    if (whence == SEEK_END) {
        struct stat st {};
        if (::fstat(file->fd, &st) != 0)
            fz_throw(ctx, FZ_ERROR_GENERIC, "cannot seek: %s", std::strerror(errno));
        offset += st.st_size;
    }
    if (offset < 0)
        fz_throw(ctx, FZ_ERROR_GENERIC, "cannot seek before the start of the file");
    const std::int64_t block_start = stm->pos - (stm->wp - file->block);
    if (stm->wp > file->block && offset >= block_start && offset <= stm->pos) {
        stm->rp = file->block + (offset - block_start);
        return;
    }
    stm->pos = offset;
    stm->rp = stm->wp = file->block;
    file->next_read = kFirstBlock;
}

void drop_file_block(fz_context *, void *state)
{
    auto *file = static_cast<FileBlocks *>(state);
    ::close(file->fd);
    std::free(file->block);
    delete file;
}

}  // namespace

std::int64_t read_file_at(fz_context *ctx, fz_stream *stm, std::int64_t offset, unsigned char *into, std::size_t n)
{
    if (!stm || stm->next != next_file_block)
        return -1;
    const int fd = static_cast<const FileBlocks *>(stm->state)->fd;
    std::size_t got = 0;
    while (got < n) {
        const std::size_t r = read_once(ctx, fd, into + got, n - got, offset + static_cast<std::int64_t>(got));
        if (r == 0)
            break;
        got += r;
    }
    return static_cast<std::int64_t>(got);
}

// Opens the document on fd (which it then owns), read through FileBlocks;
// a name MuPDF has no handler for gets its own error from fz_open_document.
void open_document_on_fd(fz_context *c, const char *path, int fd, fz_document **doc)
{
    if (!fz_recognize_document(c, path)) {
        ::close(fd);
        *doc = fz_open_document(c, path);
        return;
    }
    auto *file = new (std::nothrow) FileBlocks;
    unsigned char *block = static_cast<unsigned char *>(std::malloc(kFileBlock));
    if (!file || !block) {
        delete file;
        std::free(block);
        ::close(fd);
        fz_throw(c, FZ_ERROR_MEMORY, "out of memory opening %s", path);
    }
    file->fd = fd;
    file->block = block;
    fz_stream *stm = fz_new_stream(c, file, next_file_block, drop_file_block);   // drops file if it fails
    stm->seek = seek_file_block;
    fz_try(c) *doc = fz_open_document_with_stream(c, path, stm);
    fz_always(c) fz_drop_stream(c, stm);
    fz_catch(c) fz_rethrow(c);
}

}  // namespace mu
