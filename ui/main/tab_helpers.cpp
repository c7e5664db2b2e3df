#include "ui/main/tab_helpers.h"

#include <QProgressDialog>
#include <QPushButton>
#include <QTextCursor>
#include <QTextEdit>

QFont ui_font(double point_size, int weight)
{
    QFont font;
    font.setFamilies({QStringLiteral("Segoe UI"), QStringLiteral("DejaVu Sans"), QStringLiteral("Noto Color Emoji")});
    if (point_size > 0)
        font.setPointSizeF(point_size);
    font.setWeight(static_cast<QFont::Weight>(weight));
    return font;
}

QPushButton *make_button(const QString &text, const ButtonColours &colours, double point_size, const QString &extra)
{
    auto *button = new QPushButton(text);
    button->setFont(ui_font(point_size, QFont::Bold));
    const QString size = point_size > 0 ? QStringLiteral("font-size: %1pt;").arg(point_size) : QString();
    button->setStyleSheet(
        QStringLiteral("QPushButton { background-color: %1; color: white; font-weight: bold; %4 %5 }"
                       "QPushButton:hover { background-color: %2; }"
                       "QPushButton:pressed { background-color: %3; }"
                       "QPushButton:disabled { background-color: #CBD5E1; color: #F8FAFC; }")
            .arg(QLatin1String(colours.normal), QLatin1String(colours.hover), QLatin1String(colours.pressed), size,
                 extra));
    return button;
}

void name_widget(QWidget *widget, const QString &name, bool accessible)
{
    widget->setObjectName(name);
    if (accessible)
        widget->setAccessibleName(name);
}

void append_log_line(QTextEdit *pane, const QString &line)
{
    QTextCursor cursor(pane->document());
    cursor.movePosition(QTextCursor::End);
    if (!pane->document()->isEmpty())
        cursor.insertBlock();
    cursor.insertText(line);
    pane->setTextCursor(cursor);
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
