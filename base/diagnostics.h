#pragma once
// The one sink of the diagnostic lines of the engines, stores and workers.
// By default every line goes to the console output (stdout, UTF-8); a front
// end or a test may take the lines instead.

#include <QString>

#include <functional>

using DiagnosticSink = std::function<void(const QString &line)>;

// Hands one line to the sink. Safe on any thread; lines never interleave.
void print_diagnostic(const QString &line);

// Replaces the sink (an empty one restores the console output) and returns
// the previous one. The sink runs on the reporting thread, under the lock.
DiagnosticSink set_diagnostic_sink(DiagnosticSink sink);
