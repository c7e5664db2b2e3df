#include "ui/main/main_window.h"

void MainWindow::setup_renamer_tab() {}
