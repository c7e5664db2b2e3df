#pragma once

#include <QString>

// Full path of a resource file in the program's resource folder
// (resources/ beside the executable). Does not test that the file exists.
QString get_resource_path(const QString &relative_path);

// Full path of a file beside the executable (a module the program opens).
QString get_program_file_path(const QString &name);

// The function entry of one of our modules beside the executable (QLibrary adds
// lib….so or ….dll to name), or null with "file: reason" in error. The module
// stays loaded for the process.
QFunctionPointer program_module_entry(const char *name, const char *entry, QString &error);
