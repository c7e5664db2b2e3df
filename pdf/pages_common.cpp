/*
 * Opens a MuPDF document for the page manager, turning a password lock or any MuPDF failure,
 * including one met while counting pages, into an error that names the file.
 */
#include "pdf/pages_common.h"

#include "base/native_names.h"

namespace pages {

void fail(const QString &what, const QString &path, const QString &why) { throw EngineError(what, path, why); }

std::string native_path(const QString &path) { return native::path(path); }

mu::Document open_source(const QString &path)
{
    mu::Document doc;
    try {
        doc = mu::Document::open(native_path(path));
        if (doc.needs_password())
            fail(QStringLiteral("Tệp có mật khẩu, không mở được"), path);
        doc.page_count();
    } catch (const mu::MuError &e) {
        fail(QStringLiteral("Không mở được tệp"), path, e.message());
    }
    return doc;
}

}  // namespace pages
