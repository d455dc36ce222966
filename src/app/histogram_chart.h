#pragma once

#include <optional>

#include <QPoint>
#include <QPointF>
#include <QRectF>
#include <QWidget>

#include "app/chart_colors.h"

namespace velinta {

class TChannelList;

// Chart2: the histogram of the shown channel, bars in percent of the samples
// on a fixed 0..100 axis, the bin centres along the bottom. A left drag from
// left to right zooms both axes to the rectangle, one from right to left
// undoes it, a right drag pans; the wheel belongs to the time axis.
class THistogramChart : public QWidget {
    Q_OBJECT
public:
    static constexpr int kPlotMarginLeft = 50;
    static constexpr int kPlotMarginTop = 10;
    static constexpr int kPlotMarginRight = 16;
    static constexpr int kPlotMarginBottom = 28;
    // Bars take this share of the distance between bin centres.
    static constexpr double kBarWidthShare = 0.7;

    explicit THistogramChart(const TChannelList &channels, QWidget *parent = nullptr);

    void SetColors(const TChartColors &colors);
    const TChartColors &Colors() const { return FColors; }
    QRectF PlotRectF() const;

    struct TRange {
        double Min = 0;
        double Max = 0;
        bool operator==(const TRange &) const = default;
    };
    // The axis ranges drawn now: the zoom's, else the bottom axis over the
    // bars and the left axis 0..100.
    TRange BottomRange() const;
    TRange LeftRange() const;
    // Both axes back to their own ranges.
    void UndoZoom();

signals:
    // The wheel turned with the mouse at `globalPos`; it acts on the time
    // axis of the channel chart, as over that chart.
    void WheelTurned(QPoint globalPos, int delta);

protected:
    void paintEvent(QPaintEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    // The bars' extent and the distance between neighbours; nothing without bars.
    struct TBarExtent {
        double Min = 0;
        double Max = 0;
        double Spacing = 1;
    };
    std::optional<TBarExtent> BarExtent() const;
    // A point of the widget in axis values.
    QPointF ToValues(QPointF pos) const;

    const TChannelList &FChannels;
    TChartColors FColors;
    std::optional<TRange> FZoomX, FZoomY;
    std::optional<QPointF> FZoomStart;
    QPointF FZoomEnd;
    std::optional<QPointF> FPanLast;
};

}  // namespace velinta
