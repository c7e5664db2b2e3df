/*
 * Makes WorkingFile objects: in_folder and beside each create an fsafe::TempFile, then made limits
 * it to its owner and closes it, and an EngineError from either step becomes a failed
 * WorkingFileMade. replace_source commits a build over its source.
 */
#include "ui/booklet/working_file.h"

#include <QFileInfo>

#include <cerrno>
#include <sys/stat.h>

namespace {

WorkingFileMade failed(const EngineError &e) { return Outcome::failure<WorkingFileMade>(e.code(), e.message()); }

}  // namespace

WorkingFileMade WorkingFile::made(fsafe::TempFile temp)
{
    // fchmod acts on the still-open descriptor, so the 0600 mode is set before close; a failure
    // reports errno's text with the path.
    if (::fchmod(temp.fd(), 0600) != 0)
        return failed(EngineError(ErrorCode::FileSystem, QStringLiteral("Không tạo được tệp tạm"), temp.path(),
                                  fsafe::error_text(errno)));
    temp.close();
    return {{}, std::unique_ptr<WorkingFile>(new WorkingFile(std::move(temp)))};
}

WorkingFileMade WorkingFile::in_folder(const QString &folder)
{
    try {
        return made(fsafe::TempFile::fresh(folder, QStringLiteral(".pdf")));
    } catch (const EngineError &e) {
        return failed(e);
    }
}

WorkingFileMade WorkingFile::beside(const QString &target)
{
    try {
        return made(fsafe::TempFile::beside(target));
    } catch (const EngineError &e) {
        return failed(e);
    }
}

fsafe::Result replace_source(const QString &build, const QString &source)
{
    // The link check comes before commit_file, so a linked source gets NotAFile and nothing is
    // renamed.
    if (QFileInfo(source).isSymLink())
        return fsafe::Result::failure(ErrorCode::NotAFile, QStringLiteral("the source is a link; it is left as it is"));
    return fsafe::commit_file(build, source, true);
}
