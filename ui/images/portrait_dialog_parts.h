#pragma once
// What the single and the batch portrait dialogs share: the output-size list,
// the status-line looks and the header band.

#include <QSize>
#include <QString>

class QComboBox;
class QFrame;
class QHBoxLayout;
class QLabel;

namespace portrait_ui {

// Fills the output-size list: the fixed sizes of PORTRAIT_OUTPUT_SIZES
// (width x height as item data), then own_size_text for the cut-out's own
// size (an invalid QSize).
void fill_output_sizes(QComboBox *combo, const QString &own_size_text);
// The chosen size; invalid for the cut-out's own size.
QSize chosen_output_size(const QComboBox *combo);

enum class Look { Blue, Amber, Green };
// A status line's sheet: 9 pt bold in the look's colours.
QString status_css(Look look, double border_px, int radius, int padding);

// The dark header band, gradient "#0F172A" -> mid_colour at 0.6 -> end_colour,
// with a 13 pt bold white title; *row takes whatever comes after the title.
QFrame *header_band(const QString &title, const char *mid_colour, const char *end_colour, QHBoxLayout **row);

}  // namespace portrait_ui
