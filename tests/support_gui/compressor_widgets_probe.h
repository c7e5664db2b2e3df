#pragma once
// What tests of the size tool's chart and progress window read and press that
// no widget offers: the chart's drawing geometry and the window's one-second clock.

#include "ui/compressor/page_size_chart.h"
#include "ui/compressor/progress_window.h"

#include <QRectF>
#include <QString>

class PageSizeChartProbe {
public:
    static QRectF plot_rect(const PageSizeChart &chart) { return chart._plot_rect(); }
    static double slot(const PageSizeChart &chart) { return chart._slot(); }
    static QRectF bar_rect(const PageSizeChart &chart, int i) { return chart._bar_rect(i); }
    static double limit_y(const PageSizeChart &chart) { return chart._limit_y(); }
    static QString bar_tooltip(const PageSizeChart &chart, int i) { return chart._bar_tooltip(i); }
};

class ProgressWindowProbe {
public:
    // One second more, as the window's timer gives it.
    static void tick_clock(BranchProgressLoadingDialog &window) { window._tick_clock(); }
};
