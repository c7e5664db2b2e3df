#pragma once

#include <QString>

// A file or folder inside folder (which may end in '/').
inline QString join_path(const QString &folder, const QString &name)
{
    return folder.endsWith(u'/') ? folder + name : folder + u'/' + name;
}
