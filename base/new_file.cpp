/*
 * Writes bytes to a file under a name not yet in use, so nothing existing is ever replaced. The
 * bytes first go into a temporary in the same folder. commit_file then moves the temporary onto
 * the first name it finds free. A failure while writing the temporary is rethrown under the final
 * name and the caller's what.
 */
#include "base/new_file.h"

#include "base/engine_error.h"
#include "base/file_safety.h"

#include <QDir>

namespace fsafe {

QString write_new_file(const QString &folder, const QString &name, const QByteArray &bytes, const QString &what)
{
    const QDir dir(folder);
    // A dot at position 0 counts as no extension: ".profile" taken gives ".profile_001", while
    // "a.tar.gz" gives "a.tar_001.gz".
    const int dot = name.lastIndexOf('.');
    const QString stem = dot > 0 ? name.left(dot) : name;
    const QString ext = dot > 0 ? name.mid(dot) : QString();

    TempFile temp;
    try {
        temp = TempFile::fresh(folder, ext);
        temp.write(bytes);
        temp.close();
    } catch (const EngineError &e) {
        throw EngineError(e.code(), what, dir.filePath(name), e.why());
    }
    for (int n = 0;; ++n) {
        const QString candidate =
            n == 0 ? dir.filePath(name)
                   : dir.filePath(stem + '_' + QStringLiteral("%1").arg(n, 3, 10, QLatin1Char('0')) + ext);
        if (entry_exists(candidate))
            continue;
        const Result moved = commit_file(temp.path(), candidate, false);
        if (moved) {
            temp.release();
            return candidate;
        }
        // If the move failed but the name now exists, another writer took it after the check, so
        // the loop goes on to the next number.
        if (!entry_exists(candidate))   // not a race for the name: a real failure
            throw EngineError(moved.code, what, candidate, moved.error);
    }
}

}  // namespace fsafe
