#pragma once
// A table header whose labels are cut short with "…" when their section is
// narrower than the label (the style sheet's header draws them whole and clipped).

#include <QHeaderView>

class ElidedHeaderView : public QHeaderView {
    Q_OBJECT
public:
    // label_font and horizontal_padding: what the style sheet draws a label with.
    ElidedHeaderView(Qt::Orientation orientation, const QFont &label_font, int horizontal_padding,
                     QWidget *parent = nullptr);

protected:
    void initStyleOptionForIndex(QStyleOptionHeader *option, int logical_index) const override;

private:
    QFont label_font_;
    int padding_;
};
