/*
 * Draws one bar per page size against the page limit taken from MAX_PAGE_SIZE_BYTES, each coloured
 * by whether the page exceeds it. set_sizes replaces the data, resets the hover and rebuilds the
 * accessible description. The geometry helpers (_plot_rect, _scale_top, _slot, _bar_rect,
 * _limit_y) serve both painting and pointer tracking, so the bar a tooltip names is the bar drawn
 * under the pointer.
 */
#include "ui/compressor/page_size_chart.h"

#include "ui/compressor/compressor_texts.h"
#include "pdf/sizing/size_engine.h"

#include <QMouseEvent>
#include <QPainter>
#include <QToolTip>

#include <algorithm>

PageSizeChart::PageSizeChart(QWidget *parent) : QWidget(parent), limit_(MAX_PAGE_SIZE_BYTES)
{
    setMinimumHeight(66);
    // Tracking makes mouseMoveEvent fire without a pressed button, which the hover needs.
    setMouseTracking(true);
    setAccessibleName(QStringLiteral("Biểu đồ dung lượng từng trang"));
}

void PageSizeChart::set_sizes(const std::vector<std::int64_t> &new_sizes)
{
    sizes_ = new_sizes;
    // An old hover index could point past the end of the new list.
    hover_ = -1;
    setAccessibleDescription(_spoken_summary());
    update();
}

QString PageSizeChart::_spoken_summary() const
{
    if (sizes_.empty())
        return QStringLiteral("Chưa có trang nào");
    QStringList over;
    // Page numbers are 1-based, and only pages strictly above the limit are listed.
    for (int i = 0; i < static_cast<int>(sizes_.size()); ++i)
        if (sizes_[static_cast<std::size_t>(i)] > limit_)
            over << QStringLiteral("trang %1 (%2)").arg(i + 1).arg(format_bytes(sizes_[static_cast<std::size_t>(i)]));
    const QString pages = QStringLiteral("%1 trang").arg(sizes_.size());
    if (over.isEmpty())
        return pages + QStringLiteral(", không trang nào vượt ") + PAGE_LIMIT_TEXT;
    return pages + QStringLiteral(", %1 trang vượt %2: ").arg(over.size()).arg(PAGE_LIMIT_TEXT) +
           over.join(QStringLiteral(", "));
}

// The 46-pixel left margin leaves room for the limit label drawn at x 0 to 42; the 20-pixel bottom
// margin holds the page labels.
QRectF PageSizeChart::_plot_rect() const { return QRectF(rect()).adjusted(46, 8, -10, -20); }

double PageSizeChart::_scale_top() const
{
    const std::int64_t largest = sizes_.empty() ? 0 : *std::max_element(sizes_.begin(), sizes_.end());
    // The top reaches at least 1.3 times the limit, so the limit line stays inside the plot: with
    // a 1,000,000-byte limit and no larger page the top is 1,300,000 and the line sits at about
    // 77% of the height, while a 2,000,000-byte page raises the top to its own size.
    return static_cast<double>(std::max<std::int64_t>(largest, static_cast<std::int64_t>(limit_ * 1.3)));
}

double PageSizeChart::_slot() const
{
    // Zero for no pages keeps the division off an empty list.
    return sizes_.empty() ? 0.0 : _plot_rect().width() / static_cast<double>(sizes_.size());
}

QRectF PageSizeChart::_bar_rect(int i) const
{
    const QRectF plot = _plot_rect();
    const double slot = _slot();
    // Slots of 3 pixels or more get a centred bar of 70% of the slot, kept between 1 and 56
    // pixels: 400 pixels over 10 pages gives slot 40, bar 28 and 6 pixels each side. Narrower
    // slots are filled completely.
    const double width = slot >= 3 ? std::min(56.0, std::max(1.0, slot * 0.7)) : slot;
    // At least one pixel tall, so an empty page still shows.
    const double height =
        std::max(1.0, plot.height() * static_cast<double>(sizes_[static_cast<std::size_t>(i)]) / _scale_top());
    const double left = plot.left() + i * slot + (slot - width) / 2;
    return QRectF(left, plot.bottom() - height, width, height);
}

double PageSizeChart::_limit_y() const
{
    const QRectF plot = _plot_rect();
    return plot.bottom() - plot.height() * static_cast<double>(limit_) / _scale_top();
}

QString PageSizeChart::_bar_tooltip(int i) const
{
    const std::int64_t size = sizes_[static_cast<std::size_t>(i)];
    QString tip = QStringLiteral("Trang %1: %2").arg(i + 1).arg(format_bytes(size));
    if (size > limit_)
        tip += QStringLiteral(" — vượt ") + PAGE_LIMIT_TEXT;
    return tip;
}

void PageSizeChart::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    if (sizes_.empty()) {
        p.setPen(QColor(palette::_C_MUTED));
        p.drawText(rect(), Qt::AlignCenter, QStringLiteral("Chọn một file trong bảng để xem dung lượng từng trang"));
        return;
    }
    const QRectF plot = _plot_rect();
    p.setPen(Qt::NoPen);
    for (int i = 0; i < static_cast<int>(sizes_.size()); ++i) {
        // Red above the limit, green otherwise; the hovered bar is darkened.
        QColor fill(sizes_[static_cast<std::size_t>(i)] > limit_ ? "#EF4444" : "#10B981");
        if (i == hover_)
            fill = fill.darker(130);
        p.fillRect(_bar_rect(i), fill);
    }

    // The dashed limit line and its label are painted after the bars so they stay visible over
    // them.
    const double y = _limit_y();
    QPen dashed{QColor(palette::_C_WARN)};
    dashed.setStyle(Qt::DashLine);
    p.setPen(dashed);
    p.drawLine(QPointF(plot.left(), y), QPointF(plot.right(), y));
    p.drawText(QRectF(0, y - 9, 42, 18), Qt::AlignRight | Qt::AlignVCenter, PAGE_LIMIT_TEXT);

    p.setPen(QColor("#CBD5E1"));
    p.drawLine(plot.bottomLeft(), plot.bottomRight());

    p.setPen(QColor(palette::_C_MUTED));
    p.drawText(QRectF(plot.left(), plot.bottom() + 3, 80, 15), Qt::AlignLeft | Qt::AlignVCenter,
               QStringLiteral("Trang 1"));
    // With one page the first label already names it.
    if (sizes_.size() >= 2)
        p.drawText(QRectF(plot.right() - 80, plot.bottom() + 3, 80, 15), Qt::AlignRight | Qt::AlignVCenter,
                   QStringLiteral("Trang %1").arg(sizes_.size()));
}

void PageSizeChart::mouseMoveEvent(QMouseEvent *event)
{
    if (sizes_.empty())
        return;
    const QRectF plot = _plot_rect();
    const double x = event->position().x();
    if (x >= plot.left() && x <= plot.right()) {
        // Slot index from the pointer's x, clamped because x equal to plot.right() would give
        // sizes_.size(): with slot 40, a pointer 100 pixels into the plot is index 2, page 3.
        const int i = std::min(static_cast<int>(sizes_.size()) - 1, static_cast<int>((x - plot.left()) / _slot()));
        if (i != hover_) {
            hover_ = i;
            update();
        }
        // The tooltip is refreshed on every move; a repaint happens only when the hovered bar
        // changes.
        QToolTip::showText(event->globalPosition().toPoint(), _bar_tooltip(i), this);
    } else if (hover_ != -1) {
        hover_ = -1;
        update();
    }
}

void PageSizeChart::leaveEvent(QEvent *)
{
    hover_ = -1;
    update();
}
