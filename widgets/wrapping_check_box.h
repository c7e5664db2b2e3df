#pragma once
// A check box whose label wraps (at blanks, and after the '_' and '.' of long
// names) when the box is given less width than its label takes on one line:
// a grid of long code names keeps every name whole in its column.

#include <QCheckBox>
#include <QHash>
#include <QSize>
#include <QString>

class WrappingCheckBox : public QCheckBox {
    Q_OBJECT
public:
    explicit WrappingCheckBox(const QString &text, QWidget *parent = nullptr);

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void changeEvent(QEvent *event) override;
    bool hitButton(const QPoint &pos) const override;

private:
    // Where the style puts the label in a box of this size.
    QRect label_rect(const QSize &size) const;
    QRect wrapped_text(int label_width) const;
    // The heights measured for the present text, font and style, by width: a
    // layout asks again at each pass, and each measure lays the label out anew.
    void forget_sizes_if_stale() const;
    void forget_sizes() const;
    mutable QString measured_text_;
    mutable QHash<int, int> heights_;
    mutable QSize least_;
};
