#pragma once
// Small pieces the audit centre's panes share: labels, buttons and option boxes.

#include "widgets/widget_style.h"

#include <QList>
#include <QString>

class ButtonSizes;
class QCheckBox;
class QLabel;
class QPushButton;
class QWidget;

namespace auditcentre {

inline constexpr ButtonShape kShape{6, 12, 6};
inline constexpr ButtonShape kCellShape{3, 8, 4};
inline constexpr ButtonColours kGrey{"#64748B", "#475569", "#334155"};

inline const QString kGreen = QStringLiteral("#16A34A");
inline const QString kRed = QStringLiteral("#DC2626");
inline const QString kAmber = QStringLiteral("#D97706");
inline const QString kMuted = QStringLiteral("#64748B");

// Rich text takes names only through this.
inline QString escaped(const QString &text) { return text.toHtmlEscaped(); }

QLabel *plain_label(const QString &text, const QString &name = {});
QPushButton *button(const QString &name, const QString &text, const ButtonColours &colours, double point_size = 9);
QCheckBox *option_box(const QString &name, const QString &text, bool checked, const QString &tool_tip);
// The row buttons of a table take their look from the table's sheet: a sheet of
// their own per button costs a style pass each, milliseconds a row. The buttons
// of one table share their measured sizes through sizes.
QPushButton *row_button(ButtonSizes *sizes, const QString &name, const QString &text, const QString &tool_tip = {});
// The buttons of a table cell, side by side.
QWidget *button_cell(const QList<QPushButton *> &buttons, QWidget *parent = nullptr);

}  // namespace auditcentre
