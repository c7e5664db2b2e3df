#include "ui/main/work_progress.h"

#include <QCoreApplication>
#include <QProgressBar>
#include <QProgressDialog>
#include <QTextCursor>
#include <QTextEdit>
#include <QTimer>

#include <algorithm>

namespace {

constexpr int kBarFrameMs = 16;
constexpr int kLogFlushMs = 50;

// Appends lines at the end of a log pane in one edit, shown literally.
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

}  // namespace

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
    dialog->setObjectName(QString());
    dialog->hide();
    dialog->deleteLater();
    dialog = nullptr;
}

WorkProgress::WorkProgress(QProgressBar *bar, QTextEdit *log_pane, QWidget *dialog_parent)
    : QObject(dialog_parent), bar_(bar), log_pane_(log_pane), dialog_parent_(dialog_parent),
      log_flush_timer_(new QTimer(this))
{
    // Each edit of the pane lays out and shapes its text again; many progress
    // lines in a row go in together, soon after.
    log_flush_timer_->setSingleShot(true);
    log_flush_timer_->setInterval(kLogFlushMs);
    connect(log_flush_timer_, &QTimer::timeout, this, &WorkProgress::flush_log);
}

void WorkProgress::begin(const Look &look, std::function<void()> on_cancel)
{
    dismiss_progress_dialog(dialog_);
    look_ = look;
    dialog_ = make_progress_dialog(dialog_parent_, look.dialog_title, look.dialog_label, look.dialog_maximum,
                                   look.minimum_duration_ms);
    connect(dialog_, &QProgressDialog::canceled, this, std::move(on_cancel));
    if (look.minimum_duration_ms == 0)
        dialog_->show();
}

void WorkProgress::step(int current, int total, const QString &message)
{
    const int maximum = std::max(1, total);
    // The bar repaints itself at once on every step; it follows at a frame rate.
    if (!bar_clock_.isValid() || bar_clock_.elapsed() >= kBarFrameMs) {
        bar_->setMaximum(maximum);
        bar_->setValue(current);
        bar_clock_.start();
    }
    if (dialog_ && dialog_->isVisible()) {
        dialog_->setMaximum(maximum);
        dialog_->setLabelText(look_.step_label(current, maximum, message));
        dialog_->setValue(current);
    }
    if (current % look_.log_every == 0 || current == total)
        queue_log(look_.log_prefix + message);
    if (depth_ == 0) {
        ++depth_;
        QCoreApplication::processEvents();
        --depth_;
    }
}

void WorkProgress::end()
{
    dismiss_progress_dialog(dialog_);
    flush_log();
}

void WorkProgress::set_bar(int value) { bar_->setValue(value); }

void WorkProgress::fill_bar() { bar_->setValue(bar_->maximum()); }

void WorkProgress::append_log(const QString &line)
{
    flush_log();
    append_log_lines(log_pane_, {line});
}

void WorkProgress::queue_log(const QString &line)
{
    pending_log_ << line;
    if (!log_flush_timer_->isActive())
        log_flush_timer_->start();
}

void WorkProgress::flush_log()
{
    log_flush_timer_->stop();
    append_log_lines(log_pane_, pending_log_);
    pending_log_.clear();
}

void WorkProgress::set_log(const QStringList &lines)
{
    log_flush_timer_->stop();
    pending_log_.clear();
    log_pane_->setPlainText(lines.join(u'\n'));
    log_pane_->moveCursor(QTextCursor::End);
    log_pane_->ensureCursorVisible();
}
