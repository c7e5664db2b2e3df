/*
 * Top-level widget that ignores progress updates and closes when finished.
 */
#include "services/splash_screen.h"

SplashScreen::SplashScreen() : QWidget(nullptr) {}

void SplashScreen::set_progress(int, const QString &) {}

void SplashScreen::finish_and_close() { close(); }
