#pragma once
// Finds text that a window draws cut: every run of text is drawn through a
// recording paint engine, and its glyphs' ink (stacked marks included) is
// compared with what of it can show inside the widget that drew it.

#include <QRect>
#include <QString>
#include <QStringList>

#include <vector>

class QWidget;

struct ClippedText {
    QString text;     // the run as drawn
    QString widget;   // class and object name of the widget that drew it
    QRect ink;        // in window coordinates
    QRect shown;      // the part of the widget and clip the run could show in
};

// Renders window with its visible children and lists the runs whose ink
// reaches outside their widget or the clip they were drawn under, and the
// labels whose lines (wrapped, or of a text of several) need more height than
// they have: there a line may be out of sight whole, drawing no ink at all.
std::vector<ClippedText> find_clipped_text(QWidget *window);

// One line per run, for a test's failure message.
QString describe(const std::vector<ClippedText> &clipped);

// describe(find_clipped_text(window)) once its layout has settled: looked at
// again as events are processed, until nothing is cut or timeout_ms passes.
QString clipped_text_after_layout(QWidget *window, int timeout_ms = 5000);

// The visible widgets under window given less room than their own minimum or
// than their layout needs at their width (a window too small for its layout
// squeezes them, possibly out of sight), as "Class#name WxH < WxH".
QStringList squeezed_widgets(QWidget *window);

// Every run of text that window draws of itself and its visible children.
QStringList drawn_texts(QWidget *window);

// The button, check-box, group-box, tab, menu and action texts under root (root
// included) in which Qt takes an "&" for a mnemonic and hides it, as
// "Class#name: text".
QStringList texts_hiding_ampersands(const QWidget *root);
