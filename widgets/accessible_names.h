#pragma once
// What a screen reader reads for each control: Qt reads a button's or check
// box's own text, but a field, list or table has none (or the title of the group
// box it sits in, a combo box its value), and a button drawn as an emoji reads
// as that emoji. Installed on the application, AccessibleNames gives
// every such control the name a person reads beside it, whenever it is polished
// or shown: the label before it in its layout, its placeholder, its tool tip,
// or the title of the group, tab or window around it. Object names stay for tests.

#include <QObject>
#include <QString>

class QLabel;
class QWidget;

class QApplication;

// A control a person operates or reads (button, field, list, table, slider,
// progress bar), not one of
// Qt's own parts inside another control.
bool is_named_control(const QWidget *widget);

class AccessibleNames : public QObject {
    Q_OBJECT
public:
    static void install(QApplication &app);

    // Gives widget its readable name when Qt would read none (or its object name).
    static void name(QWidget *widget);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    explicit AccessibleNames(QObject *parent) : QObject(parent) {}
    static void make_buddy(QLabel *label, QWidget *widget);
};
