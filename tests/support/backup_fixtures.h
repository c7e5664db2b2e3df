#pragma once
// Undo backups as another process left them: made here, then given the id of
// a process that has ended (or of one that runs).

#include <QString>

#include <sys/types.h>

namespace backup_fixture {

// The id of a process that has ended.
pid_t ended_pid();

// Moves a backup of this process and its record to the names process pid
// would have given them, and lets this process's hold on it go; returns the
// backup's new path.
QString as_made_by(const QString &backup, pid_t pid);

}  // namespace backup_fixture
