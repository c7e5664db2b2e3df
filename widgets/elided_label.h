#pragma once
// A label for texts of any length, such as file names: each line shows whole
// or, when wider than the label, cut in the middle with "…", so both its start
// and its end stay in view, the whole text then being its tool tip. It never
// asks for more width than it is given.

#include <QLabel>
#include <QString>

class ElidedLabel : public QLabel {
    Q_OBJECT
public:
    explicit ElidedLabel(QWidget *parent = nullptr);

    void set_full_text(const QString &text);
    QString full_text() const { return full_text_; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void elide();

    QString full_text_;
};
