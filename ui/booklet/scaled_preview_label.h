#pragma once
// The booklet dialog's preview picture: a scaled label with a magnifier button
// in its bottom-right corner while it holds a picture.

#include "widgets/scaled_image_label.h"

class QPushButton;

class ScaledPreviewLabel : public ScaledImageLabel {
    Q_OBJECT
public:
    explicit ScaledPreviewLabel(const QString &placeholder_text = {}, QWidget *parent = nullptr);

    // A null pixmap clears the label, shows the placeholder and hides the magnifier.
    void set_preview_pixmap(const QPixmap &pixmap = {});

signals:
    void zoom_requested();

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void _place_zoom_button();

    QPushButton *btn_zoom = nullptr;
};
