#pragma once
// Small pieces the rename and rule tabs share: the log pane and the progress
// dialogs of the workers (button looks and naming are in widgets/widget_style.h).

#include "widgets/widget_style.h"

#include <QPointer>
#include <QString>
#include <QStringList>

class QProgressDialog;
class QTextEdit;
class QWidget;

// Appends lines at the end of a log pane in one edit, shown literally.
void append_log_lines(QTextEdit *pane, const QStringList &lines);
// Replaces a log pane's text by lines, shown literally.
void set_log_lines(QTextEdit *pane, const QStringList &lines);

// A worker's progress dialog (cancel button "Hủy Bỏ", window-modal, value 0).
QProgressDialog *make_progress_dialog(QWidget *parent, const QString &title, const QString &label, int maximum,
                                      int minimum_duration_ms);
// Hides and deletes the dialog without emitting canceled() (close() would), and forgets it.
void dismiss_progress_dialog(QPointer<QProgressDialog> &dialog);
