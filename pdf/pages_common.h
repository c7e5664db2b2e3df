#pragma once
// What the page manager's engine functions share: their error type and the
// opening of a source file.

#include "pdf/mupdf_core.h"

#include <QString>

#include <stdexcept>
#include <string>

namespace pages {

// what() is a UTF-8 user text.
class PagesError : public std::runtime_error {
public:
    explicit PagesError(const QString &message) : std::runtime_error(message.toStdString()) {}
    QString message() const { return QString::fromUtf8(what()); }
};

[[noreturn]] void fail(const QString &message);

// The path as the file system spells it.
std::string native_path(const QString &path);

// Opens a document MuPDF reads; a file it cannot open or one locked by a
// password fails with a PagesError naming the file.
mu::Document open_source(const QString &path);

}  // namespace pages
