#pragma once
// The converter's preview picture: a scaled label without placeholder text
// that keeps 2 pixels free on every side.

#include "widgets/scaled_image_label.h"

class ScaledImageThumbLabel : public ScaledImageLabel {
    Q_OBJECT
public:
    explicit ScaledImageThumbLabel(QWidget *parent = nullptr);

    void update_scaled_pixmap() override;
};
