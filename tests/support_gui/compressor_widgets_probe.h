#pragma once
// What tests of the size tool's progress window press that no widget offers:
// its one-second clock.

#include "ui/compressor/progress_window.h"

class ProgressWindowProbe {
public:
    // One second more, as the window's timer gives it.
    static void tick_clock(BranchProgressLoadingDialog &window) { window._tick_clock(); }
};
