#pragma once
// The progress dialog of a worker's run.

#include <QProgressDialog>
#include <QString>

class ElidedLabel;
class QShowEvent;
class QWidget;

// A worker's progress dialog: cancel button "Hủy Bỏ", window-modal, one width
// for its whole run (long names in its label are cut in the middle), as tall
// as its label's lines need, opened centred over its window.
class WorkerProgressDialog : public QProgressDialog {
    Q_OBJECT
public:
    WorkerProgressDialog(QWidget *parent, const QString &title, const QString &label, int maximum,
                         int minimum_duration_ms);
    void set_label(const QString &text);
    QString label_text() const;

protected:
    void showEvent(QShowEvent *event) override;

private:
    ElidedLabel *label_;
};
