#pragma once
// A table header whose labels are cut short with "…" when their section is
// narrower than the label (the style sheet's header draws them whole and clipped).
// With two-line labels, a label first wraps at a blank onto a second line.

#include <QHeaderView>

class ElidedHeaderView : public QHeaderView {
    Q_OBJECT
public:
    // label_font and horizontal_padding: what the style sheet draws a label with.
    ElidedHeaderView(Qt::Orientation orientation, const QFont &label_font, int horizontal_padding,
                     QWidget *parent = nullptr);

    // The header two lines tall; a section needs only the width of its label in two lines.
    void set_two_line_labels(bool two_lines);

protected:
    void initStyleOptionForIndex(QStyleOptionHeader *option, int logical_index) const override;
    QSize sectionSizeFromContents(int logical_index) const override;

private:
    QFont label_font_;
    int padding_;
    bool two_lines_ = false;
};
