#pragma once
// The booklet dialog's header: its title, a line about the input, the choice
// of another input and the scanner guide.

#include <QFrame>
#include <QString>

class QLabel;
class QPushButton;
class ElidedLabel;

class BookletHeader : public QFrame {
    Q_OBJECT
public:
    explicit BookletHeader(const QString &title, QWidget *parent = nullptr);

    void show_input_summary(const QString &summary);
    // Another input may be chosen (not while a save runs).
    void set_choosing_enabled(bool enabled);
    // The scanner guide, unless it was shown once already.
    void show_guide_once();

signals:
    void other_file_asked();

private:
    void show_guide();

    QLabel *lbl_title;
    ElidedLabel *lbl_file_info;
    QPushButton *btn_choose_file;
    QPushButton *btn_guide;
};
