/*
 * Shows a compression run while it works: a spinning wheel, a percentage and bar, status, file and
 * detail lines, counters and an elapsed clock, all fed by a CompressWorker's signals. The dialog
 * moves from running to completed (on_finished) or failed (on_error, or a thread that ended
 * without either); a stop sets stop_requested_ and asks the worker to cancel. Every close, by
 * button, Escape or the title bar, goes through _close_when_ended, which waits for the worker
 * thread to end before done(Accepted), keeping close_pending_ set meanwhile.
 */
#include "ui/compressor/progress_window.h"

#include "ui/compressor/compressor_texts.h"
#include "pdf/sizing/size_engine.h"
#include "ui/compressor/compressor_workers.h"
#include "ui/services/prompts.h"
#include "widgets/widget_style.h"

#include <QCloseEvent>
#include <QFileInfo>
#include <QFrame>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QTimer>
#include <QVBoxLayout>

#include <utility>

// ---- spinner ----

ModernSpinnerWidget::ModernSpinnerWidget(QWidget *parent, int size, const QString &c)
    : QWidget(parent), color_(c), timer_(new QTimer(this))
{
    setFixedSize(size, size);
    // Each 25 ms tick turns the wheel 8 degrees, a full turn in 45 ticks or about 1.1 s; the timer
    // is a child of the widget, so it goes with it.
    connect(timer_, &QTimer::timeout, this, [this] {
        angle_ = (angle_ + 8) % 360;
        update();
    });
    timer_->start(25);
}

// Leaves the wheel at its last angle; nothing here starts it again.
void ModernSpinnerWidget::stop_spinning()
{
    if (timer_->isActive())
        timer_->stop();
}

bool ModernSpinnerWidget::is_running() const { return timer_->isActive(); }

void ModernSpinnerWidget::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // half is the radius; the painter moves to the centre so one spoke shape can be drawn and
    // rotated twelve times.
    const int half = width() / 2;
    p.translate(half, height() / 2);
    p.rotate(angle_);
    // Twelve spokes 30 degrees apart, their alpha rising from 0 to 233 (255*11/12 in integer
    // arithmetic), which gives the wheel its fading trail.
    for (int i = 0; i < 12; ++i) {
        QColor spoke = color_;
        spoke.setAlpha(255 * i / 12);
        QPen pen(spoke, 3);
        pen.setCapStyle(Qt::RoundCap);
        p.setPen(pen);
        // Each spoke runs from 3 to 9 pixels inside the edge.
        p.drawLine(QPointF(0, -half + 3), QPointF(0, -half + 9));
        p.rotate(30);
    }
}

// ---- window ----

namespace {

QString counter_css(const char *text, const char *background, const char *border)
{
    return QStringLiteral("QLabel { color: %1; background: %2; border: 1px solid %3; border-radius: 5px;"
                          " padding: 4px 10px; font-size: 8.5pt; font-weight: bold; }")
        .arg(QLatin1String(text), QLatin1String(background), QLatin1String(border));
}

QString percent_css(double size, const char *color)
{
    return QStringLiteral("QLabel { font-size: %1pt; font-weight: 800; color: %2; }").arg(size).arg(QLatin1String(color));
}

QPushButton *window_button(const QString &text, const char *normal, const char *hover)
{
    auto *button = new QPushButton(text);
    // The disabled rule is appended so a disabled button, such as Stop after a stop request, turns
    // grey instead of keeping its colour.
    button->setStyleSheet(solid_button_css(QLatin1String(normal), QLatin1String(hover), 9.5, 8, 20, 6) +
                          QStringLiteral(" QPushButton:disabled { background-color: #CBD5E1; color: #F8FAFC; }"));
    button->setCursor(Qt::PointingHandCursor);
    return button;
}

QString base_name(const QString &path) { return QFileInfo(path).fileName(); }

// The gradient band with the run's title and its target under it.
QFrame *header_band(const QString &title, const QString &sub)
{
    auto *header = new QFrame;
    header->setObjectName(QStringLiteral("ProgressHeader"));
    header->setStyleSheet(QStringLiteral(
        "QFrame#ProgressHeader { background: qlineargradient(x1:0, y1:0, x2:1, y2:0, stop:0 #0F172A, stop:0.5 #1E3A8A,"
        " stop:1 #D97706); border-top-left-radius: 9px; border-top-right-radius: 9px; padding: 10px 16px; }"));
    auto *header_layout = new QVBoxLayout(header);
    header_layout->setContentsMargins(14, 10, 14, 10);
    header_layout->setSpacing(3);
    header_layout->addWidget(styled_label(title, QStringLiteral("color: #FFFFFF; font-size: 11pt; font-weight: bold; background: transparent;")));
    header_layout->addWidget(styled_label(sub, QStringLiteral("color: #F8FAFC; font-size: 8.5pt; background: transparent;")));
    return header;
}

// The large percentage beside the wheel.
QLabel *percent_label()
{
    auto *label = new QLabel(QStringLiteral("0.0%"));
    QFont percent_font = label->font();
    percent_font.setFamilies({QStringLiteral("Segoe UI"), QStringLiteral("Arial"), QStringLiteral("DejaVu Sans")});
    percent_font.setStyleHint(QFont::SansSerif);
    label->setFont(percent_font);
    label->setStyleSheet(percent_css(30, "#1E3A8A"));
    return label;
}

// The bar in tenths of a percent, its text the percentage.
QProgressBar *percent_bar()
{
    auto *bar = new QProgressBar;
    bar->setFixedHeight(20);
    // The 0..1000 range gives tenths of a percent; the text is set by hand because the built-in %p
    // format only gives whole percents of the range.
    bar->setRange(0, 1000);
    bar->setValue(0);
    bar->setTextVisible(true);
    bar->setFormat(QStringLiteral("0.0%"));
    bar->setAlignment(Qt::AlignCenter);
    bar->setStyleSheet(QStringLiteral(
        "QProgressBar { background: #E2E8F0; border: 1px solid #CBD5E1; border-radius: 10px; text-align: center;"
        " font-size: 9pt; font-weight: bold; color: #1E293B; }"
        " QProgressBar::chunk { background: qlineargradient(x1:0, y1:0, x2:1, y2:0, stop:0 #2563EB, stop:0.6 #D97706,"
        " stop:1 #059669); border-radius: 6px; margin: 1px; }"));
    return bar;
}

// The file in hand, in a monospaced box, as plain text.
QLabel *file_label(const QString &text)
{
    auto *label = new QLabel(text);
    QFont mono;
    mono.setFamilies({QStringLiteral("Consolas"), QStringLiteral("DejaVu Sans Mono")});
    mono.setStyleHint(QFont::Monospace);
    label->setFont(mono);
    // Plain text, so file names are never read as markup.
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    label->setStyleSheet(QStringLiteral("QLabel { font-size: 8.5pt; color: #334155; background: #F8FAFC;"
                                        " border: 1px solid #E2E8F0; border-radius: 5px; padding: 4px 8px; }"));
    return label;
}

}  // namespace

BranchProgressLoadingDialog::BranchProgressLoadingDialog(CompressWorker *worker, const QString &target_root,
                                                         int total_pdf, int total_non_pdf, int auto_close_delay_ms,
                                                         QWidget *parent, const QString &window_title,
                                                         const QString &header_title, const QString &header_sub,
                                                         const QString &finish_btn_text)
    : QDialog(parent),
      worker_(worker),
      target_root_(target_root),
      total_pdf_(total_pdf),
      total_non_pdf_(total_non_pdf),
      auto_close_delay_ms_(auto_close_delay_ms)
{
    setWindowTitle(window_title);
    // A title bar without the usual close and minimise buttons; a close from the window system
    // still reaches closeEvent.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    setModal(true);
    setFont(ui_font());
    resize(620, 460);
    setMinimumSize(580, 430);
    setObjectName(QStringLiteral("BranchProgressLoadingDialog"));
    setStyleSheet(QStringLiteral("QDialog#BranchProgressLoadingDialog { background: #FFFFFF; border: 1px solid #CBD5E1;"
                                 " border-radius: 10px; }"));
    // _build comes before _place because centring uses the dialog's size, and signals are
    // connected last, once every label they update exists.
    _build(header_title, header_sub, finish_btn_text);
    _place();

    clock_ = new QTimer(this);
    connect(clock_, &QTimer::timeout, this, &BranchProgressLoadingDialog::_tick_clock);
    // The clock counts ticks, one per second, rather than reading the time.
    clock_->start(1000);
    _connect_signals();
}

void BranchProgressLoadingDialog::_build(const QString &header_title, const QString &header_sub,
                                         const QString &finish_btn_text)
{
    auto *main = new QVBoxLayout(this);
    main->setContentsMargins(0, 0, 0, 16);
    main->setSpacing(10);
    main->addWidget(header_band(header_title, header_sub));

    auto *body = new QVBoxLayout;
    body->setContentsMargins(20, 2, 20, 0);
    body->setSpacing(8);
    body->addLayout(_build_top_row());
    progress_bar = percent_bar();
    body->addWidget(progress_bar);
    _build_texts(body);
    body->addLayout(_build_counters());
    lbl_countdown = styled_label(QString(), QStringLiteral("QLabel { color: #64748B; font-size: 8.5pt; font-style: italic; }"));
    lbl_countdown->setAlignment(Qt::AlignCenter);
    body->addWidget(lbl_countdown);
    main->addLayout(body);

    main->addLayout(_build_buttons(finish_btn_text));
    _name_controls();

    // Finish opens the target folder and closes; Close only closes. Both go through
    // _close_when_ended, so they wait for the worker thread.
    connect(btn_stop, &QPushButton::clicked, this, &BranchProgressLoadingDialog::_on_cancel_clicked);
    connect(btn_finish, &QPushButton::clicked, this, &BranchProgressLoadingDialog::_on_open_folder_clicked);
    connect(btn_close, &QPushButton::clicked, this, &BranchProgressLoadingDialog::_close_when_ended);
}

QHBoxLayout *BranchProgressLoadingDialog::_build_top_row()
{
    auto *top = new QHBoxLayout;
    top->setSpacing(14);
    spinner = new ModernSpinnerWidget(nullptr, 44, QStringLiteral("#D97706"));
    top->addWidget(spinner);
    lbl_percent = percent_label();
    top->addWidget(lbl_percent);
    top->addStretch();
    lbl_clock = styled_label(clock_text(0), QStringLiteral("QLabel { font-size: 10.5pt; font-weight: bold; color: #B45309;"
                                                           " background: #FEF3C7; border: 1px solid #FCD34D;"
                                                           " border-radius: 6px; padding: 5px 12px; }"));
    top->addWidget(lbl_clock);
    return top;
}

void BranchProgressLoadingDialog::_build_texts(QVBoxLayout *body)
{
    lbl_status = styled_label(QStringLiteral("Khởi tạo tiến trình nén..."),
                              QStringLiteral("QLabel { font-size: 10pt; font-weight: bold; color: #0F172A; }"));
    lbl_status->setWordWrap(true);
    body->addWidget(lbl_status);

    // Before the first step, the file line names the target folder.
    lbl_file = file_label(QStringLiteral("Thư mục đích: ") + base_name(target_root_));
    body->addWidget(lbl_file);

    lbl_detail = styled_label(QStringLiteral("Hệ thống đang tích cực xử lý ngầm..."),
                              QStringLiteral("QLabel { font-size: 8.5pt; color: #059669; font-weight: 600; }"));
    body->addWidget(lbl_detail);
    // Status and detail carry texts from the run, so they are shown as plain text.
    for (QLabel *plain : {lbl_status, lbl_detail})
        plain->setTextFormat(Qt::PlainText);
}

QHBoxLayout *BranchProgressLoadingDialog::_build_counters()
{
    auto *counters = new QHBoxLayout;
    counters->setContentsMargins(0, 2, 0, 2);
    counters->setSpacing(10);
    lbl_pdf_count = styled_label(QStringLiteral("📄 PDF: 0/%1").arg(total_pdf_), counter_css("#1E3A8A", "#EFF6FF", "#BFDBFE"));
    lbl_other_count = styled_label(QStringLiteral("📷 Tệp khác: %1").arg(total_non_pdf_),
                                   counter_css("#475569", "#F1F5F9", "#CBD5E1"));
    // The other-files counter appears only when there are such files and shows just their total;
    // on_stats never changes it.
    lbl_other_count->setVisible(total_non_pdf_ > 0);
    lbl_saved = styled_label(QStringLiteral("💾 Tiết kiệm: 0 B"), counter_css("#047857", "#ECFDF5", "#A7F3D0"));
    counters->addWidget(lbl_pdf_count);
    counters->addWidget(lbl_other_count);
    counters->addWidget(lbl_saved);
    counters->addStretch();
    return counters;
}

QHBoxLayout *BranchProgressLoadingDialog::_build_buttons(const QString &finish_btn_text)
{
    auto *buttons = new QHBoxLayout;
    buttons->setContentsMargins(20, 6, 20, 0);
    buttons->setSpacing(10);
    btn_stop = window_button(QStringLiteral("🛑 Dừng lại"), "#EF4444", "#DC2626");
    btn_finish = window_button(finish_btn_text, "#059669", "#047857");
    btn_close = window_button(QStringLiteral("Đóng"), "#64748B", "#475569");
    // Finish and Close appear only once the run has ended, when Stop is hidden.
    btn_finish->hide();
    btn_close->hide();
    buttons->addWidget(btn_stop);
    buttons->addStretch();
    buttons->addWidget(btn_finish);
    buttons->addWidget(btn_close);
    return buttons;
}

void BranchProgressLoadingDialog::_name_controls()
{
    // Named for the tests, which find them as a user does.
    const std::pair<QWidget *, const char *> named[] = {
        {spinner, "spinner"},           {lbl_percent, "lbl_percent"},       {lbl_clock, "lbl_clock"},
        {progress_bar, "progress_bar"}, {lbl_status, "lbl_status"},         {lbl_file, "lbl_file"},
        {lbl_detail, "lbl_detail"},     {lbl_pdf_count, "lbl_pdf_count"},   {lbl_other_count, "lbl_other_count"},
        {lbl_saved, "lbl_saved"},       {lbl_countdown, "lbl_countdown"},   {btn_stop, "btn_stop"},
        {btn_finish, "btn_finish"},     {btn_close, "btn_close"}};
    for (const auto &[widget, name] : named)
        widget->setObjectName(QLatin1String(name));
}

void BranchProgressLoadingDialog::_place()
{
    // Centres on the parent's screen, or on the primary one without a parent; with no screen the
    // position is left as it is.
    QScreen *screen = parentWidget() ? parentWidget()->screen() : QGuiApplication::primaryScreen();
    if (!screen)
        return;
    const QRect area = screen->availableGeometry();
    move(area.left() + (area.width() - width()) / 2, area.top() + (area.height() - height()) / 2);
}

void BranchProgressLoadingDialog::_connect_signals()
{
    // Without a worker the dialog gets no updates and _worker_running is false, so any close
    // happens at once.
    if (!worker_)
        return;
    connect(worker_, &CompressWorker::progress_signal, this, &BranchProgressLoadingDialog::on_progress);
    connect(worker_, &CompressWorker::stats_signal, this, &BranchProgressLoadingDialog::on_stats);
    connect(worker_, &CompressWorker::finished_signal, this, &BranchProgressLoadingDialog::on_finished);
    connect(worker_, &CompressWorker::error_signal, this, &BranchProgressLoadingDialog::on_error);
    // The thread's own end is watched too, so a run that ends with neither a summary nor an error
    // still unlocks the dialog.
    connect(worker_, &QThread::finished, this, &BranchProgressLoadingDialog::_on_worker_ended);
}

void BranchProgressLoadingDialog::_tick_clock()
{
    ++_seconds_elapsed;
    lbl_clock->setText(clock_text(_seconds_elapsed));
}

void BranchProgressLoadingDialog::on_progress(double pct, const QString &status_msg, const QString &current_file,
                                              const QString &sub_detail)
{
    // Label and bar text share one formatting of pct; the bar gets its value in tenths through
    // percent_bar_value.
    const QString text = percent_text(pct);
    lbl_percent->setText(text);
    progress_bar->setValue(percent_bar_value(pct));
    progress_bar->setFormat(text);
    // A stop asked for stays shown until the worker's summary arrives.
    if (!status_msg.isEmpty() && !stop_requested_)
        lbl_status->setText(status_msg);
    // Empty file or detail strings keep the previous line, so a step may update only the
    // percentage.
    if (!current_file.isEmpty())
        lbl_file->setText(QStringLiteral("📄 ") + current_file);
    if (!sub_detail.isEmpty())
        lbl_detail->setText(sub_detail);
}

// The copied-non-PDF count is unused; the PDF counter shows completed over the total the worker
// reports.
void BranchProgressLoadingDialog::on_stats(int, int completed_pdf, int tot_pdf, qint64 bytes_saved)
{
    lbl_pdf_count->setText(QStringLiteral("📄 PDF: %1/%2").arg(completed_pdf).arg(tot_pdf));
    lbl_saved->setText(QStringLiteral("💾 Tiết kiệm: ") + format_bytes(bytes_saved));
}

// Clock and wheel freeze at their last values once the run has ended or failed.
void BranchProgressLoadingDialog::_stop_motion()
{
    clock_->stop();
    spinner->stop_spinning();
}

void BranchProgressLoadingDialog::on_finished(const CompressionRunSummary &summary)
{
    // Set first, so a stop confirmed after this point does nothing in _request_stop.
    _is_completed = true;
    _stop_motion();
    btn_stop->hide();
    btn_close->show();
    // A cancelled run keeps the bar where it stopped and offers neither the folder button nor the
    // automatic close.
    if (summary.was_cancelled) {
        lbl_percent->setText(QStringLiteral("Đã dừng"));
        lbl_percent->setStyleSheet(percent_css(26, "#DC2626"));
        lbl_status->setText(QStringLiteral("⚠️ Quá trình nén đã được dừng lại."));
        return;
    }
    lbl_percent->setText(QStringLiteral("100.0%"));
    lbl_percent->setStyleSheet(percent_css(30, "#059669"));
    progress_bar->setValue(1000);
    progress_bar->setFormat(QStringLiteral("100.0%"));
    lbl_status->setText(finish_title(summary));
    lbl_status->setStyleSheet(QStringLiteral("QLabel { font-size: 10.5pt; font-weight: bold; color: #047857; }"));
    // success_count over total_pdf, e.g. 8/10, followed by the figure saving_text derives from the
    // two totals.
    lbl_file->setText(QStringLiteral("Đã xử lý %1/%2 tệp PDF • %3")
                          .arg(summary.success_count)
                          .arg(summary.total_pdf)
                          .arg(saving_text(summary.total_orig_success, summary.total_new_all)));
    lbl_detail->setText(QStringLiteral("Thư mục: ") + base_name(summary.target_root));
    btn_finish->show();
    // With a positive delay the dialog closes itself after it. The timer is tied to the dialog, so
    // it cannot fire once the dialog is gone, and the visibility check skips a dialog already
    // closed.
    if (auto_close_delay_ms_ > 0) {
        lbl_countdown->setText(QStringLiteral("Tự động đóng và cập nhật bảng sau 1.5s..."));
        QTimer::singleShot(auto_close_delay_ms_, this, [this] {
            if (isVisible())
                _close_when_ended();
        });
    }
}

void BranchProgressLoadingDialog::on_error(const QString &err_msg)
{
    // Failed mirrors completed: either one ends the run as far as _request_stop, reject and
    // _on_worker_ended are concerned.
    _has_failed = true;
    _stop_motion();
    // The message is shown prefixed and in red, and Stop gives way to Close so the dialog can be
    // dismissed.
    lbl_status->setText(QStringLiteral("❌ Lỗi: ") + err_msg);
    lbl_status->setStyleSheet(QStringLiteral("QLabel { font-size: 10pt; font-weight: bold; color: #DC2626; }"));
    btn_stop->hide();
    btn_close->show();
}

void BranchProgressLoadingDialog::_on_open_folder_clicked()
{
    // The folder is opened only when the target is an existing directory; the dialog closes either
    // way.
    if (QFileInfo(target_root_).isDir())
        prompts::open_path(target_root_);
    _close_when_ended();
}

void BranchProgressLoadingDialog::_on_cancel_clicked()
{
    // No is the default, so Enter keeps the run going.
    const auto answer = prompts::question(this, QStringLiteral("Xác nhận dừng"),
                                          QStringLiteral("Bạn có chắc muốn dừng tiến trình nén không?\nCác tệp đã nén xong vẫn "
                                                         "được bảo toàn nguyên vẹn."),
                                          QMessageBox::Yes | QMessageBox::No, QMessageBox::No);
    if (answer == QMessageBox::Yes)
        _request_stop();
}

void BranchProgressLoadingDialog::_request_stop()
{
    // The summary may have come while the question was open: nothing is left to stop.
    if (_is_completed || _has_failed)
        return;
    // The flag keeps later progress from overwriting the stopping text, the disabled button blocks
    // a second request, and stop_requested lets other listeners react.
    stop_requested_ = true;
    lbl_status->setText(QStringLiteral("⏳ Đang dừng an toàn..."));
    btn_stop->setEnabled(false);
    if (worker_)
        worker_->request_cancel();
    emit stop_requested();
}

// True only while the worker thread runs; a null worker counts as ended.
bool BranchProgressLoadingDialog::_worker_running() const { return worker_ && worker_->isRunning(); }

void BranchProgressLoadingDialog::_close_when_ended()
{
    // With the thread gone, done(Accepted) closes at once, even after a stop or an error;
    // otherwise close_pending_ leaves the close to _on_worker_ended.
    if (!_worker_running()) {
        close_pending_ = false;
        done(QDialog::Accepted);
        return;
    }
    close_pending_ = true;
}

void BranchProgressLoadingDialog::_on_worker_ended()
{
    // A run that ended without its summary or an error can still be closed.
    if (!_is_completed && !_has_failed)
        on_error(QStringLiteral("Tiến trình nén kết thúc bất thường."));
    // A close asked for while the thread was running happens now.
    if (close_pending_)
        _close_when_ended();
}

// Reached by Escape and, through closeEvent, by the window system's close. After the run has ended
// it only closes; while running it asks first, and a yes stops the run and closes once the thread
// ends.
void BranchProgressLoadingDialog::reject()
{
    if (_is_completed || _has_failed) {
        _close_when_ended();
        return;
    }
    const auto answer = prompts::question(this, QStringLiteral("Xác nhận đóng"),
                                          QStringLiteral("Tiến trình đang nén PDF. Bạn có muốn dừng lại không?"),
                                          QMessageBox::Yes | QMessageBox::No, QMessageBox::No);
    if (answer != QMessageBox::Yes)
        return;
    _request_stop();
    _close_when_ended();
}

void BranchProgressLoadingDialog::closeEvent(QCloseEvent *event)
{
    // The event is always ignored so the window stays until reject decides; the actual close comes
    // from done().
    event->ignore();
    reject();
}
