#pragma once
// Scanned dossiers for the size-reduction tool's tests: a compliant scan, one
// with pages over 1 MiB, one over 20 MB, a signed one and a damaged one.

#include <QByteArray>
#include <QString>

namespace compressor_fixture {

enum class Kind { Compliant, PageOver, Large, Signed, Damaged };

// The bytes of one fixture (made once per process).
const QByteArray &bytes(Kind kind);
// Writes the fixture to path (folders made as needed) and returns path.
QString write(const QString &path, Kind kind);

}  // namespace compressor_fixture
