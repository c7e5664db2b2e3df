/*
 * Builds paths beside the running executable. Each function finds that folder once, on its first
 * call, and keeps it in a function-level static.
 */
#include "base/resource_paths.h"

#include <QCoreApplication>
#include <QDir>
#include <QLibrary>
#include <QFileInfo>

namespace {

QString executable_dir()
{
    // Without an application object, the executable's own link under /proc is read instead. If
    // that link cannot be read, the working folder is the last resort.
    if (QCoreApplication::instance())
        return QCoreApplication::applicationDirPath();
    const QFileInfo self(QStringLiteral("/proc/self/exe"));
    if (self.exists())
        return QFileInfo(self.symLinkTarget()).absolutePath();
    return QDir::currentPath();
}

}  // namespace

QString get_resource_path(const QString &relative_path)
{
    // Fixed by the first call, so an application object created later does not change it.
    static const QString resource_dir = executable_dir() + QStringLiteral("/resources");
    return QDir(resource_dir).filePath(relative_path);
}

QString get_program_file_path(const QString &name)
{
    static const QString program_dir = executable_dir();
    return QDir(program_dir).filePath(name);
}

QFunctionPointer program_module_entry(const char *name, const char *entry, QString &error)
{
    QLibrary module(get_program_file_path(QString::fromLatin1(name)));
    const QFunctionPointer found = module.resolve(entry);
    if (!found)
        error = module.fileName() + QStringLiteral(": ") + module.errorString();
    return found;   // QLibrary does not unload on destruction
}
