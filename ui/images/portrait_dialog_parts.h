#pragma once
// What the single and the batch portrait dialogs share: the output sizes, the
// status-line looks, the header band and the cut-out they encode.

#include <QByteArray>
#include <QSize>
#include <QString>

#include <opencv2/core.hpp>

class QComboBox;
class QFrame;
class QHBoxLayout;
class QLabel;

namespace portrait_ui {

// Fills the output-size list: three fixed sizes (width x height as item data),
// then own_size_text for the cut-out's own size (an invalid QSize).
void fill_output_sizes(QComboBox *combo, const QString &own_size_text);
// The chosen size; invalid for the cut-out's own size.
QSize chosen_output_size(const QComboBox *combo);

enum class Look { Blue, Amber, Green };
// A status line's sheet: 9 pt bold in the look's colours.
QString status_css(Look look, double border_px, int radius, int padding);

// The dark header band, gradient "#0F172A" -> mid_colour at 0.6 -> end_colour,
// with a 13 pt bold white title; *row takes whatever comes after the title.
QFrame *header_band(const QString &title, const char *mid_colour, const char *end_colour, QHBoxLayout **row);

// The region of image cut out and, for a valid output size, resized to
// exactly that size (Lanczos over 8 x 8). Empty when the region holds no pixels.
cv::Mat cut_portrait(const cv::Mat &image, const cv::Rect &region, const QSize &output);

// The portrait JPEG of a cut-out: at 300 dpi, at most 5,000,000 bytes where
// the encoder reaches it; empty when it cannot be encoded.
QByteArray portrait_jpeg(const cv::Mat &cut);

}  // namespace portrait_ui
