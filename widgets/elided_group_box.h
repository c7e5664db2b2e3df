#pragma once
// A group box whose title, when wider than the box, ends in "…" and shows
// whole as the box's tool tip. Its width follows its contents, not its title.

#include <QGroupBox>
#include <QString>

class ElidedGroupBox : public QGroupBox {
    Q_OBJECT
public:
    explicit ElidedGroupBox(const QString &title, QWidget *parent = nullptr);

    // The title as given ("&&" for a shown "&").
    QString full_title() const { return full_title_; }

    QSize minimumSizeHint() const override;

protected:
    void resizeEvent(QResizeEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void elide();

    QString full_title_;
};
