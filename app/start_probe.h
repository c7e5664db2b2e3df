#pragma once
// With VELMORAN_START_PROBE set, a GUI run stops at the main window's first paint and
// prints one JSON line of its start-up times (seconds since main was entered), for the
// start-up bench. Without it every call here does nothing.

#include <chrono>

class QWidget;

namespace start_probe {

// The clock's zero: when main was entered.
void start_clock(std::chrono::steady_clock::time_point zero);
// Notes the time of a named stage ("splash_shown", "splash_closed", "window_built").
void mark(const char *stage);
// At the window's first paint, once the event loop is free again: print and end the process.
void stop_at_first_paint(QWidget &window);

}  // namespace start_probe
