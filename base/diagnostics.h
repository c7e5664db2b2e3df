#pragma once

#include <QString>

// One diagnostic line of the stores and engines on the console output.
void print_diagnostic(const QString &line);
