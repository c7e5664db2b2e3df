/*
 * Small helpers shared by the booklet dialog's layouts: a caption style, pointing cursors on
 * buttons, a margin-free row with its host widget, and the save-as prompt that updates an output
 * field.
 */
#include "ui/booklet/dialog_parts.h"

#include "pdf/output_paths.h"
#include "ui/booklet/booklet_choices.h"
#include "ui/services/prompts.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

QLabel *caption_label(const QString &text)
{
    return styled_label(text, font_css(9.5, true) + QStringLiteral(" color: #1E293B;"));
}

void point_at_buttons(QWidget *root)
{
    for (QPushButton *button : root->findChildren<QPushButton *>())
        button->setCursor(Qt::PointingHandCursor);
}

QHBoxLayout *flat_row(QWidget *&host, int spacing)
{
    // The host is handed back through the reference, and the caller places it; the row's margins
    // are zero, so it lines up with its neighbours.
    host = new QWidget;
    auto *row = new QHBoxLayout(host);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(spacing);
    return row;
}

QString ask_save_path(QWidget *parent, const QString &caption, QLineEdit *field, const QString &fallback)
{
    // The prompt starts from the field's text, or from fallback when the field is blank. A
    // cancelled prompt returns empty and leaves the field unchanged.
    const QString current = field->text().trimmed();
    const QString start = get_initial_save_path(current.isEmpty() ? fallback : current);
    const QString chosen = prompts::save_file(parent, caption, start, QStringLiteral("File PDF (*.pdf)"), false);
    if (chosen.isEmpty())
        return {};
    const QString path = chosen_save_path(chosen);
    field->setText(path);
    remember_save_dir(path);
    return path;
}
