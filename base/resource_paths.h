#pragma once

#include <QString>

// Full path of a resource file in the program's resource folder
// (resources/ beside the executable). Does not test that the file exists.
QString get_resource_path(const QString &relative_path);

// Full path of a file beside the executable (a module the program opens).
QString get_program_file_path(const QString &name);
