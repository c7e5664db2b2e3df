#pragma once
// A label for headings in capitals: Vietnamese capitals with stacked marks
// (Ẫ, Ể, Ỗ) rise above the font's ascent, so the label asks for the room they
// need instead of its line height.

#include <QLabel>

class HeadingLabel : public QLabel {
    Q_OBJECT
public:
    explicit HeadingLabel(const QString &text = {}, QWidget *parent = nullptr);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

    // Pixels by which the text's marks rise above the ascent of font (in bold
    // when asked); 0 when they fit.
    static int mark_overflow(const QFont &font, const QString &plain_text, bool bold);

private:
    int extra_height() const;
};
