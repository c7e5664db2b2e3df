#pragma once
// Subcommands of velmoran-bench-ui: the windows themselves, timed. Each prints
// one JSON object on stdout and returns the exit code.

#include <QApplication>
#include <QStringList>

int run_audit_centre(QApplication &app, const QStringList &args);
int run_window_preview(QApplication &app, const QStringList &args);
int run_booklet_preview(QApplication &app, const QStringList &args);
int run_empty_window(QApplication &app, const QStringList &args);

#include <QElapsedTimer>
// Started first thing in main.
const QElapsedTimer &bench_ui_clock();

// Prints {"error": message} and returns 1.
int bench_ui_fail(const char *message);
