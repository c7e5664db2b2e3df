/*
 * Makes an undo backup look as if another process left it: the id of this process in the backup's
 * file name is replaced by another id, and the backup's .json record is renamed to match.
 */
#include "support/backup_fixtures.h"

#include "pdf/sizing/size_backups.h"

#include <QFile>
#include <QFileInfo>

#include <cstdio>

#include <sys/wait.h>
#include <unistd.h>

namespace backup_fixture {

pid_t ended_pid()
{
    // The child exits at once and waitpid reaps it, so the returned id no longer names a running
    // process.
    const pid_t child = ::fork();
    if (child == 0)
        ::_exit(0);
    ::waitpid(child, nullptr, 0);
    return child;
}

QString as_made_by(const QString &backup, pid_t pid)
{
    const QFileInfo info(backup);
    const QString own = QStringLiteral("_%1_").arg(::getpid());
    // "velmoran_bak_<8 hex>" comes before the process id.
    const qsizetype at = info.fileName().indexOf(own, QStringLiteral("velmoran_bak_").size() + 8);
    // A name without this process's id after the prefix is left alone, and the caller gets an
    // empty string.
    if (at < 0)
        return {};
    const QString name = QString(info.fileName()).replace(at, own.size(), QStringLiteral("_%1_").arg(pid));
    const QString moved = info.absolutePath() + u'/' + name;
    // The record's path is the backup's path with its last four characters replaced by ".json".
    const auto record = [](const QString &path) { return path.chopped(4) + QStringLiteral(".json"); };
    std::rename(QFile::encodeName(backup).constData(), QFile::encodeName(moved).constData());
    std::rename(QFile::encodeName(record(backup)).constData(), QFile::encodeName(record(moved)).constData());
    let_backup_go(backup);
    return moved;
}

}  // namespace backup_fixture
