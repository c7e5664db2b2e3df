#pragma once
// The start-up splash card: logo, title, version, a status line and a progress bar.

#include <QWidget>

class QLabel;
class QProgressBar;

class SplashScreen : public QWidget {
    Q_OBJECT
public:
    SplashScreen();
    // Moves the bar; a non-empty text replaces the status line.
    void set_progress(int val, const QString &text = {});
    void finish_and_close();

private:
    QWidget *build_header();
    QWidget *build_footer();
    void center_on_primary_screen();

    QLabel *lbl_logo = nullptr;
    QLabel *lbl_status = nullptr;
    QProgressBar *progress_bar = nullptr;
};
