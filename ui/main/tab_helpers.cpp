#include "ui/main/tab_helpers.h"

#include "widgets/widget_style.h"

#include <QProgressDialog>
#include <QPushButton>
#include <QTextCursor>
#include <QTextEdit>

QPushButton *make_button(const QString &text, const ButtonColours &colours, double point_size,
                         const ButtonShape &shape)
{
    auto *button = new QPushButton(text);
    // A button's own sheet outweighs the window's, so it brings its own disabled look.
    button->setStyleSheet(
        solid_button_css(QLatin1String(colours.normal), QLatin1String(colours.hover), point_size, shape.padding_v,
                         shape.padding_h, shape.radius) +
        QStringLiteral(" QPushButton:pressed { background-color: %1; }"
                       " QPushButton:disabled { background-color: #E2E8F0; color: #94A3B8; border: 1px solid #CBD5E1; }")
            .arg(QLatin1String(colours.pressed)));
    return button;
}

void name_widget(QWidget *widget, const QString &name, bool accessible)
{
    widget->setObjectName(name);
    if (accessible)
        widget->setAccessibleName(name);
}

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
    QObject::disconnect(dialog, &QProgressDialog::canceled, nullptr, nullptr);
    dialog->hide();
    dialog->deleteLater();
    dialog = nullptr;
}
