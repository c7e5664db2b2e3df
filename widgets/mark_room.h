#pragma once
// Vietnamese capitals carry stacked marks (Ẫ, Ể, Ỗ) that rise above a font's
// ascent, and marks below (Ặ, Ỵ) that sink under it; emoji stand taller than
// the line too. A label or button sized to its line clips them. Installed on
// the application, MarkRoom gives every label and push button the room its
// font needs above and below its text, whenever its font or style changes.

#include <QMargins>
#include <QObject>
#include <QString>

class QApplication;
class QFont;

// The whole pixels the font's marks reach above its ascent (top) and below its descent (bottom).
QMargins stacked_mark_overflow(const QFont &font);

// A rich text for a label in font, with that room inside it: a rich-text label
// clips its text to the text's own height, so outer margins cannot help.
QString with_mark_room(const QString &html, const QFont &font);

class MarkRoom : public QObject {
    Q_OBJECT
public:
    static void install(QApplication &app);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    explicit MarkRoom(QObject *parent) : QObject(parent) {}
};
