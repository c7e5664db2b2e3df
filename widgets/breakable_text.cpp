#include "widgets/breakable_text.h"

#include <QRegularExpression>

QString breakable(const QString &text)
{
    // A file name's extension stays on the line of the name before it.
    static const QRegularExpression extension(QStringLiteral("\\.[A-Za-z0-9]{1,4}$"));
    const qsizetype extension_dot = text.indexOf(extension);
    QString out;
    out.reserve(text.size() + text.size() / 8);
    for (qsizetype i = 0; i < text.size(); ++i) {
        out += text[i];
        if ((text[i] == u'_' || text[i] == u'.') && i + 1 < text.size() && !text[i + 1].isSpace() &&
            i != extension_dot)
            out += QChar(0x200B);
    }
    return out;
}
