#include "ui/booklet/working_file.h"

#include "base/file_safety.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryFile>

#include <stdexcept>

#include <cerrno>
#include <sys/stat.h>

WorkingFile::WorkingFile(const QString &folder, const QString &prefix)
    : file_(std::make_unique<QTemporaryFile>(QDir(folder).filePath(prefix + QStringLiteral("XXXXXX.pdf"))))
{
    if (!file_->open())
        throw std::runtime_error(QStringLiteral("cannot create a working file in %1: %2")
                                     .arg(QDir::toNativeSeparators(folder), file_->errorString())
                                     .toStdString());
    path_ = file_->fileName();
    file_->close();
}

WorkingFile::WorkingFile(const QString &target) : temp_(fsafe::TempFile::beside(target))
{
    if (::fchmod(temp_.fd(), 0600) != 0)
        throw EngineError(QStringLiteral("Không tạo được tệp tạm"), temp_.path(), fsafe::error_text(errno));
    temp_.close();
    path_ = temp_.path();
}

WorkingFile::~WorkingFile() = default;

std::unique_ptr<WorkingFile> make_overwrite_build(const QString &source)
{
    return std::make_unique<WorkingFile>(source);
}

QString replace_source(const QString &build, const QString &source)
{
    if (QFileInfo(source).isSymLink())
        return QStringLiteral("the source is a link; it is left as it is");
    const fsafe::Result moved = fsafe::commit_file(build, source, true);
    return moved ? QString() : moved.error;
}
