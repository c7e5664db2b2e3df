#pragma once
// Step 3 of the size tool: the banner, the progress bar, where a run saves
// (the options and the hint that names it) and the buttons to compress, to
// strip signatures and compress, to undo and to close.

#include "ui/compressor/compressor_view.h"

#include <QFrame>

class QCheckBox;
class QLabel;
class QProgressBar;
class QPushButton;

class CompressorRunBar : public QFrame {
    Q_OBJECT
public:
    explicit CompressorRunBar(QWidget *parent = nullptr);

    void set_status(BannerKind kind, const QString &rich_text);
    // 0 ... 1000.
    void set_progress(int value);

    bool overwrite() const;
    bool open_result() const;
    // Branch mode copies: no overwriting there, and its box is hidden.
    void show_mode(CompressorMode mode);
    void update_save_hint(CompressorMode mode, const QString &branch_path);

    void show_run_buttons(const ButtonView &run, const ButtonView &signature);
    void disable_run_buttons();
    void set_undo_enabled(bool enabled);

signals:
    void compress_clicked();
    void signed_clicked();
    void undo_clicked();
    void close_clicked();
    void overwrite_toggled();

private:
    friend class CompressorDialogProbe;   // tests

    QLabel *lbl_status = nullptr;
    QProgressBar *progress_bar = nullptr;
    QCheckBox *chk_overwrite = nullptr;
    QCheckBox *chk_open_result = nullptr;
    QLabel *lbl_save_hint = nullptr;
    QPushButton *btn_undo = nullptr;
    QPushButton *btn_close = nullptr;
    QPushButton *btn_signed = nullptr;
    QPushButton *btn_compress = nullptr;
};
