#pragma once
// A picture drawn at the full width of its label (keeping its aspect, at the
// screen's pixel ratio); the label grows as tall as the picture, for a scroll
// area around it to show from the top. A page beside a narrow pane is then as
// wide as the pane, not as narrow as the pane's height allows.

#include "widgets/scaled_image_label.h"

class QScrollArea;

class WidthFitImageLabel : public ScaledImageLabel {
    Q_OBJECT
public:
    explicit WidthFitImageLabel(const QString &placeholder_text = {}, QWidget *parent = nullptr);

    void update_scaled_pixmap() override;
    // Clears the picture's height as well.
    void set_preview_pixmap(const QPixmap &pixmap = {});

    // A scroll area that holds label at its own width and scrolls it up and down.
    static QScrollArea *in_scroll_area(WidthFitImageLabel *label);
};
