#pragma once
// A row of widgets that wraps onto further lines when its width runs short,
// so no widget is squeezed below its own size. Widgets added after
// add_stretch() keep to the right end of their line; a filler widget takes
// the width its line leaves over. With share_width(), the items of a line
// share its whole width in equal parts and take its full height. Items stand
// centred in their line's height unless set to its top or bottom
// (QLayout::setAlignment).

#include <QLayout>
#include <QList>

class FlowLayout : public QLayout {
public:
    explicit FlowLayout(QWidget *parent = nullptr, int spacing = 6);
    ~FlowLayout() override;

    // What follows goes to the right end of each line.
    void add_stretch() { right_from_ = static_cast<int>(items_.size()); }
    // widget (already added) grows into the spare width of its line.
    void set_filler(QWidget *widget) { filler_ = widget; }
    // Each line's items get equal widths; a line holds as many as fit at the widest one's size.
    void share_width() { share_ = true; }

    void addItem(QLayoutItem *item) override;
    int count() const override { return static_cast<int>(items_.size()); }
    QLayoutItem *itemAt(int index) const override;
    QLayoutItem *takeAt(int index) override;
    Qt::Orientations expandingDirections() const override { return {}; }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize minimumSize() const override;
    QSize sizeHint() const override;
    void setGeometry(const QRect &rect) override;

private:
    // Places the items in rect (when apply) and returns the height they take.
    int arrange(const QRect &rect, bool apply) const;
    // Sets the geometry of one line's items, of those widths, in band.
    void place(const QList<int> &line, const QList<int> &widths, const QRect &band) const;

    QList<QLayoutItem *> items_;
    int spacing_;
    int right_from_ = -1;
    QWidget *filler_ = nullptr;
    bool share_ = false;
};
