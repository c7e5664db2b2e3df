#pragma once
// A frameless lightbox for one large picture; any click or key closes it.

#include <QDialog>
#include <QPixmap>
#include <QSize>
#include <QString>

class QLabel;

class ImageZoomDialog : public QDialog {
    Q_OBJECT
public:
    ImageZoomDialog(const QPixmap &pixmap, const QString &title_text, QWidget *parent = nullptr);

    // The lightbox's size on a screen area of the given size.
    static QSize size_for_area(const QSize &available);

public slots:
    // Every way out of the lightbox counts as accepted.
    void reject() override;

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    void _build_card(const QString &title_text);

    QLabel *image_label = nullptr;
};
