#pragma once
// A push button whose leading mark (an emoji such as "❓", up to the first
// blank) stands on a white disc: a mark in the button's own colour would
// vanish into it. text() stays the whole text; the rest is drawn as usual.

#include <QPushButton>
#include <QString>

class QStyleOptionButton;

class MarkBadgeButton : public QPushButton {
    Q_OBJECT
public:
    explicit MarkBadgeButton(const QString &text, QWidget *parent = nullptr);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    // The button's option with the text after the mark and the badge as its icon;
    // false when the text has no leading mark.
    bool badge_option(QStyleOptionButton &option) const;
};
