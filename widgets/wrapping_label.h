#pragma once
// A label for a plain text such as a file name: it wraps at blanks and, inside
// a run longer than a line ("61.Ban_tu_kiem_diem_…"), anywhere, so it never
// asks for more width than it is given and grows in height instead.

#include <QLabel>
#include <QString>

class QTextLayout;

class WrappingLabel : public QLabel {
    Q_OBJECT
public:
    explicit WrappingLabel(const QString &text = {}, QWidget *parent = nullptr);

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    // The text laid out in lines of at most width pixels; returns its height.
    qreal lay_out(QTextLayout &layout, qreal width) const;
    int margins_height() const;
};
