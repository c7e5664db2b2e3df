#pragma once
// A short self-closing note drawn inside a window.

#include <QFrame>
#include <QString>

class ToastNotification : public QFrame {
    Q_OBJECT
public:
    ToastNotification(QWidget *parent_widget, const QString &message, const QString &file_path = {},
                      int duration_ms = 2500);
};

// Shows one toast on parent and returns at once; does nothing without a parent.
void show_toast(QWidget *parent, const QString &message, const QString &file_path = {}, int duration_ms = 2500);
