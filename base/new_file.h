#pragma once
// A finished file written under a free name, never replacing anything.

#include <QByteArray>
#include <QString>

namespace fsafe {

// Writes bytes as folder/name, or when that is taken as the first free
// "{stem}_001.{ext}", "{stem}_002.{ext}" ...: written into a temporary file,
// then moved onto a free name only, so nothing is ever replaced and no partial
// file is left; a link bearing a name counts as taken and is never followed.
// Returns the path written. Throws EngineError(code, what, path, why).
QString write_new_file(const QString &folder, const QString &name, const QByteArray &bytes, const QString &what);

}  // namespace fsafe
