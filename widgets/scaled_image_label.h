#pragma once
// A label that shows a picture scaled to fit and rescales it on every resize.

#include <QLabel>
#include <QPixmap>
#include <QString>

class ScaledImageLabel : public QLabel {
    Q_OBJECT
public:
    explicit ScaledImageLabel(const QString &placeholder_text = {}, QWidget *parent = nullptr);

    // A null pixmap clears the label and shows the placeholder text.
    void set_preview_pixmap(const QPixmap &pixmap = {});
    // Scales orig_pixmap into the label (never from an earlier scaled copy).
    virtual void update_scaled_pixmap();

    QString placeholder_text;
    QPixmap orig_pixmap;

protected:
    // Room kept free around the picture, in pixels, on each axis.
    int scale_margin = 6;

    void resizeEvent(QResizeEvent *event) override;
};
