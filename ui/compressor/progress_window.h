#pragma once
// The modal window that follows one compression worker from its start to its
// end: percentage, a turning wheel, a clock, status, file, detail, counters,
// and buttons to stop, open the result folder and close. It closes only once
// the worker's thread has ended.

#include "pdf/sizing/size_records.h"

#include <QColor>
#include <QDialog>
#include <QPointer>
#include <QString>
#include <QWidget>

class CompressWorker;
class QHBoxLayout;
class QLabel;
class QProgressBar;
class QPushButton;
class QTimer;
class QVBoxLayout;

// In the global namespace: style sheets select it by class name.
class ModernSpinnerWidget : public QWidget {
    Q_OBJECT
public:
    explicit ModernSpinnerWidget(QWidget *parent = nullptr, int size = 42, const QString &color = "#D97706");
    void stop_spinning();
    bool is_running() const;
    // Degrees turned so far, in steps of 8.
    int angle() const { return angle_; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    int angle_ = 0;
    QColor color_;
    QTimer *timer_;
};

class BranchProgressLoadingDialog : public QDialog {
    Q_OBJECT
public:
    BranchProgressLoadingDialog(CompressWorker *worker, const QString &target_root, int total_pdf,
                                int total_non_pdf = 0, int auto_close_delay_ms = 1500, QWidget *parent = nullptr,
                                const QString &window_title = QStringLiteral("⚡ Đang Nén Sao Chép Chi Bộ — chuẩn CSDL 4.0"),
                                const QString &header_title =
                                    QStringLiteral("⚡ ĐANG NÉN SAO CHÉP CHI BỘ SANG THƯ MỤC _1MB"),
                                const QString &header_sub = QStringLiteral("Chuẩn CSDL 4.0 (Mỗi trang ≤ 1MB • File ≤ 20MB)"),
                                const QString &finish_btn_text = QStringLiteral("📂 Mở thư mục _1MB"));

    void on_progress(double pct, const QString &status_msg, const QString &current_file, const QString &sub_detail);
    void on_stats(int copied_non, int completed_pdf, int tot_pdf, qint64 bytes_saved);
    void on_finished(const CompressionRunSummary &summary);
    void on_error(const QString &err_msg);

    // Closing the window: before the summary it asks whether to stop.
    void reject() override;

signals:
    // The user asked the run to stop; the worker finishes its current file first.
    void stop_requested();

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    friend class ProgressWindowProbe;   // tests

    // One second more on the clock.
    void _tick_clock();
    void _connect_signals();
    void _build(const QString &header_title, const QString &header_sub, const QString &finish_btn_text);
    // The wheel, the percentage and the clock.
    QHBoxLayout *_build_top_row();
    // Status, file and detail lines, added to body.
    void _build_texts(QVBoxLayout *body);
    // The PDF, other-file and saving counters.
    QHBoxLayout *_build_counters();
    // Stop shown; open-folder and close hidden until the end.
    QHBoxLayout *_build_buttons(const QString &finish_btn_text);
    void _name_controls();
    void _place();
    void _stop_motion();
    void _on_open_folder_clicked();
    void _on_cancel_clicked();
    // Shows the stop as pending and asks the worker to stop after its current file.
    void _request_stop();
    // Closes as accepted now when the worker's thread has ended, else as soon as it ends.
    void _close_when_ended();
    void _on_worker_ended();
    bool _worker_running() const;

    bool _is_completed = false;
    bool _has_failed = false;
    int _seconds_elapsed = 0;

    ModernSpinnerWidget *spinner = nullptr;
    QLabel *lbl_percent = nullptr;
    QLabel *lbl_clock = nullptr;
    QProgressBar *progress_bar = nullptr;
    QLabel *lbl_status = nullptr;
    QLabel *lbl_file = nullptr;
    QLabel *lbl_detail = nullptr;
    QLabel *lbl_pdf_count = nullptr;
    QLabel *lbl_other_count = nullptr;
    QLabel *lbl_saved = nullptr;
    QLabel *lbl_countdown = nullptr;
    QPushButton *btn_stop = nullptr;
    QPushButton *btn_finish = nullptr;
    QPushButton *btn_close = nullptr;

    QPointer<CompressWorker> worker_;
    QString target_root_;
    int total_pdf_;
    int total_non_pdf_;
    int auto_close_delay_ms_;
    QTimer *clock_ = nullptr;
    bool close_pending_ = false;
    bool stop_requested_ = false;
};
