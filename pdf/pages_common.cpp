#include "pdf/pages_common.h"

#include <QFile>
#include <QFileInfo>

namespace pages {

void fail(const QString &message) { throw PagesError(message); }

std::string native_path(const QString &path) { return QFile::encodeName(path).toStdString(); }

mu::Document open_source(const QString &path)
{
    const QString name = QFileInfo(path).fileName();
    mu::Document doc;
    try {
        doc = mu::Document::open(native_path(path));
        if (doc.needs_password())
            fail(QStringLiteral("tệp %1 được bảo vệ bằng mật khẩu").arg(name));
        doc.page_count();
    } catch (const mu::MuError &e) {
        fail(QStringLiteral("không mở được %1 (%2)").arg(name, QString::fromUtf8(e.what())));
    }
    return doc;
}

}  // namespace pages
