#pragma once

#include <QString>

// Full path of a resource file in the program's resource folder
// (resources/ beside the executable). Does not test that the file exists.
QString get_resource_path(const QString &relative_path);
