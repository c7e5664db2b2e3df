#pragma once
// Buttons that look alike (the same text, name, font, style and state) measured
// once: a button measures its text again for its size, and a colour emoji is
// decoded anew at each measure, milliseconds for a table's worth of row buttons.

#include <QHash>
#include <QObject>
#include <QPushButton>
#include <QSize>
#include <QString>

#include <functional>

class QWidget;

// The sizes of the buttons made for one container (a table): forgotten when the
// container's style or font changes.
class ButtonSizes : public QObject {
public:
    explicit ButtonSizes(QWidget *container);

    // The size hint of the buttons of look, measured the first time that look comes.
    QSize size_for(const QString &look, const std::function<QSize()> &measure);
    // How many looks were measured.
    int measured() const { return static_cast<int>(sizes_.size()); }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QHash<QString, QSize> sizes_;
};

// A push button whose size hint is shared through sizes with the buttons like
// it. As a push button's own, the hint is kept from its first measure until its
// text, look or style changes (not when it is only enabled or disabled).
class SharedSizeButton : public QPushButton {
public:
    SharedSizeButton(const QString &text, ButtonSizes *sizes, QWidget *parent = nullptr);

    QSize sizeHint() const override;

protected:
    void changeEvent(QEvent *event) override;

private:
    // The hint a push button measures afresh in its present look.
    QSize measure() const;

    ButtonSizes *sizes_;
    mutable QSize kept_;
    mutable QString kept_look_;   // the look kept_ was measured for, but for the enabled state
};
