#include "widgets/worker_progress_dialog.h"

#include "widgets/elided_label.h"

#include <QShowEvent>

namespace {

constexpr int kDialogWidth = 560;

}  // namespace

WorkerProgressDialog::WorkerProgressDialog(QWidget *parent, const QString &title, const QString &label, int maximum,
                                           int minimum_duration_ms)
    : QProgressDialog(parent), label_(new ElidedLabel)
{
    label_->setAlignment(Qt::AlignCenter);
    setLabel(label_);
    set_label(label);
    setCancelButtonText(QStringLiteral("Hủy Bỏ"));
    setRange(0, maximum);
    setWindowTitle(title);
    setWindowModality(Qt::WindowModal);
    // Its label never widens it: a run keeps one width.
    setFixedWidth(kDialogWidth);
    setMinimumDuration(minimum_duration_ms);
    setValue(0);
}

void WorkerProgressDialog::set_label(const QString &text)
{
    label_->set_full_text(text);
    // Qt sizes the dialog to its label only as it first shows: a label of more
    // lines than then is given their height here.
    const int needed = sizeHint().height();
    if (height() < needed)
        resize(width(), needed);
}

QString WorkerProgressDialog::label_text() const { return label_->full_text(); }

void WorkerProgressDialog::showEvent(QShowEvent *event)
{
    // Placed before it is mapped, so the window manager frames it there.
    if (const QWidget *parent = parentWidget()) {
        const QRect over = parent->window()->frameGeometry();
        move(over.center() - QPoint(width() / 2, height() / 2));
    }
    QProgressDialog::showEvent(event);
}
