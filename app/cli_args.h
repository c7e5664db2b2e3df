#pragma once
// The command line: the program's options, unknown arguments ignored, long
// options by unambiguous prefix, combined short flags.

#include <QString>
#include <QStringList>

#include <optional>

struct CliOptions {
    QString folder;
    bool execute = false;
    bool undo = false;
    bool recursive = false;
    bool suffix = false;
    QStringList ext{QStringLiteral(".pdf")};
    bool cli = false;
    bool help = false;
};

struct CliParse {
    CliOptions options;
    std::optional<QString> error;   // set for a malformed command line
};

CliParse parse_cli_args(const QStringList &args);
// "usage: velmoran [-h] ..." as printed before a command-line error.
QString cli_usage_line(const QString &program);
// Splits "--ext" values: entries trimmed, empty entries dropped.
QStringList parse_ext_list(const QString &value);
