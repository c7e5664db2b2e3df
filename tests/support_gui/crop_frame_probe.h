#pragma once
// Sets a crop canvas's frame as a drag of the user would end, for tests whose
// subject is what comes after the crop.

#include "widgets/interactive_crop_widget.h"

#include <QDialog>
#include <QRectF>

class CropFrameProbe {
public:
    static void set_frame(InteractiveCropWidget *canvas, const QRectF &frame)
    {
        canvas->frame_ = frame;
        canvas->update();
    }
    // The canvas of an open crop dialog, found by its object name.
    static InteractiveCropWidget *canvas_of(const QDialog *dialog)
    {
        return dialog->findChild<InteractiveCropWidget *>(QStringLiteral("canvas"));
    }
};
