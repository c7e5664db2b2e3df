#pragma once

// Brings up the log and the exception hook, the splash, then the main window; returns the event loop's code.
int run_gui(int argc, char **argv);
