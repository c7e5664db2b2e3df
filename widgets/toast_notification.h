#pragma once
// A short self-closing note drawn inside a window.

#include <QFrame>
#include <QString>

class QTimer;

class ToastNotification : public QFrame {
    Q_OBJECT
public:
    // Shows itself at once at the top right of parent_widget, below the notes
    // still showing there (in their place when the parent has no room below
    // them), and destroys itself after duration_ms. Its icon is the mark the
    // message opens with when that tells a failure (❌), a refusal (⚠️) or a
    // stop (⏹, ⛔); "✅" otherwise.
    ToastNotification(QWidget *parent_widget, const QString &message, const QString &file_path = {},
                      int duration_ms = 2500);

private:
    void _build(const QString &message);
    void _place();

    QString file_path;
    int duration_ms;
    QTimer *timer;
};

// Shows one toast on parent and returns at once; does nothing without a parent.
void show_toast(QWidget *parent, const QString &message, const QString &file_path = {}, int duration_ms = 2500);
