#pragma once
// The 3x4 portrait tool for one photo: the face is found, the proposed box is
// shown on the crop canvas, the user turns the photo, picks the framing,
// drags, resizes, nudges and scales the box, and saves the cut-out as a
// 300 dpi JPEG. The batch tool opens from here.

#include <QDialog>
#include <QSize>
#include <QString>

#include <opencv2/core.hpp>

class InteractiveCropCanvas;
class QCheckBox;
class QComboBox;
class QGridLayout;
class QHBoxLayout;
class QLabel;
class QPushButton;
class UserActivityLogger;

class PassportPhotoDialog : public QDialog {
    Q_OBJECT
public:
    explicit PassportPhotoDialog(UserActivityLogger *logger = nullptr, QWidget *parent = nullptr);

    // Asks for a photo, then load_image.
    void open_image_file();
    // Decodes the photo and detects its face; false (with "Lỗi đọc ảnh") when
    // it cannot be decoded, the earlier photo and box kept.
    bool load_image(const QString &path);
    // Detection on the working image with the chosen framing; replaces the box.
    void process_current_image();
    // Turns the working image clockwise by 90, 180 or 270 degrees, then detects again.
    void rotate_image(int angle);
    // Scales the box by scale about its centre and nudges it by nudge of its height.
    void adjust_crop_box(double nudge, double scale);
    void update_crop_info();
    void export_passport_photo();
    // The batch tool, modal over this dialog.
    void run_batch_crop();

    UserActivityLogger *logger() const { return logger_; }

    // The photo being cut, as turned, and the file it came from.
    const cv::Mat &working_picture() const { return working_image; }
    const QString &image_path() const { return current_image_path; }

private:
    UserActivityLogger *logger_ = nullptr;
    QString current_image_path;
    cv::Mat working_image;

    InteractiveCropCanvas *canvas = nullptr;
    QLabel *lbl_status = nullptr;
    QLabel *lbl_crop_info = nullptr;
    QComboBox *combo_framing = nullptr;
    QComboBox *combo_output = nullptr;
    QCheckBox *chk_auto_open = nullptr;
    QPushButton *btn_batch = nullptr;
    QPushButton *btn_open = nullptr;
    QPushButton *btn_export = nullptr;

    QWidget *build_canvas_group();
    QWidget *build_options_group();
    // The three turn buttons.
    QHBoxLayout *build_turn_row();
    // Raise, lower, widen and narrow the box, two by two.
    QGridLayout *build_adjust_grid();
    double face_ratio() const;
    // Writes the portrait of region at output size over path and journals it;
    // false when it cannot be encoded. Throws EngineError.
    bool save_portrait(const QString &path, const cv::Rect &region, const QSize &output);
};
