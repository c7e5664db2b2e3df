/*
 * Sends each diagnostic line either to a replaceable sink or to stdout. One mutex covers both
 * delivering a line and swapping the sink, so lines from different threads never mix and a sink is
 * never replaced in the middle of a line.
 */
#include "base/diagnostics.h"

#include "base/native_names.h"

#include <cstdio>
#include <mutex>
#include <utility>

namespace {

std::mutex g_mutex;
DiagnosticSink g_sink;

void to_console(const QString &line)
{
    // The newline is added here, so callers pass lines without one; the flush pushes each line out
    // as soon as it is written.
    const QByteArray bytes = line.toUtf8() + '\n';
    std::fwrite(bytes.constData(), 1, static_cast<size_t>(bytes.size()), stdout);
    std::fflush(stdout);
}

}  // namespace

void print_diagnostic(const QString &text)
{
    // A path in the line is shown as it can be read.
    const QString line = native::has_raw_bytes(text) ? native::shown(text) : text;
    std::lock_guard<std::mutex> hold(g_mutex);
    if (g_sink)
        g_sink(line);
    else
        to_console(line);
}

DiagnosticSink set_diagnostic_sink(DiagnosticSink sink)
{
    std::lock_guard<std::mutex> hold(g_mutex);
    return std::exchange(g_sink, std::move(sink));
}
