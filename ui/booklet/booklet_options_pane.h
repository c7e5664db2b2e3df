#pragma once
// The booklet dialog's options: how scans are cut, ordered, turned and laid
// out, the user's turn of the previews, and whether a saved result is opened.

#include "ui/booklet/booklet_choices.h"

#include <QWidget>

class QCheckBox;
class QComboBox;
class QLabel;
class QPushButton;

class BookletOptionsPane : public QWidget {
    Q_OBJECT
public:
    explicit BookletOptionsPane(bool keep_first, QWidget *parent = nullptr);

    const BookletControls &controls() const { return controls_; }
    // "📂 Tự động mở file khi xuất" is ticked.
    bool opens_saved_result() const;

signals:
    // An option of the engine changed (the result preview starts again at its first page).
    void options_changed();
    // The user's turn changed.
    void turn_changed();

private:
    QWidget *build_options();
    QWidget *build_turn_row();
    void connect_controls();
    void read_options();
    void add_turn(int delta);

    BookletControls controls_;

    QCheckBox *chk_keep_first;
    QComboBox *cmb_split_mode;
    QComboBox *cmb_half_order;
    QComboBox *cmb_output_mode;
    QCheckBox *chk_auto_rotate;
    QPushButton *btn_rotate_right;
    QPushButton *btn_rotate_left;
    QPushButton *btn_rotate_180;
    QPushButton *btn_rotate_reset;
    QLabel *lbl_rotation;
    QCheckBox *chk_auto_open;
};
