#include "ui/main/main_window.h"

void MainWindow::setup_guide_tab() {}
void MainWindow::setup_history_tab() {}
void MainWindow::setup_contact_tab() {}
