/*
 * Provides writers for the log panes and the create and dismiss pair for the workers' progress
 * dialogs.
 */
#include "ui/main/tab_helpers.h"

#include <QProgressDialog>
#include <QTextCursor>
#include <QTextEdit>

// An empty list leaves the pane and its cursor untouched. Before each line a new block is started
// unless the document is still empty, so a blank pane gets no leading empty line. The edit block
// makes the whole append a single undo step.
void append_log_lines(QTextEdit *pane, const QStringList &lines)
{
    if (lines.isEmpty())
        return;
    QTextCursor cursor(pane->document());
    cursor.movePosition(QTextCursor::End);
    cursor.beginEditBlock();
    for (const QString &line : lines) {
        if (!pane->document()->isEmpty())
            cursor.insertBlock();
        cursor.insertText(line);
    }
    cursor.endEditBlock();
    pane->setTextCursor(cursor);
    pane->ensureCursorVisible();
}

void set_log_lines(QTextEdit *pane, const QStringList &lines)
{
    pane->setPlainText(lines.join(u'\n'));
    pane->moveCursor(QTextCursor::End);
    pane->ensureCursorVisible();
}

QProgressDialog *make_progress_dialog(QWidget *parent, const QString &title, const QString &label, int maximum,
                                      int minimum_duration_ms)
{
    auto *dialog = new QProgressDialog(label, QStringLiteral("Hủy Bỏ"), 0, maximum, parent);
    dialog->setWindowTitle(title);
    dialog->setWindowModality(Qt::WindowModal);
    dialog->setMinimumDuration(minimum_duration_ms);
    dialog->setValue(0);
    return dialog;
}

void dismiss_progress_dialog(QPointer<QProgressDialog> &dialog)
{
    if (!dialog)
        return;
    // Disconnecting first keeps any canceled() slot from running during teardown. Deletion is
    // deferred, and the caller's pointer is nulled so it cannot be used again.
    QObject::disconnect(dialog, &QProgressDialog::canceled, nullptr, nullptr);
    dialog->hide();
    dialog->deleteLater();
    dialog = nullptr;
}
