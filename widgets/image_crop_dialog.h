#pragma once
// Modal crop dialog: the crop canvas, a ratio box and confirm / cancel buttons.
// After exec() returns Accepted, cropped_pixmap() holds the chosen rectangle.

#include <QDialog>
#include <QPixmap>
#include <QSize>
#include <QString>

class QComboBox;
class InteractiveCropWidget;

class ImageCropDialog : public QDialog {
    Q_OBJECT
public:
    explicit ImageCropDialog(const QPixmap &pixmap,
                             const QString &window_title = QStringLiteral("✂️ CẮT CROP HÌNH ẢNH / TRANG PDF"),
                             QWidget *parent = nullptr);

    // The dialog's size on a screen area of the given size.
    static QSize size_for_area(const QSize &available);

    // The picture given, and its chosen rectangle (null until the crop is confirmed).
    const QPixmap &source_pixmap() const { return orig_pixmap; }
    const QPixmap &cropped_pixmap() const { return cropped_pixmap_; }

private slots:
    void _on_confirm();
    void _on_ratio_changed(int index);

private:
    const QPixmap orig_pixmap;
    QPixmap cropped_pixmap_;
    QComboBox *cmb_ratio;
    InteractiveCropWidget *canvas;
};
