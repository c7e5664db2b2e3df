/*
 * Finds text that a window draws outside the room it has. find_clipped_text renders the window
 * into a RecordingDevice whose engine draws nothing but records, for each text item, its ink in
 * window coordinates, the widget and area it was shown in, and the wider area its ink may reach.
 * Runs whose ink leaves every area recorded for the same text are reported, and labels whose lines
 * need more height than they have are added after them. The other functions reuse that recording
 * or walk the widget tree: texts drawn, widgets below their minimum size, mnemonics hiding an
 * ampersand, and a wait for layout to settle.
 */
#include "support_gui/text_clipping.h"

#include "support_gui/gui_helpers.h"

#include <QAbstractButton>
#include <QAbstractScrollArea>
#include <QAction>
#include <QGroupBox>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QMenu>
#include <QTabBar>
#include <QFontMetricsF>
#include <QPaintDevice>
#include <QPaintEngine>
#include <QPainter>
#include <QRegion>
#include <QTextItem>
#include <QWidget>

#include <cmath>

namespace {

// An edge set to plus or minus kFar counts as unbounded; 1 << 20 is 1048576 px.
constexpr int kFar = 1 << 20;   // an edge text may pass: it only scrolls out of view

class RecordingEngine : public QPaintEngine {
public:
    // Claiming every feature makes QPainter hand all drawing to this engine; only text is kept,
    // and every other draw call does nothing.
    explicit RecordingEngine(QWidget *window) : QPaintEngine(QPaintEngine::AllFeatures), window_(window) {}

    bool begin(QPaintDevice *) override { return true; }
    bool end() override { return true; }
    void updateState(const QPaintEngineState &) override {}
    void drawPixmap(const QRectF &, const QPixmap &, const QRectF &) override {}
    void drawImage(const QRectF &, const QImage &, const QRectF &, Qt::ImageConversionFlags) override {}
    void drawTiledPixmap(const QRectF &, const QPixmap &, const QPointF &) override {}
    void drawPolygon(const QPointF *, int, PolygonDrawMode) override {}
    void drawPath(const QPainterPath &) override {}
    Type type() const override { return User; }

    void drawTextItem(const QPointF &origin, const QTextItem &item) override
    {
        const QString text = item.text();
        // Whitespace-only items leave no ink and are not recorded.
        if (text.trimmed().isEmpty())
            return;
        QPainter *p = painter();
        const QTransform to_device = p->deviceTransform();
        // Tight bounds cover the drawn glyphs, not the font's whole line box.
        QRectF glyphs = QFontMetricsF(item.font()).tightBoundingRect(text);
        if (glyphs.isEmpty())
            return;
        // Moved to the item's origin, mapped through the device transform into window pixels, and
        // rounded outward.
        const QRect ink = to_device.mapRect(glyphs.translated(origin)).toAlignedRect();

        // The widget being painted: what of it the window shows, and the painter's own clip.
        auto *widget = dynamic_cast<QWidget *>(p->device());
        // When the painter's device is the window or a widget inside it, shown is that widget's
        // rectangle in window coordinates; otherwise it is the whole window and the name is "?".
        QRect shown = window_->rect();
        QString name = QStringLiteral("?");
        if (widget && (widget == window_ || window_->isAncestorOf(widget))) {
            shown = QRect(widget->mapTo(window_, QPoint(0, 0)), widget->size());
            name = QString::fromLatin1(widget->metaObject()->className()) + u'#' + widget->objectName();
        }
        if (p->hasClipping())
            shown &= to_device.mapRect(p->clipBoundingRect()).toAlignedRect();
        // Ink entirely outside is text scrolled away, not a cut glyph.
        if (!ink.intersects(shown))
            return;
        QRect room = allowed(shown, widget);
        // A field holding more text than its room (2 px in from each side) scrolls it sideways.
        if (qobject_cast<QLineEdit *>(widget) && ink.width() > shown.width() - 4)
            room.setCoords(-kFar, room.top(), kFar, room.bottom());
        runs.push_back({{text, name, ink, shown}, room});
    }

    struct Run {
        ClippedText text;
        QRect room;   // where its ink may go
    };
    std::vector<Run> runs;

private:
    // Where ink may go: one pixel around shown, and past any edge that is a
    // scroll area's viewport edge (there text only scrolls out of view).
    QRect allowed(const QRect &shown, QWidget *widget) const
    {
        // One pixel of slack on each side absorbs rounding of the ink rectangle.
        QRect room = shown.adjusted(-1, -1, 1, 1);
        auto *area = widget ? qobject_cast<QAbstractScrollArea *>(widget->parentWidget()) : nullptr;
        // Only a widget that is its parent scroll area's viewport gets unbounded edges.
        if (!area || area->viewport() != widget)
            return room;
        const QRect port(widget->mapTo(window_, QPoint(0, 0)), widget->size());
        // An edge is the viewport's own when shown lies within a pixel of it: with the viewport's
        // left at 10, shown.left 10 frees the left edge, while 40 (cut by another clip) keeps the
        // left at 39.
        if (std::abs(shown.left() - port.left()) <= 1)
            room.setLeft(-kFar);
        if (std::abs(shown.right() - port.right()) <= 1)
            room.setRight(kFar);
        if (std::abs(shown.top() - port.top()) <= 1)
            room.setTop(-kFar);
        if (std::abs(shown.bottom() - port.bottom()) <= 1)
            room.setBottom(kFar);
        return room;
    }

    QWidget *window_;
};

// A paint device with the window's size and resolution that paints only into its recording engine.
class RecordingDevice : public QPaintDevice {
public:
    explicit RecordingDevice(QWidget *window) : window_(window), engine_(window) {}
    ~RecordingDevice() override = default;

    // The same engine is returned every time, so all runs of one render collect in one list;
    // mutable lets this const accessor hand it out.
    QPaintEngine *paintEngine() const override { return &engine_; }
    const std::vector<RecordingEngine::Run> &runs() const { return engine_.runs; }

protected:
    int metric(PaintDeviceMetric metric) const override
    {
        switch (metric) {
        case PdmWidth: return window_->width();
        case PdmHeight: return window_->height();
        case PdmWidthMM: return window_->widthMM();
        case PdmHeightMM: return window_->heightMM();
        case PdmNumColors: return 0x7fffffff;
        case PdmDepth: return 32;
        case PdmDpiX: return window_->logicalDpiX();
        case PdmDpiY: return window_->logicalDpiY();
        case PdmPhysicalDpiX: return window_->physicalDpiX();
        case PdmPhysicalDpiY: return window_->physicalDpiY();
        // A ratio of 1 keeps device pixels equal to the window's logical pixels.
        case PdmDevicePixelRatio: return 1;
        case PdmDevicePixelRatioScaled: return static_cast<int>(devicePixelRatioFScale());
        default: return 0;
        }
    }

private:
    QWidget *window_;
    mutable RecordingEngine engine_;
};

// The height a label's lines take at its width: a line it has no room for at
// all is never drawn, so no ink shows it cut.
int lines_height(const QLabel *label)
{
    if (label->wordWrap())
        return label->heightForWidth(label->width());
    // A single-line plain label gives 0 here, so only its ink can report it.
    return label->text().contains(u'\n') || label->textFormat() == Qt::RichText ? label->sizeHint().height() : 0;
}

// The labels under window whose lines need more height than they have.
void add_labels_short_of_lines(QWidget *window, std::vector<ClippedText> &clipped)
{
    for (const QLabel *label : window->findChildren<QLabel *>()) {
        // Hidden labels, picture labels and empty labels are skipped.
        if (!label->isVisibleTo(window) || !label->pixmap().isNull() || label->text().isEmpty())
            continue;
        const int needed = lines_height(label);
        if (needed <= label->height())
            continue;
        const QPoint at = label->mapTo(window, QPoint(0, 0));
        // Ink is the label's width by the needed height, and shown is its actual rectangle; a 20
        // px label needing 36 px is reported with ink 36 px high.
        clipped.push_back({label->text(),
                           QString::fromLatin1(label->metaObject()->className()) + u'#' + label->objectName(),
                           QRect(at, QSize(label->width(), needed)), QRect(at, label->size())});
    }
}

}  // namespace

std::vector<ClippedText> find_clipped_text(QWidget *window)
{
    RecordingDevice device(window);
    // The empty region renders the whole window, children and background included.
    window->render(&device, QPoint(), QRegion(), QWidget::DrawChildren | QWidget::DrawWindowBackground);
    // A run may be drawn in pieces under several clips (a progress bar's text in
    // two colours): it is cut only where none of its drawings reaches.
    std::vector<ClippedText> clipped;
    for (const RecordingEngine::Run &run : device.runs()) {
        QRegion room;
        // Runs match on equal text, ink and widget name, and the run's own room is always
        // included.
        for (const RecordingEngine::Run &other : device.runs())
            if (other.text.text == run.text.text && other.text.ink == run.text.ink &&
                other.text.widget == run.text.widget)
                room += other.room;
        // Reported when any part of the ink lies outside the union of the matching rooms.
        if (QRegion(run.text.ink).subtracted(room).isEmpty())
            continue;
        clipped.push_back(run.text);
    }
    // These label checks come after the ink checks, so the same label can appear twice.
    add_labels_short_of_lines(window, clipped);
    return clipped;
}

QStringList drawn_texts(QWidget *window)
{
    RecordingDevice device(window);
    // Each call renders again; texts come in paint order, including repeated pieces of the same
    // text.
    window->render(&device, QPoint(), QRegion(), QWidget::DrawChildren | QWidget::DrawWindowBackground);
    QStringList texts;
    for (const RecordingEngine::Run &run : device.runs())
        texts << run.text.text;
    return texts;
}

QString describe(const std::vector<ClippedText> &clipped)
{
    QString out;
    // One line per entry: widget, quoted text, then ink and shown as x,y WxH.
    for (const ClippedText &c : clipped)
        out += QStringLiteral("%1 \"%2\": ink (%3,%4 %5x%6) outside (%7,%8 %9x%10)\n")
                   .arg(c.widget, c.text)
                   .arg(c.ink.x()).arg(c.ink.y()).arg(c.ink.width()).arg(c.ink.height())
                   .arg(c.shown.x()).arg(c.shown.y()).arg(c.shown.width()).arg(c.shown.height());
    return out;
}

QStringList squeezed_widgets(QWidget *window)
{
    QStringList found;
    for (QWidget *w : window->findChildren<QWidget *>()) {
        if (!w->isVisibleTo(window))
            continue;
        // The needed size is the larger of the widget's minimum and its layout's minimum; a
        // height-for-width layout gives its height at the current width.
        QSize needed = w->minimumSize();
        if (const QLayout *layout = w->layout()) {
            const int height = layout->hasHeightForWidth() ? layout->totalMinimumHeightForWidth(w->width())
                                                           : layout->totalMinimumSize().height();
            needed = needed.expandedTo(QSize(layout->totalMinimumSize().width(), height));
        }
        if (w->width() < needed.width() || w->height() < needed.height())
            found << QStringLiteral("%1#%2 %3x%4 < %5x%6")
                         .arg(QString::fromLatin1(w->metaObject()->className()), w->objectName())
                         .arg(w->width()).arg(w->height()).arg(needed.width()).arg(needed.height());
    }
    return found;
}

QStringList texts_hiding_ampersands(const QWidget *root)
{
    QStringList found;
    const auto check = [&](const QString &text, const QObject *owner) {
        // Doubled ampersands are removed first because they show a literal "&"; any "&" left marks
        // a mnemonic, so "Save && close" passes and "Save & close" is listed.
        if (QString(text).remove(QStringLiteral("&&")).contains(u'&'))
            found << QString::fromLatin1(owner->metaObject()->className()) + u'#' + owner->objectName() +
                         QStringLiteral(": ") + text;
    };
    // root itself is checked along with every descendant.
    QList<const QWidget *> widgets{root};
    for (const QWidget *w : root->findChildren<QWidget *>())
        widgets << w;
    for (const QWidget *w : widgets) {
        if (const auto *button = qobject_cast<const QAbstractButton *>(w))
            check(button->text(), button);
        if (const auto *box = qobject_cast<const QGroupBox *>(w))
            check(box->title(), box);
        if (const auto *menu = qobject_cast<const QMenu *>(w))
            check(menu->title(), menu);
        // Only labels with a buddy take a mnemonic, so other labels are not checked.
        if (const auto *label = qobject_cast<const QLabel *>(w); label && label->buddy())
            check(label->text(), label);
        if (const auto *tabs = qobject_cast<const QTabBar *>(w))
            for (int i = 0; i < tabs->count(); ++i)
                check(tabs->tabText(i), tabs);
        // Actions are reported under the widget that holds them.
        for (const QAction *action : w->actions())
            check(action->text(), w);
    }
    return found;
}

QString clipped_text_after_layout(QWidget *window, int timeout_ms)
{
    QString found;
    // Rechecks on every pass of the wait and keeps the last description: empty once nothing is
    // clipped, otherwise what was still clipped at timeout.
    guitest::wait_until([&] {
        found = describe(find_clipped_text(window));
        return found.isEmpty();
    }, timeout_ms);
    return found;
}
