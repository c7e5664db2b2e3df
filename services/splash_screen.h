#pragma once
// The start-up splash: a progress bar and a line of text.

#include <QWidget>

class SplashScreen : public QWidget {
    Q_OBJECT
public:
    SplashScreen();
    void set_progress(int val, const QString &text = {});
    void finish_and_close();
};
