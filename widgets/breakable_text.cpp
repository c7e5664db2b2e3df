#include "widgets/breakable_text.h"

QString breakable(const QString &text)
{
    QString out;
    out.reserve(text.size() + text.size() / 8);
    for (qsizetype i = 0; i < text.size(); ++i) {
        out += text[i];
        if ((text[i] == u'_' || text[i] == u'.') && i + 1 < text.size() && !text[i + 1].isSpace())
            out += QChar(0x200B);
    }
    return out;
}
