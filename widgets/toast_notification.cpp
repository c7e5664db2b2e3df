#include "widgets/toast_notification.h"

ToastNotification::ToastNotification(QWidget *parent_widget, const QString &, const QString &, int)
    : QFrame(parent_widget)
{
}

void show_toast(QWidget *, const QString &, const QString &, int) {}
