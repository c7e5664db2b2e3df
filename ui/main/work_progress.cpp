/*
 * Feeds a worker's steps to the rename tab's progress bar, its progress dialog and its log pane.
 * step() only stores the latest step and queues log lines. The FramePacer calls show_latest() at
 * most once a frame, and a single-shot timer writes the queued lines as one edit. begin_run() must
 * come before the steps, because step() reads the look it stores. end_run() dismisses the dialog
 * and pushes out whatever is still pending.
 */
#include "ui/main/work_progress.h"

#include <QProgressBar>
#include <QTextCursor>
#include <QPlainTextEdit>
#include <QTimer>

#include <algorithm>

namespace {

// The first line queued waits at most this long, so the pane is written at most about twenty times
// a second.
constexpr int kLogFlushMs = 50;

// Appends lines at the end of a log pane in one edit, shown literally.
void append_log_lines(QPlainTextEdit *pane, const QStringList &lines)
{
    if (lines.isEmpty())
        return;
    QTextCursor cursor(pane->document());
    cursor.movePosition(QTextCursor::End);
    cursor.beginEditBlock();
    for (const QString &line : lines) {
        // There is no separator before the first line of an empty pane, so the pane never starts
        // with a blank line.
        if (!pane->document()->isEmpty())
            cursor.insertBlock();
        cursor.insertText(line);
    }
    cursor.endEditBlock();
    // Setting the pane's cursor to the end lets ensureCursorVisible scroll to the newest line.
    pane->setTextCursor(cursor);
    pane->ensureCursorVisible();
}

}  // namespace

WorkProgress::WorkProgress(QProgressBar *bar, QPlainTextEdit *log_pane, QWidget *dialog_parent, int frame_ms)
    : QObject(dialog_parent), bar_(bar), log_pane_(log_pane), dialog_parent_(dialog_parent),
      pacer_(new FramePacer(frame_ms, [this] { show_latest(); }, this)), log_flush_timer_(new QTimer(this))
{
    // Many progress lines in a row go in as one edit, soon after.
    log_flush_timer_->setSingleShot(true);
    log_flush_timer_->setInterval(kLogFlushMs);
    connect(log_flush_timer_, &QTimer::timeout, this, &WorkProgress::flush_log);
}

void WorkProgress::begin_run(const Look &look, std::function<void()> on_cancel)
{
    dismiss_progress_dialog(dialog_);
    look_ = look;
    latest_ = Step();
    // Keeps a step left over from the previous run from being drawn over the new dialog.
    pacer_->drop();
    dialog_ = new WorkerProgressDialog(dialog_parent_, look.dialog_title, look.dialog_label, look.dialog_maximum,
                                       look.minimum_duration_ms);
    connect(dialog_, &QProgressDialog::canceled, this, std::move(on_cancel));
    if (look.minimum_duration_ms == 0)
        dialog_->show();
}

void WorkProgress::step(int current, int total, const QString &message)
{
    // With log_every 10 and total 25, steps 10, 20 and 25 are logged.
    if (current % look_.log_every == 0 || current == total)
        queue_log(look_.log_prefix + message);
    latest_ = {current, total, message};
    // A folder's last step closes a visible dialog at once (Qt's dialog resets at its maximum).
    pacer_->step(current == total && dialog_ && dialog_->isVisible());
}

void WorkProgress::show_latest()
{
    const Step step = latest_;
    // Clamped so that a total of 0 never gives the bar and the dialog a zero maximum; latest_ is
    // read only when the pacer fires.
    const int maximum = std::max(1, step.total);
    bar_->setMaximum(maximum);
    bar_->setValue(step.current);
    if (dialog_ && dialog_->isVisible()) {
        dialog_->setMaximum(maximum);
        dialog_->set_label(look_.step_label(step.current, maximum, step.message));
        dialog_->setValue(step.current);
    }
}

void WorkProgress::end_run()
{
    dismiss_progress_dialog(dialog_);
    // The bar gets the run's last step if it has not been shown, then the queued lines are
    // written.
    pacer_->flush();
    flush_log();
}

void WorkProgress::set_bar(int value) { bar_->setValue(value); }

void WorkProgress::fill_bar() { bar_->setValue(bar_->maximum()); }

void WorkProgress::append_log(const QString &line)
{
    // Queued lines go in first, so the pane keeps the order in which the lines arrived.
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
    // Queued lines would otherwise be appended after the text that replaces them.
    log_flush_timer_->stop();
    pending_log_.clear();
    log_pane_->setPlainText(lines.join(u'\n'));
    log_pane_->moveCursor(QTextCursor::End);
    log_pane_->ensureCursorVisible();
}
