#pragma once
// The inspector's bar chart: the size of every page of the selected file
// against the page limit, the bar under the pointer named in a tooltip, the
// pages over the limit in its accessible description.

#include <QRectF>
#include <QWidget>

#include <cstdint>
#include <vector>

// In the global namespace: style sheets select it by class name.
class PageSizeChart : public QWidget {
    Q_OBJECT
public:
    explicit PageSizeChart(QWidget *parent = nullptr);

    // Takes a copy of the sizes, clears the hover and repaints.
    void set_sizes(const std::vector<std::int64_t> &new_sizes);

    // The bar under the pointer, -1 for none.
    int hovered() const { return hover_; }

private:
    friend class PageSizeChartProbe;   // tests

    // Geometry of the drawing, for the painter and the pointer.
    QRectF _plot_rect() const;
    double _scale_top() const;
    double _slot() const;
    QRectF _bar_rect(int i) const;
    double _limit_y() const;
    // "Trang 3: 1.20 MB — vượt 1 MB".
    QString _bar_tooltip(int i) const;
    // What a screen reader reads for the bars: "12 trang, 2 trang vượt 1 MB: trang 3 (1.20 MB), ...".
    QString _spoken_summary() const;

protected:
    void paintEvent(QPaintEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void leaveEvent(QEvent *event) override;

private:
    std::vector<std::int64_t> sizes_;
    std::int64_t limit_;
    int hover_ = -1;
};
